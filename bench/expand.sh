#!/usr/bin/env bash
# Expansion speed of the core (Google Benchmark through the C ABI entry) and
# its scaling at 1x, 10x and 100x input size, with a summary of time per token
# against linear and of peak heap per input byte.
#
#   bench/expand.sh [GOOGLE_BENCHMARK_FLAGS...]
#   bench/expand.sh --benchmark_filter=small --benchmark_repetitions=5
#
# VELK_BENCH_CXXFLAGS sets the core's optimisation (default: CMake's Release,
# -O3); `VELK_BENCH_CXXFLAGS=-O0 bench/expand.sh` shows what an unoptimised
# core, as cargo builds a proc macro by default, costs.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

bench_require cmake:cmake ninja:ninja-build c++:g++
bench_require_file /usr/include/benchmark/benchmark.h:libbenchmark-dev

flags=${VELK_BENCH_CXXFLAGS:-}
if [[ -n $flags ]]; then
    build_dir=$bench_root/target/bench/cmake-$(tr -c 'A-Za-z0-9' '_' <<<"$flags")
    build_type=(-DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=$flags")
else
    build_dir=$bench_root/target/bench/cmake
    build_type=(-DCMAKE_BUILD_TYPE=Release)
fi
cmake -S "$bench_root" -B "$build_dir" -G Ninja "${build_type[@]}" \
    -DVELK_BENCH=ON -DVELK_BUILD_TESTS=OFF >/dev/null
ninja -C "$build_dir" velk_bench >/dev/null

bench_machine
echo "core built with: ${flags:-Release (-O3 -DNDEBUG)}"
"$build_dir/bench/velk_bench" "$@"
