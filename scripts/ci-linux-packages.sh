#!/usr/bin/env bash
# The Linux packages, checked as a user and a Debian packager meet them:
#   the install tree  bin/okikae and share/man/man1/okikae.1 under a scratch prefix (preset
#                     release), and bin/okikae-preview and its man page when the build has it;
#   the .deb          built by dpkg-buildpackage from debian/ in a copy of the tree (its results
#                     go to the copy's parent, a scratch folder), checked by lintian (no error,
#                     no warning), its files (okikae-preview's when its build tree has it, the
#                     example), dependencies and hardening checked, installed with dpkg -i, the
#                     example run with /usr/bin/okikae and /usr/bin/okikae-preview, and removed
#                     again; kept as build/package/okikae_VERSION_ARCH.deb. A second build with
#                     DEB_BUILD_OPTIONS=nocheck must build no test at all.
set -euo pipefail
cd "$(dirname "$0")/.."

# build-essential, debhelper: what dpkg-buildpackage needs; lintian; groff for the man page.
scripts/install-deps.sh groff-base dpkg-dev build-essential debhelper lintian

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

cmake --preset release >/dev/null
# okikae-preview goes into every package once the build has it; from then on a package
# without it fails.
preview=0
targets=$(ninja -C build -t targets all)  # every preset builds with Ninja
grep -q '^okikae-preview: ' <<<"$targets" && preview=1
if [ "$preview" -eq 1 ]; then
  cmake --build --preset release -j2 --target okikae okikae-preview
else
  cmake --build --preset release -j2 --target okikae
fi

echo "=== the Linux install tree"
prefix="$PWD/build/install-check"
rm -rf "$prefix"
cmake --install build --prefix "$prefix" >/dev/null
tree=$(cd "$prefix" && find . -type f | sort)
expected=$(printf '%s\n' ./bin/okikae ./share/man/man1/okikae.1)
[ "$preview" -eq 0 ] || expected=$(printf '%s\n' "$expected" ./bin/okikae-preview \
  ./share/man/man1/okikae-preview.1 | sort)
[ "$tree" = "$expected" ] || fail "install tree holds:"$'\n'"$tree"
[ -x "$prefix/bin/okikae" ] || fail "bin/okikae is not executable"
[ "$preview" -eq 0 ] || [ -x "$prefix/bin/okikae-preview" ] ||
  fail "bin/okikae-preview is not executable"
# Both pages, okikae-preview's also before the build has the program.
for page in man/okikae.1 man/okikae-preview.1; do
  man_warnings=$(groff -man -K utf8 -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$man_warnings" ] || fail "$page: $man_warnings"
done
cmp man/okikae.1 "$prefix/share/man/man1/okikae.1"
echo "$prefix:"; sed 's/^/  /' <<<"$tree"

# build_deb FOLDER [DEB_BUILD_OPTIONS]: the tree's files (tracked, and new ones not ignored,
# so no build tree comes along) copied to FOLDER/okikae and built there; the log is
# FOLDER/build.log.
build_deb() {
  local folder=$1 options=${2:-}
  mkdir -p "$folder/okikae"
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ ! -e "$file" ] || printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -xf - -C "$folder/okikae"
  (cd "$folder/okikae" && export CCACHE_BASEDIR="$PWD" &&  # cache hits from copy to copy
    DEB_BUILD_OPTIONS="$options" dpkg-buildpackage -us -uc -b -j2 >../build.log 2>&1) ||
    { tail -60 "$folder/build.log"; fail "dpkg-buildpackage failed (options: '$options')"; }
}

scratch=$(mktemp -d)
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
installed=0
cleanup() {
  [ "$installed" -eq 0 ] || "${as_root[@]}" dpkg -r okikae >/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "=== the .deb: dpkg-buildpackage -us -uc -b, tests by dh_auto_test"
build_deb "$scratch/full"
grep -q 'dh_auto_test' "$scratch/full/build.log" || fail "dh_auto_test did not run"
grep -E '100% tests passed, 0 tests failed out of [1-9]' "$scratch/full/build.log" ||
  fail "dh_auto_test ran no test"
arch=$(dpkg --print-architecture)
deb=$(ls "$scratch/full"/okikae_*_"$arch".deb)
changes=$(ls "$scratch/full"/okikae_*_"$arch".changes)

echo "=== lintian: no error, no warning"
lintian --fail-on error,warning --display-info "$changes" || fail "lintian on $(basename "$changes")"

# okikae-preview must be in the .deb when the package's own build tree has it.
deb_preview=0
[ ! -e "$(ls -d "$scratch/full/okikae"/obj-*)/okikae-preview" ] || deb_preview=1
[ "$deb_preview" -eq "$preview" ] ||
  fail "the package's build has okikae-preview: $deb_preview, this tree's: $preview"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
expected=$(printf '%s\n' ./usr/bin/okikae ./usr/share/doc/okikae/changelog.gz \
  ./usr/share/doc/okikae/copyright ./usr/share/doc/okikae/examples/reference.r \
  ./usr/share/doc/okikae/examples/sample.txt ./usr/share/man/man1/okikae.1.gz)
[ "$deb_preview" -eq 0 ] || expected=$(printf '%s\n' "$expected" ./usr/bin/okikae-preview \
  ./usr/share/man/man1/okikae-preview.1.gz | sort)
[ "$files" = "$expected" ] || fail "$deb holds:"$'\n'"$files"
# Nothing beyond the C and C++ runtimes.
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$depends" ] || fail "$deb names no dependency: none were computed"
for dependency in $(sed 's/([^)]*)//g; s/,/ /g' <<<"$depends"); do
  case $dependency in
    libc6 | libgcc-s1 | libstdc++6) ;;
    *) fail "$deb depends on $dependency" ;;
  esac
done
# Debian's hardening: position-independent executables, read-only relocations bound at start.
dpkg-deb -x "$deb" "$scratch/extracted"
programs=(okikae)
[ "$deb_preview" -eq 0 ] || programs+=(okikae-preview)
for program in "${programs[@]}"; do
  binary="$scratch/extracted/usr/bin/$program"
  readelf -h "$binary" | grep -Eq 'Type:[[:space:]]+DYN' || fail "$program is not position independent"
  readelf -lW "$binary" | grep -q GNU_RELRO || fail "$program has no read-only relocations"
  readelf -dW "$binary" | grep -Eq 'BIND_NOW|FLAGS_1.*NOW' || fail "$program is not bound at start"
done
cmp examples/reference.r "$scratch/extracted/usr/share/doc/okikae/examples/reference.r"
cmp examples/sample.txt "$scratch/extracted/usr/share/doc/okikae/examples/sample.txt"
echo "$(basename "$deb"): depends on $depends; ${programs[*]}: PIE, RELRO, BIND_NOW"
sed 's/^/  /' <<<"$files"
mkdir -p build/package
cp "$deb" build/package/

echo "=== DEB_BUILD_OPTIONS=nocheck: no test built or run"
build_deb "$scratch/nocheck" nocheck
nocheck_build=$(ls -d "$scratch/nocheck/okikae"/obj-*)
[ -z "$(find "$nocheck_build" -name unit_tests -o -name fuzz_replay)" ] ||
  fail "tests were built with nocheck"
! grep -q 'Test project' "$scratch/nocheck/build.log" || fail "tests ran with nocheck"
echo "built with no test"

echo "=== the .deb installed: /usr/bin/okikae runs the example"
"${as_root[@]}" dpkg -i "$deb" >/dev/null
installed=1
[ -f /usr/share/man/man1/okikae.1.gz ] || fail "the man page is not installed"
# The example, run by the installed binary and by the build's: the same output, status 0.
example=build/package/example
for run in installed built; do
  rm -rf "$example/$run" && mkdir -p "$example/$run"
  cp /usr/share/doc/okikae/examples/reference.r /usr/share/doc/okikae/examples/sample.txt \
    "$example/$run/"
done
(cd "$example/installed" && printf 'sample.txt\n' | /usr/bin/okikae >console.txt) ||
  fail "/usr/bin/okikae ended with status $?"
(cd "$example/built" && printf 'sample.txt\n' | ../../../okikae >console.txt)
cmp "$example/installed/output.txt" "$example/built/output.txt"
cmp "$example/installed/console.txt" "$example/built/console.txt"
echo "/usr/bin/okikae rewrote examples/sample.txt as build/okikae does"

[ "$preview" -eq 1 ] || exit 0
echo "=== the .deb installed: /usr/bin/okikae-preview reports on the example"
[ -f /usr/share/man/man1/okikae-preview.1.gz ] || fail "okikae-preview's man page is not installed"
# A plain report on standard output, the same as the build's, and the HTML report; neither
# run writes output.txt.
for run in installed built; do rm -f "$example/$run/output.txt"; done
(cd "$example/installed" &&
  /usr/bin/okikae-preview --text sample.txt >preview.txt &&
  /usr/bin/okikae-preview --report preview.html sample.txt >/dev/null) ||
  fail "/usr/bin/okikae-preview ended with status $?"
(cd "$example/built" && ../../../okikae-preview --text sample.txt >preview.txt)
cmp "$example/installed/preview.txt" "$example/built/preview.txt"
grep -q kabushiki "$example/installed/preview.txt" || fail "the plain report shows no change"
grep -qi '<html' "$example/installed/preview.html" || fail "preview.html is no HTML report"
[ ! -e "$example/installed/output.txt" ] || fail "okikae-preview wrote output.txt"
echo "/usr/bin/okikae-preview reported on examples/sample.txt as build/okikae-preview does"
