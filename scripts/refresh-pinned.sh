#!/usr/bin/env bash
# Rewrites every pinned output from what the code produces now, checks that
# every test that reads one passes as rewritten, and lists the files that
# changed:
#   tests/fixtures/derive/       the derive's golden dumps    (VELK_UPDATE_GOLDEN)
#   tests/fixtures/syntax/readings/, tests/fixtures/lexer/
#                                what the syntax layer and the lexer read
#   tests/expand/expected/       velk-expand's end-to-end runs (VELK_EXPAND_UPDATE)
#   tests/snapshots/             velk-expand on the example    (VELK_REFRESH_SNAPSHOTS)
#   tests/ui/, tests/edition-2015/tests/ui/
#                                the UI cases' .stderr         (TRYBUILD=overwrite)
# A pinned output records what the derive writes: a change to one is a change
# of its output. Read every changed line before committing it, and never
# refresh to make a failing test pass.
#   scripts/refresh-pinned.sh [BUILD_DIR]     (default: build-test, as scripts/test.sh)
set -euo pipefail
if [[ -n ${CI+set} ]]; then
    echo "refresh-pinned.sh does not run with CI set: CI checks the pinned outputs, it never rewrites them" >&2
    exit 1
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-test}
pinned=(tests/fixtures tests/expand/expected tests/snapshots tests/ui tests/edition-2015/tests/ui)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELK_BUILD_TESTS=ON -DVELK_WERROR=ON >/dev/null
ninja -C "$build"
# Every suite runs, each rewriting the files it pins (the C++ golden tests and
# the end-to-end runs of velk-expand); then every suite runs again to compare.
(cd "$build" && VELK_UPDATE_GOLDEN=1 VELK_EXPAND_UPDATE=1 ctest --output-on-failure -j "$(nproc)")
(cd "$build" && ctest --output-on-failure -j "$(nproc)")

cd "$root"
# The snapshots and the UI cases of both editions; trybuild checks what it
# wrote.
VELK_REFRESH_SNAPSHOTS=1 TRYBUILD=overwrite cargo test --locked --test snapshots --test ui
cargo test --locked --test snapshots

if [[ -z $(git status --porcelain -- "${pinned[@]}") ]]; then
    echo "every pinned output is as checked in"
else
    echo "pinned outputs rewritten; read every line before committing:"
    git status --short -- "${pinned[@]}"
fi
