#!/usr/bin/env bash
# Proves the oldest Rust the derive declares (package.rust-version): Debian's
# packaged rustc and cargo build the derive, then build and run
# tests/user-crate (every strategy, and the example) with it.
#
# tests/user-crate is a workspace of its own with a lockfile old cargo reads,
# pinning build dependencies that still build there. Those are copied from
# the current toolchain's download cache into a vendor directory, so the old
# cargo never touches the network nor the current toolchain's cache.
#   scripts/msrv.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"
need /usr/bin/cargo cargo rustc

old_cargo=/usr/bin/cargo
old_rustc=/usr/bin/rustc
crate=$root/tests/user-crate
work=$root/target/msrv
declared=$(sed -n 's/^rust-version = "\(.*\)"/\1/p' "$root/Cargo.toml")
"$old_rustc" --version
echo "declared rust-version: $declared"
case $("$old_rustc" --version) in
    "rustc $declared"*) ;;
    *) echo "warning: $old_rustc is not $declared; the check proves that version instead" >&2 ;;
esac

# The current cargo fills its cache from the lockfile when it has to; the old
# one reads only what is vendored.
rm -rf "$work/vendor"
mkdir -p "$work/home"
cargo vendor --quiet --locked --versioned-dirs --manifest-path "$crate/Cargo.toml" "$work/vendor" >/dev/null
cat >"$work/home/config.toml" <<TOML
[source.crates-io]
replace-with = "vendored"
[source.vendored]
directory = "$work/vendor"
[net]
offline = true
TOML

# Only CARGO_HOME and the toolchain change: every other setting of the caller
# (RUSTFLAGS, CXX) applies to the old toolchain too.
run_old() {
    CARGO_HOME=$work/home RUSTC=$old_rustc RUSTDOC=${old_rustc%rustc}rustdoc \
        "$old_cargo" "$@" --locked --manifest-path "$crate/Cargo.toml" --target-dir "$work/target"
}
run_old build --bins
"$work/target/debug/velk-user-crate"
"$work/target/debug/velk-example" >/dev/null
echo "Rust $declared builds the derive and runs a crate using all three strategies"
