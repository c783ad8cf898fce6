#!/usr/bin/env bash
# The Linux packages, checked as a user and a Debian packager meet them:
#   the install tree  bin/okikae and share/man/man1/okikae.1 under a scratch prefix (preset
#                     release);
#   the .deb          built by dpkg-buildpackage from debian/ in a copy of the tree (its results
#                     go to the copy's parent, a scratch folder), checked by lintian (no error,
#                     no warning), its files, dependencies and hardening checked, installed with
#                     dpkg -i, the example run with /usr/bin/okikae, and removed again; kept as
#                     build/package/okikae_VERSION_ARCH.deb. A second build with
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
cmake --build --preset release -j2 --target okikae

echo "=== the Linux install tree"
prefix="$PWD/build/install-check"
rm -rf "$prefix"
cmake --install build --prefix "$prefix" >/dev/null
tree=$(cd "$prefix" && find . -type f | sort)
[ "$tree" = $'./bin/okikae\n./share/man/man1/okikae.1' ] || fail "install tree holds:"$'\n'"$tree"
[ -x "$prefix/bin/okikae" ] || fail "bin/okikae is not executable"
man_warnings=$(groff -man -K utf8 -Tutf8 -ww -z "$prefix/share/man/man1/okikae.1" 2>&1)
[ -z "$man_warnings" ] || fail "okikae.1: $man_warnings"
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

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
expected=$(printf '%s\n' ./usr/bin/okikae ./usr/share/doc/okikae/changelog.gz \
  ./usr/share/doc/okikae/copyright ./usr/share/man/man1/okikae.1.gz)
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
# Debian's hardening: a position-independent executable, read-only relocations bound at start.
binary="$scratch/extracted/usr/bin/okikae"
dpkg-deb -x "$deb" "$scratch/extracted"
readelf -h "$binary" | grep -Eq 'Type:[[:space:]]+DYN' || fail "okikae is not position independent"
readelf -lW "$binary" | grep -q GNU_RELRO || fail "okikae has no read-only relocations"
readelf -dW "$binary" | grep -Eq 'BIND_NOW|FLAGS_1.*NOW' || fail "okikae is not bound at start"
echo "$(basename "$deb"): depends on $depends; PIE, RELRO, BIND_NOW"; sed 's/^/  /' <<<"$files"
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
  cp examples/reference.r examples/sample.txt "$example/$run/"
done
(cd "$example/installed" && printf 'sample.txt\n' | /usr/bin/okikae >console.txt) ||
  fail "/usr/bin/okikae ended with status $?"
(cd "$example/built" && printf 'sample.txt\n' | ../../../okikae >console.txt)
cmp "$example/installed/output.txt" "$example/built/output.txt"
cmp "$example/installed/console.txt" "$example/built/console.txt"
echo "/usr/bin/okikae rewrote examples/sample.txt as build/okikae does"
