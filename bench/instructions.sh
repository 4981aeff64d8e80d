#!/usr/bin/env bash
# Instructions per derive, counted by callgrind, for every benchmark input of
# velk_bench (bench/expand/): a figure that the machine's load does not move.
#
#   bench/instructions.sh [--rev REV] [--jobs N] [FILTER]
#   bench/instructions.sh --rev feec7ab
#   bench/instructions.sh --rev feec7ab small
#
# Builds velk_bench as bench/expand.sh does (the same build directories, and
# VELK_BENCH_CXXFLAGS for the core's flags), for the work tree and, with
# --rev, for a clean export of REV. FILTER is a regular expression over the
# benchmark names (default: all). Prints for each benchmark the instructions
# of one derive for each build and, with --rev, the ratio work / rev.
#
# Only velk_derive_expand_text is counted (--toggle-collect). Each benchmark
# runs twice under callgrind, once with one timed iteration and once with N
# (VELK_BENCH_ITERATIONS), and a derive's count is the difference divided by
# N - 1: the untimed first derive, which fills the template cache and counts
# its allocations, falls out. N is 500 (VELK_BENCH_INSTRUCTION_ITERATIONS),
# lowered for a large input so that one run stays near
# VELK_BENCH_INSTRUCTION_BUDGET instructions (default 2e10), but at least 3.
# The runs go in parallel, --jobs at a time (default: the cores, halved).
set -euo pipefail
source "$(dirname "$0")/lib.sh"

usage="usage: $0 [--rev REV] [--jobs N] [FILTER]"
rev=
jobs=$(( $(nproc) > 1 ? $(nproc) / 2 : 1 ))
filter=.
while (($#)); do
    case $1 in
        --rev) [[ $# -ge 2 ]] || { echo "$usage" >&2; exit 2; }; rev=$2; shift 2 ;;
        --jobs) [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }; jobs=$2; shift 2 ;;
        -*) echo "$usage" >&2; exit 2 ;;
        *) filter=$1; shift ;;
    esac
done
iterations=${VELK_BENCH_INSTRUCTION_ITERATIONS:-500}
budget=${VELK_BENCH_INSTRUCTION_BUDGET:-2e10}

bench_require valgrind:valgrind
bench_core_flags
work_bench=$(bench_build_velk_bench "$bench_root" "$bench_root/target/bench/$bench_flavour")
sides=(work)
if [[ -n $rev ]]; then
    rev_sha=$(bench_rev_sha "$rev")
    rev_bench=$(bench_build_velk_bench "$(bench_export_rev "$rev_sha")" \
        "$bench_root/target/bench/rev-$rev_sha/$bench_flavour")
    sides=(rev work)
fi

results=$(mktemp -d "${TMPDIR:-/tmp}/velk-instructions.XXXXXX")
trap 'rm -rf "$results" "$bench_log"' EXIT

# The program prints its summaries after the list, too.
names=$("$work_bench" --benchmark_list_tests --benchmark_filter="$filter" | grep -E '^[A-Za-z0-9_]+/[^ ]+$' || true)
[[ -n $names ]] || { echo "no benchmark matches $filter" >&2; exit 1; }

# Instructions of velk_derive_expand_text in one run of benchmark $2 with $3
# timed iterations, of build $1.
count() {
    local bench=$1 name=$2 n=$3 log
    log=$(mktemp "$results/log.XXXXXX")
    VELK_BENCH_ITERATIONS=$n valgrind --tool=callgrind --toggle-collect=velk_derive_expand_text \
        --callgrind-out-file=/dev/null "$bench" --benchmark_filter="^$name(/iterations:[0-9]+)?\$" >/dev/null 2>"$log" || {
        cat "$log" >&2
        return 1
    }
    awk '/Collected :/ { print $NF }' "$log"
}

# Writes "NAME INSTRUCTIONS_PER_DERIVE ITERATIONS" of side $1, benchmark $2.
per_derive() {
    local side=$1 name=$2 bench one n many
    bench=$work_bench
    [[ $side == rev ]] && bench=$rev_bench
    one=$(count "$bench" "$name" 1)
    n=$(awk -v one="$one" -v budget="$budget" -v most="$iterations" 'BEGIN {
        n = int(budget / (one / 2)); if (n > most) n = most; if (n < 3) n = 3; print n }')
    many=$(count "$bench" "$name" "$n")
    awk -v name="$name" -v one="$one" -v many="$many" -v n="$n" \
        'BEGIN { printf "%s %.0f %d\n", name, (many - one) / (n - 1), n }' \
        >"$results/$side.$(tr '/' '_' <<<"$name")"
}
export -f count per_derive
export work_bench rev_bench results iterations budget

for side in "${sides[@]}"; do
    for name in $names; do echo "$side $name"; done
done | xargs -P "$jobs" -L 1 bash -c "per_derive \"\$0\" \"\$1\""

bench_machine
echo "core built with: $bench_flags_label; instructions of velk_derive_expand_text per derive (callgrind)"
echo "goal: a change keeps work / rev within 1.20x of the main it starts from, every input"
if [[ -z $rev ]]; then
    printf '  %-32s %14s %6s\n' "" "work tree" "N"
    for name in $names; do
        read -r _ work n <"$results/work.$(tr '/' '_' <<<"$name")"
        printf '  %-32s %14s %6s\n' "$name" "$work" "$n"
    done
    exit 0
fi
printf '  %-32s %14s %14s %10s %6s\n' "" "$rev" "work tree" "work/rev" "N"
for name in $names; do
    key=$(tr '/' '_' <<<"$name")
    read -r _ before _ <"$results/rev.$key"
    read -r _ after n <"$results/work.$key"
    printf '  %-32s %14s %14s %9sx %6s\n' "$name" "$before" "$after" "$(awk -v a="$after" -v b="$before" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')" "$n"
done
