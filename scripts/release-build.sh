#!/usr/bin/env bash
# Builds the C++ side in Release, as a packager would.
#   scripts/release-build.sh                  everything, warnings as errors
#   scripts/release-build.sh --without-gtest  velk-expand alone, from a
#       configure that cannot find GoogleTest: it must build, and say that the
#       tests were skipped
# Build directories: build-release, build-release-without-gtest.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
root=$(repo_root)

need cmake cmake
need ninja ninja-build
need g++ g++

case ${1:-} in
    "")
        need /usr/include/gtest/gtest.h libgtest-dev
        build=$root/build-release
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DVELK_WERROR=ON -DVELK_BUILD_TESTS=ON >/dev/null
        ninja -C "$build"
        ;;
    --without-gtest)
        build=$root/build-release-without-gtest
        # Hidden rather than uninstalled: the machine may well have it.
        configure_log=$(cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DVELK_BUILD_TESTS=AUTO -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
        if ! grep -q "GoogleTest not found: tests skipped" <<<"$configure_log"; then
            echo "configure without GoogleTest did not say that the tests were skipped:" >&2
            echo "$configure_log" >&2
            exit 1
        fi
        ninja -C "$build" velk-expand
        "$build/tools/velk-expand/velk-expand" --no-rustfmt "$root/example/src/main.rs" >/dev/null
        echo "velk-expand builds and runs without GoogleTest"
        ;;
    *)
        echo "usage: scripts/release-build.sh [--without-gtest]" >&2
        exit 2
        ;;
esac
