#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it on its bundled empty database.
# With --no-start it stops after the build (for a machine without a desktop session).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF -DVELMORA_ASSERTS=OFF
cmake --build build -j"$(nproc)" --target velmora
if [ "${1:-}" = "--no-start" ]; then exit 0; fi
exec ./build/velmora
