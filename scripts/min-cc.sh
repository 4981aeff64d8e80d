#!/usr/bin/env bash
# Proves the oldest `cc` the manifests declare: the derive and velk-expand
# build on the current toolchain with the lockfile set back to exactly that
# version. A user whose lockfile already holds an older-but-allowed cc must
# get a working build, not a build-script error.
#
# Runs in a copy of the tracked files, so the repository's lockfile stays as
# it is.
#   scripts/min-cc.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/target/min-cc

declared() { sed -n 's/^cc = "\([0-9.]*\)"$/\1/p' "$1"; }
minimum=$(declared "$root/Cargo.toml")
tool_minimum=$(declared "$root/tools/velk-expand-cargo/Cargo.toml")
if [[ -z $minimum || $minimum != "$tool_minimum" ]]; then
    echo "Cargo.toml (cc \"$minimum\") and tools/velk-expand-cargo (cc \"$tool_minimum\") must declare the same cc" >&2
    exit 1
fi
echo "declared minimum: cc $minimum"

rm -rf "$work/src"
mkdir -p "$work/src"
(cd "$root" && git ls-files -z | xargs -0 cp --parents -t "$work/src")
cd "$work/src"
cargo update --quiet -p cc --precise "$minimum"
cargo build --quiet -p velk_derive -p velk-expand --target-dir "$work/target"
grep -A1 '^name = "cc"$' Cargo.lock | sed -n 's/^version = /built with cc /p'
