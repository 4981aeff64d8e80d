#!/usr/bin/env bash
# Runs every test: the C++ core's GoogleTest suites through CTest, then the
# Rust workspace's tests (bridge, trait crate, integration and UI tests), then
# the example as a user would run it.
#   scripts/test.sh [BUILD_DIR]     (default: build-test)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-test}

# The suite is asked for: without GoogleTest the configure fails instead of
# leaving the C++ tests out.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELK_BUILD_TESTS=ON -DVELK_WERROR=ON >/dev/null
ninja -C "$build"
(cd "$build" && ctest --output-on-failure -j "$(nproc)")

cd "$root"
cargo test --workspace --locked
cargo run --quiet --locked -p velk-example >/dev/null
