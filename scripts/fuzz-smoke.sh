#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan), seeds them from the
# fixtures and runs all of them side by side for SECONDS each. Exits non-zero
# if any target finds a crash, a leak, undefined behaviour, a hang (an input
# taking over 30 s) or a broken invariant; the input is kept in
# BUILD_DIR/findings/ and the log in BUILD_DIR/logs/.
#   scripts/fuzz-smoke.sh [SECONDS] [BUILD_DIR]   (defaults: 60, build-fuzz)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
root=$(repo_root)
seconds=${1:-60}
build=${2:-$root/build-fuzz}
targets=(lex_derive_fuzz token_tree_fuzz abi_fuzz)

need cmake cmake
need ninja ninja-build
# clang 16 from Debian 12: the core uses C++20 that clang 14 lacks
# (parenthesized initialisation of aggregates, as emplace_back does).
clang_version=16
need "clang++-$clang_version" "clang-$clang_version"
need g++ g++  # clang compiles against g++'s standard library
# libFuzzer and the sanitizer runtimes of that clang.
clang_lib=$("clang++-$clang_version" -print-resource-dir)/lib/linux
need "$clang_lib/libclang_rt.fuzzer-x86_64.a" "libclang-rt-$clang_version-dev"

CXX=clang++-$clang_version cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELK_FUZZ=ON -DVELK_SANITIZE=ON -DVELK_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" velk_fuzz

# Seeds: the fixtures and every Rust file of the tests and the example.
seeds=$build/seeds
"$build/fuzz/velk_seed_corpus" "$seeds" "$root/tests" "$root/example" "$root/src"
mkdir -p "$build/findings" "$build/logs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_target() {
    local target=$1 corpus=$build/corpus/${1%_fuzz}
    local seed_dir=$seeds/${1%_fuzz}
    mkdir -p "$corpus"
    # The first directory collects new inputs; the seeds are read only.
    "$build/fuzz/$target" "$corpus" "$seed_dir" \
        -dict="$root/fuzz/velk.dict" -max_total_time="$seconds" -timeout=30 \
        -rss_limit_mb=2560 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target-" >"$build/logs/$target.log" 2>&1
}

declare -A pids
for target in "${targets[@]}"; do
    run_target "$target" &
    pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
    if wait "${pids[$target]}"; then
        runs=$(grep -h 'stat::number_of_executed_units' "$build/logs/$target.log" | awk '{s+=$2} END {print s+0}')
        cov=$(grep -ho 'cov: [0-9]*' "$build/logs/$target.log" | tail -1)
        echo "fuzz $target: ${seconds}s, $runs executions, $cov, no finding"
    else
        failed=1
        echo "fuzz $target: FINDING (log: $build/logs/$target.log)" >&2
        grep -h -A30 -E 'ERROR: |velk fuzz finding|runtime error' "$build/logs/$target.log" | head -60 >&2 || true
        ls "$build/findings/$target-"* 2>/dev/null >&2 || true
    fi
done
exit $failed
