#!/usr/bin/env bash
# Packs velk_derive the way it is published and builds the packed crate on its
# own, outside this repository. Fails when the package lacks a file the core
# needs (the packed build then fails) or carries repository-only files: tests,
# benches, fuzz corpora, the example, the support crates or build output.
#   scripts/package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
target=$root/target/package-check

# Uncommitted work is packed as it is, so that the check can run before a
# commit; CI runs it on a clean checkout.
files=$(cargo package --locked --allow-dirty --offline --list)
echo "$files" | sed 's/^/  packed: /'

status=0
unwanted=$(echo "$files" | grep -E '^(tests|benches|bench|fuzz|example|support|tools|scripts|target|build[^/.]*)/' || true)
if [[ -n $unwanted ]]; then
    echo "the package carries files that belong to the repository only:" >&2
    echo "$unwanted" | sed 's/^/  /' >&2
    status=1
fi
# Every tracked core file must be packed: a header the unity build includes
# is not named in core/sources.txt, so a missing one shows only here or in
# the packed build below.
missing=$(comm -23 <(git ls-files core | sort) <(echo "$files" | sort))
if [[ -n $missing ]]; then
    echo "the package lacks core files:" >&2
    echo "$missing" | sed 's/^/  /' >&2
    status=1
fi
[[ $status == 0 ]] || exit $status

# cargo unpacks the .crate and builds it with nothing of the repository around.
cargo package --locked --allow-dirty --offline --target-dir "$target"
echo "packed and built: $(ls "$target"/package/velk_derive-*.crate)"
