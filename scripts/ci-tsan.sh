#!/usr/bin/env bash
# The threads under ThreadSanitizer (preset tsan, build-tsan/): the tests that start threads
# (the preset's filter: the rewrite across threads, the fuzz replay, the end-to-end inputs of
# several batches), where any race or lock-order fault fails the test it shows in; then a
# check that an input of several batches really makes this build start worker threads (the
# end-to-end cases with such inputs would test no thread otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh clang libclang-rt-14-dev strace

echo "=== build-tsan: clang, ThreadSanitizer"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j2
# A race ends the process with status 66, its report in build-tsan/report.PID (the
# end-to-end tests keep no standard error of the tool): shown here when a test fails.
rm -f build-tsan/report.*
if ! ctest --preset tsan </dev/null; then
  cat build-tsan/report.* 2>/dev/null || true
  exit 1
fi

echo "=== worker threads start on an input of several batches"
tool=$PWD/build-tsan/okikae
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
cd "$probe"
printf 'abc\nxyz\n' >reference.r
for ((i = 0; i < 200000; ++i)); do echo "abc def ghi"; done >many.txt  # 2.4 MB, ten batches
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"  # the report on standard error
# Every thread but the first ends by the exit system call; the first ends them all.
echo many.txt | timeout 300 strace -f -qq -e trace=exit -e signal=none -o trace "$tool" >/dev/null
threads=$(grep -c '^[0-9]* *exit(' trace || true)
cmp <(sed 's/^abc/xyz/; s/$/\r/' many.txt) output.txt
cores=$(nproc)
echo "worker threads started: $threads (cores: $cores); output.txt exact"
if [ "$threads" -lt 2 ]; then
  echo "FAILED: no worker threads on $cores core(s): the tests above ran on one thread" >&2
  exit 1
fi
