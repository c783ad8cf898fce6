#!/usr/bin/env bash
# The Linux packages of the release build (preset release), checked as a user meets them:
#   the install tree  bin/okikae and share/man/man1/okikae.1 under a scratch prefix;
#   the .deb          build/package/okikae_VERSION_ARCH.deb: its files and its computed
#                     dependencies, then installed with dpkg -i, the example run with
#                     /usr/bin/okikae, and removed again.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh groff-base dpkg-dev  # dpkg-dev: dpkg-shlibdeps, for the dependencies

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

echo "=== the .deb"
rm -rf build/package
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/package/okikae_*_"$(dpkg --print-architecture)".deb)
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$files" = $'./usr/bin/okikae\n./usr/share/man/man1/okikae.1' ] || fail "$deb holds:"$'\n'"$files"
# Nothing beyond the C and C++ runtimes.
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$depends" ] || fail "$deb names no dependency: none were computed"
for dependency in $(sed 's/([^)]*)//g; s/,/ /g' <<<"$depends"); do
  case $dependency in
    libc6 | libgcc-s1 | libstdc++6) ;;
    *) fail "$deb depends on $dependency" ;;
  esac
done
echo "$deb: depends on $depends"; sed 's/^/  /' <<<"$files"

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" dpkg -i "$deb" >/dev/null
trap '"${as_root[@]}" dpkg -r okikae >/dev/null' EXIT
[ -f /usr/share/man/man1/okikae.1 ] || fail "the man page is not installed"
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
