#!/usr/bin/env bash
# Expansion speed of the core (Google Benchmark through the C ABI entry) and
# its scaling at 1x, 10x and 100x input size, with a summary of time per token
# against linear and of peak heap per input byte.
#
#   bench/expand.sh [--rev REV] [GOOGLE_BENCHMARK_FLAGS...]
#   bench/expand.sh --benchmark_filter=small --benchmark_repetitions=5
#   bench/expand.sh --rev 3618e22 --benchmark_min_time=0.2
#
# VELK_BENCH_CXXFLAGS sets the core's optimisation (default: CMake's Release,
# -O3); `VELK_BENCH_CXXFLAGS=-Og bench/expand.sh` builds the core as build.rs
# does for a proc macro with GCC (its cold sources at -O0), and -O0 shows an
# unoptimised core.
#
# --rev REV also builds a clean export of that commit beside the work tree,
# with the same flags, runs its benchmarks first and the work tree's second in
# the same run, and ends with time per derive of both side by side.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

rev=
if [[ ${1:-} == --rev ]]; then
    [[ $# -ge 2 ]] || { echo "usage: $0 [--rev REV] [GOOGLE_BENCHMARK_FLAGS...]" >&2; exit 2; }
    rev=$2
    shift 2
fi

bench_require cmake:cmake ninja:ninja-build c++:g++
bench_require_file /usr/include/benchmark/benchmark.h:libbenchmark-dev

flags=${VELK_BENCH_CXXFLAGS:-}
# build.rs raises cargo's -O0 to -Og for all but the sources the list marks
# cold; VELK_BENCH_COLD_CXXFLAGS sets their flags otherwise.
cold_flags=
[[ $flags == -Og ]] && cold_flags=-O0
cold_flags=${VELK_BENCH_COLD_CXXFLAGS-$cold_flags}
if [[ -n $flags ]]; then
    flavour=cmake-$(tr -c 'A-Za-z0-9' '_' <<<"$flags$cold_flags")
    build_type=(-DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=$flags" "-DVELK_COLD_CXXFLAGS=$cold_flags")
else
    flavour=cmake
    build_type=(-DCMAKE_BUILD_TYPE=Release)
fi

# Builds velk_bench from the sources in $1 into $2 and prints its path.
build_bench() {
    cmake -S "$1" -B "$2" -G Ninja "${build_type[@]}" -DVELK_BENCH=ON -DVELK_BUILD_TESTS=OFF >/dev/null
    ninja -C "$2" velk_bench >/dev/null
    echo "$2/bench/velk_bench"
}

work_bench=$(build_bench "$bench_root" "$bench_root/target/bench/$flavour")
if [[ -n $rev ]]; then
    bench_require git:git
    rev_sha=$(git -C "$bench_root" rev-parse --verify "$rev^{commit}")
    rev_root=$bench_root/target/bench/rev-$rev_sha
    # A commit's export never changes, so one made earlier is reused.
    if [[ ! -e $rev_root/source/.exported ]]; then
        rm -rf "$rev_root/source"
        mkdir -p "$rev_root/source"
        git -C "$bench_root" archive "$rev_sha" | tar -x -C "$rev_root/source"
        touch "$rev_root/source/.exported"
    fi
    rev_bench=$(build_bench "$rev_root/source" "$rev_root/$flavour")
fi

bench_machine
echo "core built with: ${flags:-Release (-O3 -DNDEBUG)}"
if [[ -z $rev ]]; then
    "$work_bench" "$@"
    exit 0
fi

results=$(mktemp -d "${TMPDIR:-/tmp}/velk-expand.XXXXXX")
trap 'rm -rf "$results" "$bench_log"' EXIT
echo
echo "== $rev (${rev_sha:0:12})"
"$rev_bench" "$@" --benchmark_out="$results/rev.csv" --benchmark_out_format=csv
echo
echo "== work tree"
"$work_bench" "$@" --benchmark_out="$results/work.csv" --benchmark_out_format=csv

# Time per derive by benchmark from Google Benchmark's CSV: the median when
# there are repetitions, else the one run.
times_of() {
    awk -F, '
        /^name,/ { started = 1; next }
        !started { next }
        {
            name = $1; gsub(/"/, "", name)
            if ($9 == "true") next
            unit = $5; t = $3
            scale = (unit == "ns") ? 1e-3 : (unit == "ms") ? 1e3 : (unit == "s") ? 1e6 : 1
            if (name ~ /_median$/) { sub(/_median$/, "", name); median[name] = t * scale; next }
            if (name ~ /_(mean|stddev|cv)$/) next
            if (!(name in single)) { single[name] = t * scale; order[++n] = name }
        }
        END {
            for (k = 1; k <= n; k++) {
                name = order[k]
                print name, (name in median) ? median[name] : single[name]
            }
        }' "$1"
}

echo
echo "Time per derive (us): $rev against the work tree (goal: work / rev <= 0.50)"
printf '  %-32s %12s %12s %10s\n' "" "$rev" "work tree" "work/rev"
join -j 1 <(times_of "$results/rev.csv" | sort -k1,1) <(times_of "$results/work.csv" | sort -k1,1) |
    awk '{ printf "  %-32s %12.1f %12.1f %9.2fx\n", $1, $2, $3, ($2 > 0 ? $3 / $2 : 0) }'
