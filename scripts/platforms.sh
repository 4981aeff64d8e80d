#!/usr/bin/env bash
# Checks from this Linux machine what it can of every platform the README
# names, and installs what that needs on Debian (as root):
#   compile  every core unit at -std=c++20 -Wall -Wextra -pedantic-errors
#            -Werror, with and without VELK_DERIVE_ONLY, under each compiler
#            of the table below; the zig rows for macOS link velk-expand too
#   libcxx   ctest against libc++ (its assertions on), with GoogleTest built
#            from Debian's googletest sources for it
#   mingw    ctest of a MinGW-w64 build under wine
#   dll      the core and the C ABI as a Windows DLL built by the derive's own
#            build.rs (tests/windows-dll): it imports no MinGW runtime DLL, and
#            loads and expands under wine with no MinGW runtime on PATH
#   cross    a user crate cross-built for aarch64-unknown-linux-gnu derives and
#            links; with a plain CXX naming the cross compiler the derive's build
#            fails saying that it is built for the host and how to name its compiler
#   layout   the C ABI's layout checks (core/ffi/velk_ffi_layout.c) compiled for
#            the MSVC and macOS targets, and src/abi.rs for the same Rust targets
# CI has no Microsoft compiler and no Mac: MSVC is checked by the C ABI's
# layout and by clang's stand-ins for cl's /W4 warnings (the zig
# x86_64-windows-gnu row), macOS by compiling and linking.
#
# What is slow to make is kept in VELK_PLATFORMS_CACHE (default
# ~/.cache/velk-platforms), outside the checkout: the GoogleTest builds, the
# wine prefix, zig and its cache, ccache's objects and the cargo target dirs.
#   scripts/platforms.sh [CHECK...]     (default: all six)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
root=$(repo_root)
cache=${VELK_PLATFORMS_CACHE:-$HOME/.cache/velk-platforms}
work=$root/target/platforms
all_checks=(compile libcxx mingw dll cross layout)
checks=("$@")
((${#checks[@]} > 0)) || checks=("${all_checks[@]}")
for check in "${checks[@]}"; do
    [[ " ${all_checks[*]} " == *" $check "* ]] || { echo "unknown check $check (${all_checks[*]})" >&2; exit 2; }
done
wants() { [[ " ${checks[*]} " == *" $1 "* ]]; }

clang_version=16
mingw=x86_64-w64-mingw32
# The Rust targets: the DLL's and the cross build's, then the layout check's.
dll_target=x86_64-pc-windows-gnu
cross_target=aarch64-unknown-linux-gnu
layout_targets=(x86_64-pc-windows-msvc i686-pc-windows-msvc aarch64-pc-windows-msvc
                x86_64-apple-darwin aarch64-apple-darwin)

# ---------------------------------------------------------------------------
# What the checks need

[[ -x $HOME/.cargo/bin/cargo ]] && export PATH="$HOME/.cargo/bin:$PATH"
start=$SECONDS
need cmake cmake
need ninja ninja-build
need g++ g++
need ccache ccache
need "clang++-$clang_version" "clang-$clang_version"
need "/usr/lib/llvm-$clang_version/include/c++/v1/version" "libc++-$clang_version-dev" "libc++abi-$clang_version-dev"
need "$mingw-g++-posix" g++-mingw-w64-x86-64-posix
need aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
need /usr/lib/wine/wine64 wine64
need /usr/src/googletest/CMakeLists.txt googletest
need python3 python3
python3 -m pip --version >/dev/null 2>&1 || need /usr/lib/python3/dist-packages/pip python3-pip

# zig's clang, from the ziglang package, into the cache rather than any
# Python environment (Debian's refuses packages from pip).
zig_dir=$cache/ziglang
if ! PYTHONPATH=$zig_dir python3 -m ziglang version >/dev/null 2>&1; then
    rm -rf "$zig_dir"
    python3 -m pip install --quiet --disable-pip-version-check --no-warn-script-location \
        --target "$zig_dir" ziglang 2>/dev/null ||
        python3 -m pip install --quiet --disable-pip-version-check --no-warn-script-location \
            --break-system-packages --target "$zig_dir" ziglang
fi
export ZIG_GLOBAL_CACHE_DIR=$cache/zig
mkdir -p "$cache/bin"
cat >"$cache/bin/zig-c++" <<SH
#!/bin/sh
PYTHONPATH=$zig_dir exec python3 -m ziglang c++ "\$@"
SH
chmod +x "$cache/bin/zig-c++"

if ! command -v rustup >/dev/null; then
    echo "platforms: the Rust targets come from rustup, which is not on PATH" >&2
    exit 1
fi
installed_targets=$(rustup target list --installed)
for target in "$dll_target" "$cross_target" "${layout_targets[@]}"; do
    grep -qx "$target" <<<"$installed_targets" || rustup target add "$target" >/dev/null
done
echo "::: tools ready in $((SECONDS - start)) s"

export CCACHE_DIR=$cache/ccache CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=2G
export WINEPREFIX=$cache/wine WINEDEBUG=-all WINEARCH=win64
# No Gecko or Mono installer dialogs when the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH
wine=/usr/lib/wine/wine64

rm -rf "$work/logs" "$work/results"
mkdir -p "$work/logs" "$cache"
: >"$work/results"

# record ROW CHECK STATUS: one cell of the table printed at the end.
record() { printf '%s\t%s\t%s\n' "$1" "$2" "$3" >>"$work/results"; }

# The lines of a log that name a file and a line (compiler diagnostics), or
# its end when there are none.
show_failure() {
    local log=$1
    local located
    located=$(grep -E '^[^ :]+:[0-9]+(:[0-9]+)?: (fatal )?(error|warning)' "$log" | awk '!seen[$0]++' || true)
    located+=$(symbolized_crashes "$log")
    if [[ -n $located ]]; then
        # Paths from the root: ccache rewrites them relative to the build directory.
        sed -E "s|$root/||; s|^(\.\./)+||; s/^/    /" <<<"$located"
    else
        tail -n 40 "$log" | sed 's/^/    /'
    fi
    echo "    (log: $log)"
}

# A program that crashed under wine leaves a backtrace of module offsets: the
# frames in the build's own programs, as function, file and line.
symbolized_crashes() {
    local log=$1 frame module offset program base
    { grep -oE 'in [A-Za-z0-9_.-]+ \(\+0x[0-9a-f]+\)' "$log" || true; } | awk '!seen[$0]++' | head -n 12 |
        while read -r _ module frame; do
            offset=${frame//[()+]/}
            program=$(find "$work" -name "$module.exe" -print -quit 2>/dev/null)
            [[ -n $program ]] || continue
            base=$($mingw-objdump -p "$program" | awk '/^ImageBase/ { print $2 }')
            printf '\n%s: crashed in %s' "$module" \
                "$($mingw-addr2line -f -C -p -e "$program" "$(printf '0x%x' $((0x$base + offset)))" | sed -E "s|[^ ]*/core/|core/|")"
        done
}

# ---------------------------------------------------------------------------
# compile: the table of compilers. A row is its name, the compiler with its
# target, the warnings it adds, and "link" for a row that links velk-expand.
# The zig x86_64-windows-gnu row stands in for cl at /W4: -Wshorten-64-to-32
# reports what cl's C4267 does (size_t to a 32-bit integer), and
# -Wimplicit-int-conversion is clang's nearest to C4244.
compile_rows=(
    "gcc|g++||"
    "clang|clang++-$clang_version||"
    "clang-libc++|clang++-$clang_version -stdlib=libc++||"
    "mingw-w64|$mingw-g++-posix||"
    "zig-aarch64-macos|$cache/bin/zig-c++ -target aarch64-macos||link"
    "zig-x86_64-macos|$cache/bin/zig-c++ -target x86_64-macos||link"
    "zig-x86_64-windows-gnu|$cache/bin/zig-c++ -target x86_64-windows-gnu|-Wshorten-64-to-32 -Wimplicit-int-conversion|"
)

# The units of a source list; with --derive, only those build.rs compiles
# (every group but the one marked `# tools only`).
units_of() {
    local list=$1 derive=${2:-}
    awk -v derive="$derive" '
        /^# *group:/ { tools_only = 0; next }
        /^# *tools only(:|$)/ { tools_only = 1; next }
        /^#/ || NF == 0 { next }
        !(derive && tools_only) { print $1 }' "$root/$list"
}

check_compile() {
    local build=$work/compile
    local ninja_file=$build/build.ninja
    local core_units derive_units tool_units
    core_units=$(units_of core/sources.txt; units_of core/token_tree/sources.txt)
    derive_units=$(units_of core/sources.txt --derive)
    tool_units=$(units_of tools/velk-expand/sources.txt; echo tools/velk-expand/main.cpp)
    mkdir -p "$build"
    {
        echo "root = $root"
        echo "flags = -std=c++20 -Wall -Wextra -pedantic-errors -Werror -I\$root/core -I\$root/tools/velk-expand"
        local row name rule compiler extra link unit objects outputs
        for row in "${compile_rows[@]}"; do
            IFS='|' read -r name compiler extra link <<<"$row"
            rule=${name//[^A-Za-z0-9_]/_}
            echo "rule cxx_$rule"
            echo "  command = $compiler \$flags $extra \$defines -MD -MF \$out.d -c \$in -o \$out"
            echo "  depfile = \$out.d"
            echo "  deps = gcc"
            echo "  description = $name \$in\$defines"
            objects=()
            for unit in $core_units $tool_units; do
                echo "build $name/all/$unit.o: cxx_$rule \$root/$unit"
                objects+=("$name/all/$unit.o")
            done
            outputs=("${objects[@]}")
            for unit in $derive_units; do
                echo "build $name/derive/$unit.o: cxx_$rule \$root/$unit"
                echo "  defines = -DVELK_DERIVE_ONLY"
                outputs+=("$name/derive/$unit.o")
            done
            if [[ $link == link ]]; then
                echo "rule link_$rule"
                echo "  command = $compiler -o \$out \$in"
                echo "  description = $name link velk-expand"
                echo "build $name/velk-expand: link_$rule ${objects[*]}"
                outputs+=("$name/velk-expand")
            fi
            echo "build $name: phony ${outputs[*]}"
        done
    } >"$ninja_file"
    local name
    for row in "${compile_rows[@]}"; do
        name=${row%%|*}
        if ninja -C "$build" -k 0 "$name" >"$work/logs/compile-$name.log" 2>&1; then
            record "$name" compile ok
        else
            record "$name" compile FAIL
        fi
    done
}

# ---------------------------------------------------------------------------
# GoogleTest from Debian's sources, built once per compiler into the cache.
#   gtest_prefix NAME CMAKE_ARGS...   prints the install prefix
gtest_prefix() {
    local name=$1
    shift
    local version
    version=$(dpkg-query -W -f '${Version}' googletest)
    local prefix=$cache/gtest/$name-$version
    if [[ ! -f $prefix/done ]]; then
        rm -rf "$prefix" "$cache/gtest/build-$name"
        cmake -S /usr/src/googletest -B "$cache/gtest/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -DCMAKE_INSTALL_PREFIX="$prefix" \
            -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" >&2
        ninja -C "$cache/gtest/build-$name" install >&2
        rm -rf "$cache/gtest/build-$name"
        touch "$prefix/done"
    fi
    echo "$prefix"
}

# ctest_build NAME CMAKE_ARGS...: configure, build and test the repository.
ctest_build() {
    local name=$1
    shift
    local build=$work/build-$name
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_BUILD_TESTS=ON \
        -DVELK_WERROR=ON -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
    ninja -C "$build"
    # A program that deadlocks under wine must not hold up the run for
    # ctest's default of 25 minutes.
    (cd "$build" && ctest --output-on-failure --timeout 300 -j "$(nproc)")
}

check_libcxx() {
    local flags="-stdlib=libc++"
    local prefix
    prefix=$(CXX=clang++-$clang_version gtest_prefix "libc++-clang$clang_version" -DCMAKE_CXX_FLAGS="$flags")
    # libc++'s own checks of its preconditions (bounds, iterators), as
    # libc++ 16 spells them.
    CXX=clang++-$clang_version ctest_build libc++ -DCMAKE_CXX_FLAGS="$flags -D_LIBCPP_ENABLE_ASSERTIONS=1" \
        -DGTest_DIR="$prefix/lib/cmake/GTest"
}

wine_ready() {
    [[ -f $WINEPREFIX/system.reg ]] || "$wine" wineboot --init >/dev/null 2>&1
}

check_mingw() {
    local toolchain=$root/scripts/toolchains/mingw-w64-x86_64.cmake
    local prefix
    prefix=$(gtest_prefix mingw-w64-posix --toolchain "$toolchain")
    wine_ready
    ctest_build mingw-w64 --toolchain "$toolchain" -DGTest_DIR="$prefix/lib/cmake/GTest"
}

check_dll() {
    local crate=$root/tests/windows-dll
    local target_dir=$cache/target/windows-dll
    CARGO_TARGET_X86_64_PC_WINDOWS_GNU_LINKER=$mingw-gcc-posix \
        CXX_x86_64_pc_windows_gnu=$mingw-g++-posix AR_x86_64_pc_windows_gnu=$mingw-ar \
        cargo build --locked --workspace --manifest-path "$crate/Cargo.toml" --target "$dll_target" \
        --target-dir "$target_dir"
    local built=$target_dir/$dll_target/debug
    local dll=$built/velk_derive_dll.dll
    local imports
    imports=$($mingw-objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p')
    echo "velk_derive_dll.dll imports:" $imports
    local runtime
    runtime=$(grep -iE '^(libstdc\+\+|libgcc|libwinpthread)' <<<"$imports" || true)
    if [[ -n $runtime ]]; then
        echo "the derive's DLL imports the MinGW runtime:" $runtime >&2
        return 1
    fi
    # Only the programs under test and the stand-in beside them: nothing of
    # MinGW is on wine's PATH or in the program's directory.
    local run=$work/dll-run
    rm -rf "$run"
    mkdir -p "$run"
    cp "$dll" "$built/velk-derive-dll-loader.exe" "$run/"
    "$mingw-gcc-posix" -std=c11 -Wall -Wextra -Werror -O2 -shared -static-libgcc \
        -o "$run/bcryptprimitives.dll" "$crate/bcryptprimitives_stub.c" -ladvapi32
    wine_ready
    (cd "$run" && "$wine" velk-derive-dll-loader.exe velk_derive_dll.dll)
}

check_cross() {
    local crate=$root/tests/user-crate
    local target_dir=$cache/target/cross
    local linker_variable=CARGO_TARGET_${cross_target^^}_LINKER
    linker_variable=${linker_variable//-/_}
    env "$linker_variable=aarch64-linux-gnu-gcc" CXX_${cross_target//-/_}=aarch64-linux-gnu-g++ \
        cargo build --locked --bins --manifest-path "$crate/Cargo.toml" --target "$cross_target" \
        --target-dir "$target_dir/named"
    local binary=$target_dir/named/$cross_target/debug/velk-user-crate
    if ! readelf -h "$binary" | grep -q 'Machine:.*AArch64'; then
        echo "$binary is not an aarch64 program" >&2
        return 1
    fi
    echo "derives and links for $cross_target: $binary"

    local log=$work/logs/cross-plain-cxx.stderr
    if env "$linker_variable=aarch64-linux-gnu-gcc" CXX=aarch64-linux-gnu-g++ \
        cargo build --locked --bins --manifest-path "$crate/Cargo.toml" --target "$cross_target" \
        --target-dir "$target_dir/plain-cxx" 2>"$log"; then
        echo "the build with CXX=aarch64-linux-gnu-g++ succeeded; the derive's build must refuse it" >&2
        return 1
    fi
    local expected
    for expected in "targets: aarch64-linux-gnu, but velk_derive is a procedural macro, built for this machine" \
        "name this machine's C++ compiler in HOST_CXX"; do
        if ! grep -qF "$expected" "$log"; then
            echo "the failed build does not say: $expected" >&2
            cat "$log" >&2
            return 1
        fi
    done
    echo "with CXX=aarch64-linux-gnu-g++ the derive's build says:"
    sed -n '/velk_derive cannot build its core/,/needed:/p' "$log" | sed 's/^ */  /'
}

check_layout() {
    local status=0 target clang_target
    for target in "${layout_targets[@]}"; do
        clang_target=${target/-apple-darwin/-apple-macos}
        if clang-$clang_version -x c -std=c11 --target="$clang_target" -ffreestanding -fsyntax-only \
            -Wall -Wextra -pedantic-errors -Werror "$root/core/ffi/velk_ffi_layout.c"; then
            echo "ok   C layout for $clang_target"
        else
            echo "FAIL C layout for $clang_target"
            status=1
        fi
        # The DLL's crate root is src/abi.rs with the one function it needs
        # from the derive's crate.
        if rustc --edition 2021 --crate-type lib --crate-name velk_abi_check --target "$target" \
            --emit=metadata -D warnings -o "$work/layout-$target.rmeta" "$root/tests/windows-dll/lib.rs"; then
            echo "ok   src/abi.rs for $target"
        else
            echo "FAIL src/abi.rs for $target"
            status=1
        fi
    done
    return $status
}

# ---------------------------------------------------------------------------
# The compile rows first (seconds), then the builds side by side.

if wants compile; then
    start=$SECONDS
    check_compile
    echo "::: compile took $((SECONDS - start)) s"
fi

# Made once before the checks that share it run side by side.
if wants mingw || wants dll; then
    wine_ready
fi

run_check() {
    local check=$1 row=$2 start=$SECONDS
    if "check_$check" >"$work/logs/$check.log" 2>&1 </dev/null; then
        record "$row" "$check" ok
    else
        record "$row" "$check" FAIL
    fi
    echo "::: $check took $((SECONDS - start)) s"
}
declare -A rows=([libcxx]=clang-libc++ [mingw]=mingw-w64 [dll]=mingw-w64 [cross]=aarch64-linux-gnu
                 [layout]="msvc+macos")
pids=()
for check in libcxx mingw dll cross layout; do
    if wants "$check"; then
        run_check "$check" "${rows[$check]}" &
        pids+=($!)
    fi
done
for pid in "${pids[@]}"; do wait "$pid"; done
[[ -d $WINEPREFIX ]] && WINEPREFIX=$WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true

# ---------------------------------------------------------------------------
# The table, then what failed.

failed=0
passed=0
table_rows=()
for row in "${compile_rows[@]}"; do table_rows+=("${row%%|*}"); done
table_rows+=(aarch64-linux-gnu "msvc+macos")
echo
printf '%-24s' platform
for check in "${all_checks[@]}"; do printf '%-9s' "$check"; done
echo
for row in "${table_rows[@]}"; do
    printf '%-24s' "$row"
    for check in "${all_checks[@]}"; do
        cell=$(awk -F'\t' -v r="$row" -v c="$check" '$1 == r && $2 == c { print $3 }' "$work/results")
        printf '%-9s' "${cell:--}"
    done
    echo
done
while IFS=$'\t' read -r row check status; do
    if [[ $status == ok ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo
        echo "$check ($row) failed:"
        if [[ $check == compile ]]; then
            show_failure "$work/logs/compile-$row.log"
        else
            show_failure "$work/logs/$check.log"
        fi
    fi
done <"$work/results"
echo
echo "platforms: $passed passed, $failed failed"
((failed == 0))
