#!/usr/bin/env bash
# Builds build/okikae and runs it in examples/, where reference.r lives.
# At the prompt, type: sample.txt   -- the result is examples/output.txt.
# okikae talks in Shift_JIS. On a terminal whose locale is another encoding (UTF-8, say)
# it runs under luit, which converts what it writes and what is typed, and output.txt is
# shown converted by iconv; anywhere else it runs bare and its bytes are shown as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

# Whether the locale's encoding is Shift_JIS, which a terminal then shows by itself.
locale_is_shift_jis() {
  case "$(locale charmap 2>/dev/null)" in
    SHIFT_JIS | SHIFT-JIS | SJIS | CP932 | WINDOWS-31J) return 0 ;;
  esac
  return 1
}

# bare: as it is. luit: typed on and shown by a terminal, through luit. iconv: shown by a
# terminal while the name comes from elsewhere (luit needs a terminal on both sides), so
# only what okikae writes is converted.
mode="bare"
if [ -t 1 ] && ! locale_is_shift_jis; then
  if [ -t 0 ]; then mode="luit"; else mode="iconv"; fi
fi
if [ "$mode" = luit ]; then
  # luit: a package of its own, or in Debian 12 part of x11-utils (the command is then
  # there already, and the package luit would remove x11-utils). luit reads the Shift_JIS
  # tables of xfonts-encodings.
  luit_package=()
  command -v luit >/dev/null || luit_package=(luit)
  scripts/install-deps.sh "${luit_package[@]}" xfonts-encodings libc-bin
else
  scripts/install-deps.sh libc-bin  # iconv
fi
cmake --preset release >/dev/null
cmake --build --preset release --target okikae
cd examples

status=0
case $mode in
  bare)
    ../build/okikae && echo "--- examples/output.txt:" && cat output.txt
    exit
    ;;
  iconv)
    ../build/okikae | iconv -c -f CP932 -t UTF-8 || status=$?
    ;;
  luit)
    # luit does not hand on the exit status of what it runs: the run leaves it in a file.
    status_file=$(mktemp)
    trap 'rm -f "$status_file"' EXIT
    # shellcheck disable=SC2016  # $? and $1 are the inner shell's
    luit -encoding SJIS -- /bin/sh -c '../build/okikae; echo $? >"$1"' okikae "$status_file"
    status=$(cat "$status_file")
    ;;
esac
[ "$status" = 0 ] || exit "${status:-1}"
echo "--- examples/output.txt (Shift_JIS, shown as UTF-8):"
iconv -f CP932 -t UTF-8 output.txt
