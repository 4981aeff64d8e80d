#!/usr/bin/env bash
# Builds the core, its unit tests and the determinism check with
# AddressSanitizer + UndefinedBehaviorSanitizer (leak checking included) and
# runs them all with ctest. Any report fails the run.
#   scripts/sanitize.sh [BUILD_DIR]     (default: build-sanitize)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
root=$(repo_root)
build=${1:-$root/build-sanitize}

need_cpp_toolchain
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_SANITIZE=ON \
    -DVELK_BUILD_TESTS=ON -DVELK_WERROR=ON >/dev/null
ninja -C "$build"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
ctest --output-on-failure -j "$(nproc)"
