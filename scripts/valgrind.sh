#!/usr/bin/env bash
# Runs memcheck over every C++ unit test, the determinism driver over the
# fixtures, and one cargo end-to-end test binary (default: the `smoke` test;
# VELK_VALGRIND_CARGO_TEST=NAME picks another). Exits 1 on any memcheck error
# or definite leak, or when a program fails under it.
#   scripts/valgrind.sh [BUILD_DIR]     (default: build-valgrind)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
root=$(repo_root)
build=${1:-$root/build-valgrind}
cargo_test=${VELK_VALGRIND_CARGO_TEST:-smoke}

need_cpp_toolchain
need valgrind valgrind
[[ -x $HOME/.cargo/bin/cargo ]] && export PATH="$HOME/.cargo/bin:$PATH"

# No sanitizers here: memcheck and ASan do not mix.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_SANITIZE=OFF \
    -DVELK_BUILD_TESTS=ON -DVELK_WERROR=ON >/dev/null
ninja -C "$build"

logs=$build/valgrind-logs
rm -rf "$logs"
mkdir -p "$logs"
# VELK_VALGRIND_OPTIONS adds options, e.g. --track-origins=yes to find where
# an uninitialised value came from (it doubles the running time).
# shellcheck disable=SC2206 # options are split on purpose
memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full
          --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect
          --num-callers=30 ${VELK_VALGRIND_OPTIONS:-})

# One command per line: NAME, then the command.
commands=$logs/commands
: >"$commands"
while IFS= read -r exe; do
    printf '%s\t%s\n' "$(basename "$exe")" "$exe" >>"$commands"
done < <(find "$build" -maxdepth 3 -path "$build/CMakeFiles" -prune -o -type f -name '*_test' -perm -u+x -print | LC_ALL=C sort)
fixtures=("$root/tests/determinism/fixtures" "$root/example/src" "$root/tests/ui" "$root/tests/fixtures")
mapfile -t fixture_files < <(find "${fixtures[@]}" -name '*.rs' 2>/dev/null | LC_ALL=C sort)
printf '%s\t%s\n' velk_expand "$build/tests/determinism/velk_expand ${fixture_files[*]}" >>"$commands"

cd "$root"
cargo_exe=$(cargo test --locked --no-run --test "$cargo_test" --message-format=json 2>/dev/null |
    sed -n 's/.*"executable":"\([^"]*\)".*/\1/p' | tail -1)
if [[ -z $cargo_exe ]]; then
    echo "valgrind: cannot build the cargo test '$cargo_test'" >&2
    exit 1
fi
# libtest's threads are fine under memcheck, one at a time is only quicker.
printf '%s\t%s\n' "cargo-$cargo_test" "$cargo_exe --test-threads=1" >>"$commands"

# ffi_test replaces the global operator new and delete to make allocation
# fail on purpose: under memcheck its allocator is memcheck's, so the pairing
# check does not apply and allocation cannot be made to fail.
extra_options() {
    case $1 in
        ffi_test) echo "--show-mismatched-frees=no" ;;
    esac
}
# The megabyte-sized inputs of robustness_test take many minutes under
# memcheck; the sanitizer build runs them.
extra_arguments() {
    case $1 in
        ffi_test) echo "--gtest_filter=-FfiOutcome.WithNoMemoryLeftTheStaticOutputIsReturnedAndNeverFreed" ;;
        robustness_test) echo "--gtest_filter=-LongInputs.*" ;;
    esac
}

run_one() {
    local name=$1 command=$2
    # shellcheck disable=SC2086,SC2046 # the command lines are split on purpose
    if "${memcheck[@]}" $(extra_options "$name") --log-file="$logs/$name.log" \
        $command $(extra_arguments "$name") >"$logs/$name.out" 2>&1; then
        echo "valgrind $name: clean"
    else
        echo "valgrind $name: FAILED (exit $?), log: $logs/$name.log" >&2
        return 1
    fi
}

failed=0
pids=()
names=()
while IFS=$'\t' read -r name command; do
    run_one "$name" "$command" &
    pids+=($!)
    names+=("$name")
done <"$commands"
for k in "${!pids[@]}"; do
    if ! wait "${pids[$k]}"; then
        failed=1
        grep -E -A12 '== (Invalid|Conditional|Use of|Mismatched|Source and|Syscall|.*definitely lost)' \
            "$logs/${names[$k]}.log" | head -40 >&2 || true
        tail -5 "$logs/${names[$k]}.out" >&2 || true
    fi
done
exit $failed
