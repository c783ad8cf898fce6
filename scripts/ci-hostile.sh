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
# The unit tests in one shard per core (GoogleTest's own sharding), each under valgrind in a
# process of its own; a failed shard's output is shown, every shard's status counts.
shards=$(nproc)
logs=$(mktemp -d)
pids=()
for ((shard = 0; shard < shards; ++shard)); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard \
    "${valgrind[@]}" build-valgrind/tests/unit_tests --gtest_brief=1 </dev/null \
    >"$logs/$shard" 2>&1 &
  pids+=($!)
done
failed=0
for ((shard = 0; shard < shards; ++shard)); do
  if ! wait "${pids[$shard]}"; then
    echo "--- unit tests under valgrind, shard $shard of $shards: failed"
    cat "$logs/$shard"
    failed=1
  fi
done
rm -rf "$logs"
[ "$failed" -eq 0 ] || exit 1
echo "unit tests under valgrind: $shards shards passed"
"${valgrind[@]}" build-valgrind/fuzz/fuzz_replay fuzz/regressions fuzz/corpus </dev/null
ctest --preset valgrind </dev/null
