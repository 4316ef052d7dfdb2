#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test. The build
# folder gets the tests and benchmarks whatever it held before (the run
# command leaves them off), everything is built with the Q_ASSERT contracts
# checked (the run command builds the program without them), the test
# programs (the longer ones in parts) run side by side, one per processor,
# and a run in which no test ran fails. No wall-clock limit ends a test: the
# test programs themselves end one that would never end, by the processor
# time its processes use, so a busy machine only makes the run take longer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=ON -DVELMORA_BENCH=ON -DVELMORA_ASSERTS=ON
cmake --build build -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --test-dir build -j"$(nproc)" --output-on-failure --no-tests=error
