#!/usr/bin/env bash
# Expansion speed of the core (Google Benchmark through the C ABI entry) and
# its scaling at 1x, 10x and 100x input size, with a summary of time per token
# against linear and of peak heap per input byte.
#
#   bench/expand.sh [--rev REV [--rounds N]] [GOOGLE_BENCHMARK_FLAGS...]
#   bench/expand.sh --benchmark_filter=small --benchmark_repetitions=5
#   bench/expand.sh --rev 3618e22 --benchmark_min_time=0.2
#   bench/expand.sh --rev 3618e22 --rounds 5 --benchmark_filter=small
#
# VELK_BENCH_CXXFLAGS sets the core's optimisation (default: CMake's Release,
# -O3); `VELK_BENCH_CXXFLAGS=-Og bench/expand.sh` builds the core as build.rs
# does for a proc macro with GCC (its cold sources at -O0), and -O0 shows an
# unoptimised core.
#
# --rev REV also builds a clean export of that commit beside the work tree,
# with the same flags, runs its benchmarks first and the work tree's second in
# the same run, and ends with time per derive of both side by side.
#
# --rounds N (with --rev) runs the two N times, alternating which goes first,
# and gives for each benchmark the median time of each and the median of the
# N ratios, each ratio taken between runs made a few seconds apart. The
# machine's speed drifts over minutes, and a derive of a few microseconds
# moves with it by more than the margin of a goal; only the first round
# prints its tables.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

usage="usage: $0 [--rev REV [--rounds N]] [GOOGLE_BENCHMARK_FLAGS...]"
rev=
rounds=1
if [[ ${1:-} == --rev ]]; then
    [[ $# -ge 2 ]] || { echo "$usage" >&2; exit 2; }
    rev=$2
    shift 2
    if [[ ${1:-} == --rounds ]]; then
        [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
        rounds=$2
        shift 2
    fi
fi

bench_require cmake:cmake ninja:ninja-build c++:g++
bench_require_file /usr/include/benchmark/benchmark.h:libbenchmark-dev

bench_core_flags
work_bench=$(bench_build_velk_bench "$bench_root" "$bench_root/target/bench/$bench_flavour")
if [[ -n $rev ]]; then
    rev_sha=$(bench_rev_sha "$rev")
    rev_bench=$(bench_build_velk_bench "$(bench_export_rev "$rev_sha")" \
        "$bench_root/target/bench/rev-$rev_sha/$bench_flavour")
fi

bench_machine
echo "core built with: $bench_flags_label"
if [[ -z $rev ]]; then
    "$work_bench" "$@"
    exit 0
fi

results=$(mktemp -d "${TMPDIR:-/tmp}/velk-expand.XXXXXX")
trap 'rm -rf "$results" "$bench_log"' EXIT

# Runs side $1 ("rev" or "work") of round $2 with the benchmark flags that
# follow: its tables in the first round only, its figures always into the
# round's CSV.
run_side() {
    local side=$1 round=$2 bench label
    shift 2
    if [[ $side == rev ]]; then
        bench=$rev_bench label="$rev (${rev_sha:0:12})"
    else
        bench=$work_bench label="work tree"
    fi
    local out=(--benchmark_out="$results/$side.$round.csv" --benchmark_out_format=csv)
    if [[ $round == 1 ]]; then
        echo
        echo "== $label"
        "$bench" "$@" "${out[@]}"
    else
        local log=$results/$side.$round.log
        "$bench" "$@" "${out[@]}" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
    fi
}

for ((round = 1; round <= rounds; round++)); do
    if ((round == 2)); then
        echo
        if ((rounds == 2)); then echo "== round 2, tables not shown"; else echo "== rounds 2 to $rounds, tables not shown"; fi
    fi
    if ((round % 2 == 1)); then
        run_side rev "$round" "$@"
        run_side work "$round" "$@"
    else
        run_side work "$round" "$@"
        run_side rev "$round" "$@"
    fi
done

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

# Each round's pairs: name, rev time, work time.
for ((round = 1; round <= rounds; round++)); do
    join -j 1 <(times_of "$results/rev.$round.csv" | sort -k1,1) \
        <(times_of "$results/work.$round.csv" | sort -k1,1)
done >"$results/pairs"

echo
if ((rounds == 1)); then
    echo "Time per derive (us): $rev against the work tree (goal: work / rev <= 0.50)"
else
    echo "Time per derive (us), medians of $rounds rounds: $rev against the work tree," \
        "and the median of the rounds' ratios (goal: work / rev <= 0.50)"
fi
printf '  %-32s %12s %12s %10s\n' "" "$rev" "work tree" "work/rev"
sort -k1,1 -s "$results/pairs" | awk '
    function median(list, count,    k, j, swap) {
        for (k = 2; k <= count; k++)
            for (j = k; j > 1 && list[j - 1] > list[j]; j--) {
                swap = list[j]; list[j] = list[j - 1]; list[j - 1] = swap
            }
        return count % 2 ? list[(count + 1) / 2] : (list[count / 2] + list[count / 2 + 1]) / 2
    }
    function flush() {
        if (n == 0) return
        printf "  %-32s %12.1f %12.1f %9.2fx\n", name, median(revs, n), median(works, n),
            median(ratios, n)
        n = 0
    }
    $1 != name { flush(); name = $1 }
    { n++; revs[n] = $2; works[n] = $3; ratios[n] = ($2 > 0 ? $3 / $2 : 0) }
    END { flush() }'
