#!/usr/bin/env bash
# Expands the fixture set twice, in two processes (the second scrambled: other
# order, other heap layout, other environment), and compares the outputs byte
# for byte.
#   check.sh [EMULATOR... --] VELK_EXPAND FILE_OR_DIR...
# EMULATOR runs a driver built for another machine (CMake's
# CMAKE_CROSSCOMPILING_EMULATOR, wine for a Windows build).
set -euo pipefail

driver=()
if [[ " $* " == *" -- "* ]]; then
    while [[ $1 != -- ]]; do
        driver+=("$1")
        shift
    done
    shift
fi
driver+=("$1")
shift
files=()
for arg in "$@"; do
    if [[ -d $arg ]]; then
        while IFS= read -r f; do files+=("$f"); done < <(find "$arg" -name '*.rs' | LC_ALL=C sort)
    elif [[ -f $arg ]]; then
        files+=("$arg")
    fi
done
if ((${#files[@]} == 0)); then
    echo "determinism: no fixture files" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${driver[@]}" "${files[@]}" >"$work/plain"
env VELK_DETERMINISM_PADDING="$(head -c 3000 /dev/zero | tr '\0' x)" \
    "${driver[@]}" --scramble "${files[@]}" >"$work/scrambled"

declarations=$(grep -c '^== ' "$work/plain" || true)
if ((declarations == 0)); then
    echo "determinism: the fixtures hold no declaration" >&2
    exit 1
fi
if ! cmp -s "$work/plain" "$work/scrambled"; then
    echo "determinism: two expansions of the same declarations differ:" >&2
    diff "$work/plain" "$work/scrambled" | head -40 >&2
    exit 1
fi
echo "determinism: $declarations declarations from ${#files[@]} files expand byte for byte alike"
