#!/usr/bin/env bash
# Builds fuzz targets in a clang build of their own, from the project's own
# CMake libraries instrumented for libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (BORVIK_BUILD_FUZZ), so that a target links
# whatever the program itself is built from.
#   bash fuzz/build.sh <target>...
# The build goes to build-fuzz/ (or $BORVIK_FUZZ_BUILD); the targets end up in its fuzz/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BORVIK_FUZZ_BUILD:-$root/build-fuzz}"

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
[ -f "$build/CMakeCache.txt" ] && generator=()  # a build keeps the generator it was made with
cmake -S "$root" -B "$build" "${generator[@]}" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DBORVIK_BUILD_FUZZ=ON -DBORVIK_BUILD_TESTS=OFF -DBORVIK_BUILD_BENCH=OFF -DBORVIK_BUILD_FRONTEND=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "$@"
