#!/usr/bin/env bash
# Windows builds and their package, checked on Linux:
#   build-win64/  (preset win64) x86_64 okikae.exe and unit tests, all tests run under wine64;
#   build-win32/  (preset win32) i686 okikae.exe, the release build, checked with objdump (no
#                 32-bit executable can start on these machines), and packed into a zip.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64

wine_loader=$(dpkg -L wine64 | grep -m1 '/wine64$')
wine_server=$(dpkg -L wine64 | grep -m1 '/wineserver64$')

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

echo "=== Windows builds (x86_64 and i686, MinGW-w64)"
cmake --preset win64 -DCMAKE_CROSSCOMPILING_EMULATOR="$wine_loader" >/dev/null
cmake --build --preset win64 -j2
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j2

echo "=== unit and end-to-end tests of the x86_64 build under wine64"
export WINEDEBUG=-all
export WINEPREFIX="$PWD/build-win64/wineprefix"  # the test preset's too
mkdir -p "$WINEPREFIX"
"$wine_server" -p </dev/null >/dev/null 2>&1 || true  # already running for this prefix
trap '"$wine_server" -k >/dev/null 2>&1 || true' EXIT
"$wine_loader" wineboot --init </dev/null >/dev/null 2>&1
ctest --preset win64 </dev/null

echo "=== the i686 executable: PE32 console program importing only system DLLs"
# Windows' own DLLs; anything else would have to travel with okikae.exe.
allowed_dlls="ADVAPI32.dll KERNEL32.dll msvcrt.dll USER32.dll SHELL32.dll WS2_32.dll ntdll.dll"
# check_exe EXE TRIPLE FORMAT MAGIC: MAGIC is the optional header's, 010b for PE32 and
# 020b for PE32+.
check_exe() {
  local exe=$1 triple=$2 format=$3 magic=$4 headers
  headers=$("$triple-objdump" -p "$exe")
  grep -q "file format $format\$" <<<"$headers" || fail "$exe is not $format"
  grep -Eq "^Magic[[:space:]]+$magic" <<<"$headers" || fail "$exe lacks magic $magic"
  grep -Eq '^Subsystem[[:space:]]+00000003[[:space:]]+\(Windows CUI\)' <<<"$headers" ||
    fail "$exe is not a console program"
  local dlls dll
  dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
  [ -n "$dlls" ] || fail "$exe imports no DLL at all"
  for dll in $dlls; do
    grep -qiwF -- "$dll" <<<"$allowed_dlls" || fail "$exe imports $dll"
  done
  echo "$exe: $format ($magic), Windows CUI, imports:" $dlls
}
check_exe build-win32/okikae.exe i686-w64-mingw32 pei-i386 010b
check_exe build-win64/okikae.exe x86_64-w64-mingw32 pei-x86-64 020b

echo "=== the Windows zip"
rm -rf build-win32/package
(cd build-win32 && cpack >/dev/null)
zip_file=$(ls build-win32/package/okikae-*-win32.zip)
top=$(basename "$zip_file" .zip)
listing=$(python3 -m zipfile -l "$zip_file" | awk 'NR > 1 { print $1 }' | grep -v '/$' | sort)
expected=$(printf '%s\n' "$top/README.md" "$top/examples/reference.r" \
  "$top/examples/sample.txt" "$top/okikae.exe" | sort)
[ "$listing" = "$expected" ] || fail "$zip_file holds:"$'\n'"$listing"
unpacked=build-win32/package/unpacked
rm -rf "$unpacked" && python3 -m zipfile -e "$zip_file" "$unpacked"
cmp examples/reference.r "$unpacked/$top/examples/reference.r"
check_exe "$unpacked/$top/okikae.exe" i686-w64-mingw32 pei-i386 010b
echo "$zip_file:"; sed 's/^/  /' <<<"$listing"
