#!/usr/bin/env bash
# Builds build/okikae and runs it in examples/, where reference.r lives.
# At the prompt, type: sample.txt   -- the result is examples/output.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target okikae
cd examples
../build/okikae && echo "--- examples/output.txt:" && cat output.txt
