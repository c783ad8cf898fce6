#!/usr/bin/env bash
# Windows builds and their packages, checked on Linux:
#   build-win64/  (preset win64) x86_64 okikae.exe and unit tests, all tests run under wine64;
#   build-win32/  (preset win32) i686 okikae.exe, the release build (no tests), checked with
#                 objdump (no 32-bit executable can start on these machines), and packed into
#                 a zip: okikae.exe beside the example, the Japanese guide (code page 932,
#                 CR LF), README.md and LICENSE.txt; the layout is run with the x86_64 build,
#                 alone on a terminal (says it waits, and waits for Enter) and from cmd (does
#                 not). The x86_64 build is packed into a zip of its own, checked alike.
# okikae-preview.exe goes into both zips once the builds have it (from then on a zip without
# it fails), and the x86_64 one runs under wine64 on a Shift_JIS file: --text and --report.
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
# Whether the builds have okikae-preview: then it must be in every zip and must run.
preview=0
targets=$(ninja -C build-win32 -t targets all)  # every preset builds with Ninja
grep -q '^okikae-preview: ' <<<"$targets" && preview=1
programs=(okikae)
[ "$preview" -eq 0 ] || programs+=(okikae-preview)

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
for program in "${programs[@]}"; do
  check_exe "build-win32/$program.exe" i686-w64-mingw32 pei-i386 010b
  check_exe "build-win64/$program.exe" x86_64-w64-mingw32 pei-x86-64 020b
done

echo "=== the Windows zips (i686 and x86_64)"
guide="はじめにお読みください.txt"
# check_zip TREE BITS TRIPLE FORMAT MAGIC: TREE's zip packed, its files listed and checked;
# sets zip_file, top and unpacked.
check_zip() {
  local tree=$1 bits=$2 triple=$3 format=$4 magic=$5 listing expected program
  rm -rf "$tree/package"
  (cd "$tree" && cpack >/dev/null)
  zip_file=$(ls "$tree"/package/okikae-*-"$bits".zip)
  top=$(basename "$zip_file" .zip)
  listing=$(python3 -m zipfile -l "$zip_file" | awk 'NR > 1 { print $1 }' | grep -v '/$' | sort)
  expected=$(printf "$top/%s\n" LICENSE.txt README.md reference.r sample.txt "$guide" \
    "${programs[@]/%/.exe}" | sort)
  [ "$listing" = "$expected" ] || fail "$zip_file holds:"$'\n'"$listing"
  unpacked=$tree/package/unpacked
  rm -rf "$unpacked" && python3 -m zipfile -e "$zip_file" "$unpacked"
  cmp examples/reference.r "$unpacked/$top/reference.r"
  cmp LICENSE "$unpacked/$top/LICENSE.txt"
  for program in "${programs[@]}"; do
    check_exe "$unpacked/$top/$program.exe" "$triple" "$format" "$magic"
  done
  echo "$zip_file:"; sed 's/^/  /' <<<"$listing"
}
check_zip build-win64 win64 x86_64-w64-mingw32 pei-x86-64 020b
check_zip build-win32 win32 i686-w64-mingw32 pei-i386 010b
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

echo "=== the zip's layout runs the example as unpacked (the x86_64 build in its place)"
example=build-win64/zip-example
rm -rf "$example" && cp -r "$unpacked/$top" "$example" && cp build-win64/okikae.exe "$example/"
(cd "$example" && printf 'sample.txt\r\n' | "$wine_loader" okikae.exe >console.txt) ||
  fail "okikae.exe in the unpacked zip ended with status $?"
grep -q kabushiki "$example/output.txt" || fail "the example's output.txt is not rewritten"
echo "okikae.exe started in the unpacked folder rewrote sample.txt"

echo "=== the console window: kept open after a run alone on its console, never from cmd"
# okikae-preview.exe too, the x86_64 build in its place, given a file as a drop gives it.
[ "$preview" -eq 0 ] || cp build-win64/okikae-preview.exe "$example/"
python3 scripts/check-console-wait.py "$wine_loader" "$example"

[ "$preview" -eq 1 ] || exit 0
echo "=== okikae-preview.exe under wine64: --text and --report on a Shift_JIS file"
# 株式会社 becomes kabushiki; A becomes B, which also splits ア (83 41) into ィ (83 42).
folder=build-win64/preview-check
rm -rf "$folder" && mkdir -p "$folder"
cp build-win64/okikae-preview.exe "$folder/"
python3 - "$folder" <<'FIXTURE'
import os, sys
folder = sys.argv[1]
def write(name, text):
    open(os.path.join(folder, name), "wb").write(text.replace("\n", "\r\n").encode("cp932"))
write("reference.r", "株式会社\nkabushiki\nA\nB\n")
write("input.txt", "アメリカ ABC 株式会社\n表示\n")
FIXTURE
(cd "$folder" && "$wine_loader" okikae-preview.exe --text input.txt </dev/null >text.txt) ||
  fail "okikae-preview.exe --text ended with status $?"
(cd "$folder" &&
  "$wine_loader" okikae-preview.exe --report report.html input.txt </dev/null >/dev/null) ||
  fail "okikae-preview.exe --report ended with status $?"
[ ! -e "$folder/output.txt" ] || fail "okikae-preview.exe wrote output.txt"
python3 - "$folder" <<'CHECK' || fail "okikae-preview.exe's reports"
import html, os, re, sys
folder = sys.argv[1]
plain = open(os.path.join(folder, "text.txt"), "rb").read()
if b"kabushiki" not in plain:
    sys.exit(f"--text shows no change: {plain[:400]!r}")
data = open(os.path.join(folder, "report.html"), "rb").read()
charset = re.search(rb'charset=["\']?([A-Za-z0-9_-]+)', data)
page = data.decode(charset.group(1).decode() if charset else "utf-8")
text = html.unescape(re.sub(r"<[^>]*>", "", page))
for wanted in ("株式会社", "kabushiki"):
    if wanted not in text:
        sys.exit(f"report.html does not show {wanted}")
print(f"--text: {len(plain)} bytes; report.html: {len(data)} bytes, shows 株式会社 and kabushiki")
CHECK
