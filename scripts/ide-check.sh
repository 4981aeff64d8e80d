#!/usr/bin/env bash
# Runs the derive in rust-analyzer's proc-macro server, the binary that the
# toolchain on PATH ships in $(rustc --print sysroot)/libexec, and checks
# every row of tests/ide/src/rows.rs against rustc: the same tokens, the same
# errors at the same place, the same panics, and every output span at the
# call site or at its own input text. Both of the server's protocols, JSON and
# postcard, are checked.
#
# The server loads only libraries built by its own rustc, so the derive is
# built here by the same toolchain. The client (tests/ide, a workspace of its
# own) builds rust-analyzer's client crate and its dependencies: their build
# is kept under ${XDG_CACHE_HOME:-$HOME/.cache}/velk-ide-check, outside the
# clone, so that a later run only links.
#   scripts/ide-check.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

rustc=$(command -v rustc)
server=$("$rustc" --print sysroot)/libexec/rust-analyzer-proc-macro-srv
if [[ ! -x $server ]]; then
    echo "$("$rustc" --version) ships no $server" >&2
    exit 1
fi
"$rustc" --version

# The same profile as cargo test's, so that a run after scripts/test.sh
# builds nothing of the derive again.
cargo build --quiet --locked -p velk_derive -p velk
derive=$root/target/debug/libvelk_derive.so
[[ -e $derive ]] || derive=$root/target/debug/libvelk_derive.dylib

cache=${XDG_CACHE_HOME:-$HOME/.cache}/velk-ide-check
cargo build --quiet --locked --manifest-path tests/ide/Cargo.toml --target-dir "$cache/target"

work=$root/target/ide-check
rm -rf "$work"
mkdir -p "$work"
check() {
    "$cache/target/debug/velk-ide-check" --server "$server" --derive "$derive" --rustc "$rustc" \
        --velk "$root/target/debug/libvelk.rlib" --deps "$root/target/debug/deps" --work "$work"
}
status=0
check || status=1
RUST_ANALYZER_USE_POSTCARD=1 check || status=1
exit $status
