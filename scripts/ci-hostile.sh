#!/usr/bin/env bash
# Hostile-input checks for continuous integration, after the ordinary and sanitizer runs:
# every fuzz target for a minute, then the unit and end-to-end tests once under valgrind.
#   scripts/ci-hostile.sh [fuzz seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

echo "=== fuzz targets, ${seconds} s each"
scripts/install-deps.sh clang libclang-rt-14-dev  # the sanitizer and libFuzzer runtimes
scripts/fuzz.sh "$seconds"

echo "=== unit and end-to-end tests under valgrind"
scripts/install-deps.sh valgrind
valgrind=(valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect
          --suppressions="$PWD/tests/valgrind.supp" -q)
# Errors make valgrind end with 99, which no test expects of the tool.
cmake -S . -B build-valgrind -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOKIKAE_SANITIZE=OFF \
  -DOKIKAE_E2E_LAUNCHER="${valgrind[*]}" >/dev/null
cmake --build build-valgrind
"${valgrind[@]}" build-valgrind/tests/unit_tests --gtest_brief=1 </dev/null
"${valgrind[@]}" build-valgrind/fuzz/fuzz_replay fuzz/regressions fuzz/corpus </dev/null
ctest --test-dir build-valgrind --output-on-failure -j2 -R '^end_to_end' </dev/null
