#!/usr/bin/env bash
# Clean-build cost of velk_derive against the floor: a proc-macro crate with no
# dependencies and one derive that returns an empty stream. For scale it also
# builds the cc floor: the same derive calling one small C++ file compiled with
# `cc`, the least any derive with a C++ part costs.
#
#   bench/build-time.sh [--runs N] [--rev REV] [--instructions] [-- CARGO_BUILD_ARGS...]
#
# Each run builds both crates from an empty target directory with cargo's
# default profile for proc macros, the floor and velk_derive alternating so
# that both see the same machine. Cargo builds a proc macro that a crate
# depends on at opt-level 0 without debug info and, from a registry, without
# incremental compilation; built as the root package it would add both, so
# they are switched off here. Prints the median wall and CPU (user + sys)
# seconds of each and their ratios to the floor and to the cc floor; the goal
# for velk_derive is at most 1.5x the cc floor's wall time and 2x its CPU time.
#
# One more row times the build script's compile of the core alone, with the
# commands and flags that it ran at the level cargo asked for: a first, untimed
# build through a small compiler wrapper records one command per unity group,
# and each run then repeats them all in parallel, as the build script does:
# the wall time is that of the parallel compile, the CPU time the sum over
# the groups. The goal for it is at most 2.5 s of CPU. With --instructions it
# also counts the instructions each group's compile runs (driver, compiler and
# assembler, under valgrind's cachegrind), which unlike the times do not move
# with the machine's load.
#
# --rev REV builds a clean export of that commit instead of the work tree (the
# work tree may hold other people's unfinished edits). Arguments after `--` go
# to both `cargo build` commands, e.g. `-- --release`.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

runs=5
rev=
instructions=false
cargo_args=()
while (($#)); do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --rev) rev=$2; shift 2 ;;
        --instructions) instructions=true; shift ;;
        --) shift; cargo_args=("$@"); break ;;
        *) echo "usage: $0 [--runs N] [--rev REV] [--instructions] [-- CARGO_BUILD_ARGS...]" >&2; exit 2 ;;
    esac
done

bench_find_cargo
bench_require c++:g++ git:git
if $instructions; then bench_require valgrind:valgrind; fi

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-build-time.XXXXXX")
trap 'rm -rf "$work" "$bench_log"' EXIT

source_dir=$bench_root
if [[ -n $rev ]]; then
    source_dir=$work/source
    mkdir -p "$source_dir"
    git -C "$bench_root" archive "$rev" | tar -x -C "$source_dir"
fi
floor_dir=$bench_root/bench/floor-derive
# Built from a copy: resolving it offline writes a lockfile, which the source
# tree does not keep.
cc_floor_dir=$work/cc-floor-derive
cp -r "$bench_root/bench/cc-floor-derive" "$cc_floor_dir"

# As cargo builds a proc-macro dependency (the build-override defaults).
export CARGO_PROFILE_DEV_DEBUG=false CARGO_INCREMENTAL=0

# A compiler cache or a wrapper would time the cache, not the build.
unset RUSTC_WRAPPER CARGO_BUILD_RUSTC_WRAPPER SCCACHE_DIR CCACHE_DIR || true
export CCACHE_DISABLE=1

# Downloads are not build time: fetch once, then build offline.
(cd "$source_dir" && cargo fetch --locked -q)

build_clean() {
    local manifest=$1 package=$2 lock=$3 target=$work/target
    rm -rf "$target"
    bench_time cargo build --manifest-path "$manifest" -p "$package" $lock --offline \
        --target-dir "$target" "${cargo_args[@]}"
}

# The core's compile commands, one per unity group, as the build script runs
# them: each is recorded in a file of its own, one argument a line.
real_cxx=$(command -v "${CXX:-c++}")
core_commands=$work/core-commands
mkdir -p "$core_commands"
cat >"$work/record-cxx" <<WRAPPER
#!/bin/sh
for arg; do
    case \$arg in
        *velk_core_unity*.cpp) printf '%s\\n' "\$@" >"$core_commands/\${arg##*/}" ;;
    esac
done
exec "$real_cxx" "\$@"
WRAPPER
chmod +x "$work/record-cxx"
CXX=$work/record-cxx bench_time cargo build --manifest-path "$source_dir/Cargo.toml" -p velk_derive \
    --locked --offline --target-dir "$work/record-target" "${cargo_args[@]}" >/dev/null
core_command_files=("$core_commands"/*)
[[ -s ${core_command_files[0]} ]] || { echo "the build compiled no velk_core_unity*.cpp" >&2; exit 1; }

# Runs every recorded compile at once and waits for all of them.
compile_core() {
    local file command pids=() status=0
    for file in "${core_command_files[@]}"; do
        mapfile -t command <"$file"
        "$real_cxx" "${command[@]}" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    return $status
}

floor_runs=() cc_floor_runs=() derive_runs=() core_runs=()
for ((run = 1; run <= runs; run++)); do
    floor_runs+=("$(build_clean "$floor_dir/Cargo.toml" velk_floor_derive --locked)")
    cc_floor_runs+=("$(build_clean "$cc_floor_dir/Cargo.toml" velk_cc_floor_derive "")")
    derive_runs+=("$(build_clean "$source_dir/Cargo.toml" velk_derive --locked)")
    core_runs+=("$(cd "$source_dir" && bench_time compile_core)")
    echo "run $run/$runs: floor ${floor_runs[-1]}  cc floor ${cc_floor_runs[-1]}" \
        " velk_derive ${derive_runs[-1]}  core compile ${core_runs[-1]}  (wall cpu, s)" >&2
done

column_median() {
    local column=$1
    shift
    printf '%s\n' "$@" | awk -v c="$column" '{ print $c }' | bench_median
}
floor_wall=$(column_median 1 "${floor_runs[@]}")
floor_cpu=$(column_median 2 "${floor_runs[@]}")
cc_floor_wall=$(column_median 1 "${cc_floor_runs[@]}")
cc_floor_cpu=$(column_median 2 "${cc_floor_runs[@]}")
derive_wall=$(column_median 1 "${derive_runs[@]}")
derive_cpu=$(column_median 2 "${derive_runs[@]}")
core_wall=$(column_median 1 "${core_runs[@]}")
core_cpu=$(column_median 2 "${core_runs[@]}")

bench_machine
echo "clean builds, median of $runs, cargo build ${cargo_args[*]:-} as for a proc-macro dependency (opt-level 0, no debug info, no incremental)${rev:+, rev $rev}"
printf '%-14s %9s %9s %10s %10s %10s %10s\n' "" "wall (s)" "cpu (s)" "wall/floor" "cpu/floor" \
    "wall/cc" "cpu/cc"
print_row() {
    printf '%-14s %9s %9s %9sx %9sx %9sx %9sx\n' "$1" "$2" "$3" \
        "$(bench_ratio "$2" "$floor_wall")" "$(bench_ratio "$3" "$floor_cpu")" \
        "$(bench_ratio "$2" "$cc_floor_wall")" "$(bench_ratio "$3" "$cc_floor_cpu")"
}
print_row floor "$floor_wall" "$floor_cpu"
print_row "cc floor" "$cc_floor_wall" "$cc_floor_cpu"
print_row velk_derive "$derive_wall" "$derive_cpu"
# The same ratios for the core's compile: the machine's speed moves the
# seconds between runs far more than it moves these.
print_row "core compile" "$core_wall" "$core_cpu"
echo "goal: velk_derive at most 1.5x the cc floor's wall and 2x its CPU; the core's compile at most 2.5 s CPU"
for file in "${core_command_files[@]}"; do
    echo "core compile: $real_cxx $(tr '\n' ' ' <"$file")"
done

# Instructions of one recorded compile, every process it starts included.
count_instructions() {
    local command
    mapfile -t command <"$1"
    valgrind --tool=cachegrind --cache-sim=no --trace-children=yes --cachegrind-out-file=/dev/null \
        "$real_cxx" "${command[@]}" 2>&1 >/dev/null |
        awk '/I[ ]+refs:/ { gsub(",", "", $4); total += $4 } END { printf "%.3f\n", total / 1e9 }'
}
if $instructions; then
    counts=()
    for file in "${core_command_files[@]}"; do
        (cd "$source_dir" && count_instructions "$file") >"$file.instructions" &
    done
    wait
    for file in "${core_command_files[@]}"; do counts+=("$(<"$file.instructions")"); done
    total=$(printf '%s\n' "${counts[@]}" | awk '{ t += $1 } END { printf "%.3f", t }')
    echo "core compile instructions (billions, per group): ${counts[*]}; total $total"
fi
