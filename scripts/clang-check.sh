#!/usr/bin/env bash
# Builds the program, its tests and benchmarks once more with Debian's clang,
# in a folder of its own, so the sources keep building with both compilers
# Debian ships. Nothing is run: the tests run in the gcc build. Unoptimised
# and without debug information, since only the compiling matters here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
if ! command -v clang++ >/dev/null 2>&1; then
  asRoot=(env DEBIAN_FRONTEND=noninteractive)
  [ "$(id -u)" -ne 0 ] && asRoot=(sudo "${asRoot[@]}")
  "${asRoot[@]}" apt-get update -qq
  "${asRoot[@]}" apt-get install -y -qq clang
fi
cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
      -DVELMORA_TESTS=ON -DVELMORA_BENCH=ON -DVELMORA_ASSERTS=ON
cmake --build build-clang -j"$(nproc)"
