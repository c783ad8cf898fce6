#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (preset fuzz) and runs each in turn, one process at a time, for
# the given number of seconds (60 by default). Every input that makes a target fail is
# copied to fuzz/regressions/<target>/, where the replay test keeps failing on it until
# the fault is mended. Exits non-zero when any target found something.
#   scripts/fuzz.sh [seconds] [target ...]      targets: reading replace rewrite
set -euo pipefail
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(reading replace rewrite)
cd "$(dirname "$0")/.."
build=${OKIKAE_FUZZ_BUILD:-build-fuzz}  # the preset's tree unless told otherwise

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build"

found=0
for target in "${targets[@]}"; do
  work="$build/fuzz-corpus/$target"       # grows during the runs; the seeds stay as they are
  artifacts="$build/fuzz-artifacts/$target"
  log="$build/fuzz-$target.log"
  mkdir -p "$work" "$artifacts" "fuzz/regressions/$target"
  echo "=== fuzzing $target for $seconds s (log: $log)"
  status=0
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/fuzz_$target" "$work" "fuzz/corpus/$target" -max_total_time="$seconds" \
    -max_len=8192 -timeout=60 -rss_limit_mb=2048 -dict=fuzz/okikae.dict \
    -artifact_prefix="$artifacts/" -print_final_stats=1 >"$log" 2>&1 || status=$?
  grep -E "^#[0-9]+ +DONE|^stat::number_of_executed_units|^stat::peak_rss_mb|^Done " "$log" || true
  echo "corpus: $(find "$work" -type f | wc -l) inputs"
  for crash in "$artifacts"/*; do
    [ -e "$crash" ] || continue
    cp "$crash" "fuzz/regressions/$target/"
    echo "FOUND: $crash kept as fuzz/regressions/$target/$(basename "$crash")"
    found=1
  done
  if [ "$status" -ne 0 ]; then
    tail -40 "$log"
    found=1
  fi
done
exit "$found"
