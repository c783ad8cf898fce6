#!/usr/bin/env bash
# Hostile-input checks for continuous integration, after the ordinary and sanitizer runs:
# every fuzz target for a minute, then the tests under valgrind, which finds what the sanitizer
# runs cannot: reads of memory never written, in a build without instrumentation.
#   scripts/ci-hostile.sh [fuzz seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

echo "=== fuzz targets, ${seconds} s each"
scripts/install-deps.sh clang libclang-rt-14-dev  # the sanitizer and libFuzzer runtimes
scripts/fuzz.sh "$seconds"

echo "=== unit tests, fuzz inputs and the end-to-end table of runs under valgrind"
scripts/install-deps.sh valgrind
cmake --preset valgrind >/dev/null
cmake --build --preset valgrind
# The preset's valgrind command, which the end-to-end tests put in front of the tool, runs the
# unit tests and the replay of the fuzz inputs too. Errors make valgrind end with 99, which
# no test expects of the tool. The unit tests take the engine through every path, its
# differential against the model among them, in one process; the end-to-end table adds the
# tool's own: the dialogue, the files, every way a run ends. The end-to-end differential
# would take the same engine paths again, one valgrind start per case, and is left to the
# other builds.
read -ra valgrind <<<"$(sed -n 's/^OKIKAE_E2E_LAUNCHER:STRING=//p' build-valgrind/CMakeCache.txt)"
"${valgrind[@]}" build-valgrind/tests/unit_tests --gtest_brief=1 </dev/null
"${valgrind[@]}" build-valgrind/fuzz/fuzz_replay fuzz/regressions fuzz/corpus </dev/null
ctest --preset valgrind </dev/null
