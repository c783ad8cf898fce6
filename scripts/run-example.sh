#!/usr/bin/env bash
# Builds build/okikae and runs it in examples/, where reference.r lives.
# At the prompt, type: sample.txt   -- the result is examples/output.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target okikae
cd examples
../build/okikae && echo "--- examples/output.txt:" && cat output.txt
