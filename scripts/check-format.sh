#!/usr/bin/env bash
# Fails when a C or C++ source is not formatted by the repository's .clang-format (Debian's
# clang-format, version 14), when pyflakes finds a fault in a Python file (an unused
# import or variable, an undefined name), or when a folder of src/ includes a header of a
# folder above it (scripts/check-layers.py). With --fix, formats every C and C++ source in place
# instead.
#   scripts/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh clang-format pyflakes3

mapfile -d '' sources < <(find src tests fuzz bench -type f \
  \( -name '*.cpp' -o -name '*.hpp' -o -name '*.c' -o -name '*.h' \) -print0 | sort -z)
if [ "${1:-}" = --fix ]; then
  clang-format -i "${sources[@]}"
  exit 0
fi
unformatted=()
for source in "${sources[@]}"; do
  clang-format "$source" | cmp -s - "$source" || unformatted+=("$source")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'not formatted: %s\n' "${unformatted[@]}" >&2
  echo "FAILED: scripts/check-format.sh --fix formats them" >&2
  exit 1
fi
echo "${#sources[@]} sources formatted"

mapfile -d '' python < <(git ls-files -z --cached --others --exclude-standard '*.py')
pyflakes3 "${python[@]}" || { echo "FAILED: pyflakes3 found faults in the Python above" >&2; exit 1; }
echo "${#python[@]} Python files clean (pyflakes)"

scripts/check-layers.py
