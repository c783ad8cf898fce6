#!/usr/bin/env bash
# Windows builds and their package, checked on Linux:
#   build-win64/  (preset win64) x86_64 okikae.exe and unit tests, all tests run under wine64;
#   build-win32/  (preset win32) i686 okikae.exe, the release build (no tests), checked with
#                 objdump (no 32-bit executable can start on these machines), and packed into
#                 a zip: okikae.exe beside the example, the Japanese guide (code page 932,
#                 CR LF), README.md and LICENSE.txt; the layout is run with the x86_64 build,
#                 alone on a terminal (waits for Enter) and from cmd (does not).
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
guide="はじめにお読みください.txt"
listing=$(python3 -m zipfile -l "$zip_file" | awk 'NR > 1 { print $1 }' | grep -v '/$' | sort)
expected=$(printf "$top/%s\n" LICENSE.txt README.md okikae.exe reference.r sample.txt "$guide" |
  sort)
[ "$listing" = "$expected" ] || fail "$zip_file holds:"$'\n'"$listing"
unpacked=build-win32/package/unpacked
rm -rf "$unpacked" && python3 -m zipfile -e "$zip_file" "$unpacked"
cmp examples/reference.r "$unpacked/$top/reference.r"
cmp LICENSE "$unpacked/$top/LICENSE.txt"
check_exe "$unpacked/$top/okikae.exe" i686-w64-mingw32 pei-i386 010b
# The guide: code page 932 with CR LF line ends for Notepad, its name marked as UTF-8 in the
# zip so that Explorer shows it, and every text the tool writes quoted in it as it is.
python3 - "$zip_file" "$top/$guide" src/batch/messages.hpp <<'CHECK' || fail "$guide"
import re, sys, zipfile
zip_name, guide_name, messages = sys.argv[1:]
entry = zipfile.ZipFile(zip_name).getinfo(guide_name)
if not entry.flag_bits & 0x800:
    sys.exit("its name is not marked as UTF-8 in the zip")
data = zipfile.ZipFile(zip_name).read(entry)
text = data.decode("cp932")  # strict: fails on any byte that is not code page 932
if not data.endswith(b"\r\n") or data.count(b"\n") != data.count(b"\r\n") or \
        data.count(b"\r") != data.count(b"\r\n"):
    sys.exit("its lines do not all end with CR LF")
for quoted in re.findall(r'^// "(.+)"', open(messages, encoding="utf-8").read(), re.M):
    if quoted not in text:
        sys.exit(f"it does not quote {quoted!r}")
print(f"{guide_name}: {len(text.splitlines())} lines, code page 932, CR LF")
CHECK
echo "$zip_file:"; sed 's/^/  /' <<<"$listing"

echo "=== the zip's layout runs the example as unpacked (the x86_64 build in its place)"
example=build-win64/zip-example
rm -rf "$example" && cp -r "$unpacked/$top" "$example" && cp build-win64/okikae.exe "$example/"
(cd "$example" && printf 'sample.txt\r\n' | "$wine_loader" okikae.exe >console.txt) ||
  fail "okikae.exe in the unpacked zip ended with status $?"
grep -q kabushiki "$example/output.txt" || fail "the example's output.txt is not rewritten"
echo "okikae.exe started in the unpacked folder rewrote sample.txt"

echo "=== the console window: kept open after a run alone on its console, never from cmd"
python3 scripts/check-console-wait.py "$wine_loader" "$example"
