#!/usr/bin/env bash
# Builds tests/user-crate, which derives Velkable in every strategy, with
# every rustc warning denied, then lints it with clippy::all denied when
# clippy is installed. The code the derive emits must pass both silently in a
# user's crate.
#   scripts/warnings.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
crate=$root/tests/user-crate
target=$root/target/warnings

# RUSTFLAGS reaches the derive and the trait crate too: path dependencies are
# linted like the crate itself, and they must be just as quiet.
RUSTFLAGS="${RUSTFLAGS:-} -D warnings" \
    cargo build --quiet --locked --bins --manifest-path "$crate/Cargo.toml" --target-dir "$target"
echo "rustc: no warnings"

if cargo clippy --version >/dev/null 2>&1; then
    # clippy lints the members of the user crate's workspace only: the user
    # crate, with the derive's expansions in it.
    cargo clippy --quiet --locked --bins --manifest-path "$crate/Cargo.toml" --target-dir "$target" \
        -- -D warnings -D clippy::all
    echo "clippy: no warnings under clippy::all"
else
    echo "clippy is not installed: lints not checked"
fi
