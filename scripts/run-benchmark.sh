#!/usr/bin/env bash
# Builds okikae and the benchmark programs in build-bench/ (preset bench) and runs the comparison
# with dd (the floor), the two plain programs, sed, perl, python3 and, when it is built,
# okikae-preview. Arguments go to bench/compare.py, e.g.
#   scripts/run-benchmark.sh --quick     # a smoke run on 1 MiB inputs
#   scripts/run-benchmark.sh --readme    # the full run (64 MiB inputs, 3 runs each) into bench/README.md
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh libbenchmark-dev sed perl time
cmake --preset bench >/dev/null
cmake --build --preset bench
exec python3 bench/compare.py --tool build-bench/okikae --plain build-bench/okikae_plain "$@"
