#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it on its bundled empty database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF
cmake --build build -j"$(nproc)" --target velmora
exec ./build/velmora
