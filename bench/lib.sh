# Helpers shared by the benchmark scripts; sourced, not run.
#
# Figures are medians of repeated runs. A run's CPU time is user + sys of the
# command and of every process it waited for (cargo, rustc, the C++ compiler).

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs Debian packages for the commands named, when they are missing and
# we are root; otherwise says what is missing and stops.
#   bench_require COMMAND:PACKAGE ...
bench_require() {
    local missing=() wanted
    for wanted in "$@"; do
        command -v "${wanted%%:*}" >/dev/null || missing+=("${wanted#*:}")
    done
    ((${#missing[@]})) || return 0
    if [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null; then
        DEBIAN_FRONTEND=noninteractive apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
    else
        echo "missing: ${missing[*]} (install them, or run as root)" >&2
        exit 1
    fi
}

# Like bench_require, for a package known by a file it installs.
#   bench_require_file PATH:PACKAGE ...
bench_require_file() {
    local wanted
    for wanted in "$@"; do
        [[ -e ${wanted%%:*} ]] || bench_require "velk-bench-absent-command:${wanted#*:}"
    done
}

# A toolchain installed by rustup may just be missing from PATH.
bench_find_cargo() {
    [[ -x $HOME/.cargo/bin/cargo ]] && export PATH="$HOME/.cargo/bin:$PATH"
    command -v cargo >/dev/null || {
        echo "cargo not found: install a Rust toolchain" >&2
        exit 1
    }
}

# Runs a command with its output discarded and prints "WALL CPU" in seconds.
# The command's failure stops the script: a failed build is no figure.
bench_time() {
    local TIMEFORMAT='%3R %3U %3S' times
    if ! times=$({ time "$@" >/dev/null 2>"$bench_log"; } 2>&1); then
        echo "failed: $* (log: $bench_log)" >&2
        cat "$bench_log" >&2
        exit 1
    fi
    awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' <<<"$times"
}
bench_log=$(mktemp)
trap 'rm -f "$bench_log"' EXIT

# The median of the numbers on stdin, one per line.
bench_median() {
    sort -g | awk '{ v[NR] = $1 } END {
        if (NR == 0) exit 1
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2
    }'
}

# "A / B" with two decimals.
bench_ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f\n", a / b; else print "inf" }'
}

bench_machine() {
    echo "machine: $(nproc) cores, $(uname -m), $(rustc --version 2>/dev/null), $(${CXX:-c++} --version 2>/dev/null | head -n1)"
}

# How the benchmarks build the core, from VELK_BENCH_CXXFLAGS (default:
# CMake's Release, -O3): sets bench_flavour (the build directory's name),
# bench_build_type (CMake's arguments) and bench_flags_label. -Og builds the
# core as build.rs does for a proc macro with GCC, its cold sources at -O0
# (VELK_BENCH_COLD_CXXFLAGS sets theirs otherwise).
bench_core_flags() {
    local flags=${VELK_BENCH_CXXFLAGS:-} cold_flags=
    [[ $flags == -Og ]] && cold_flags=-O0
    cold_flags=${VELK_BENCH_COLD_CXXFLAGS-$cold_flags}
    if [[ -n $flags ]]; then
        bench_flavour=cmake-$(tr -c 'A-Za-z0-9' '_' <<<"$flags$cold_flags")
        bench_build_type=(-DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=$flags" "-DVELK_COLD_CXXFLAGS=$cold_flags")
        bench_flags_label=$flags
    else
        bench_flavour=cmake
        bench_build_type=(-DCMAKE_BUILD_TYPE=Release)
        bench_flags_label="Release (-O3 -DNDEBUG)"
    fi
}

# Builds velk_bench from the sources in $1 into $2 with bench_core_flags'
# flags and prints its path.
bench_build_velk_bench() {
    {
        bench_require cmake:cmake ninja:ninja-build c++:g++
        bench_require_file /usr/include/benchmark/benchmark.h:libbenchmark-dev
    } >&2
    cmake -S "$1" -B "$2" -G Ninja "${bench_build_type[@]}" -DVELK_BENCH=ON -DVELK_BUILD_TESTS=OFF >/dev/null
    ninja -C "$2" velk_bench >/dev/null
    echo "$2/bench/velk_bench"
}

# The full hash of commit $1.
bench_rev_sha() {
    bench_require git:git >&2
    git -C "$bench_root" rev-parse --verify "$1^{commit}"
}

# A clean export of commit $1 (a full hash) beside the work tree, made once
# (a commit's export never changes); prints its directory.
bench_export_rev() {
    local source=$bench_root/target/bench/rev-$1/source
    if [[ ! -e $source/.exported ]]; then
        rm -rf "$source"
        mkdir -p "$source"
        git -C "$bench_root" archive "$1" | tar -x -C "$source"
        touch "$source/.exported"
    fi
    echo "$source"
}
