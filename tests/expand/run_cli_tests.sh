#!/usr/bin/env bash
# End-to-end runs of the velk-expand binary on the fixtures in fixtures/,
# compared with the expected outputs in expected/.
#
#   run_cli_tests.sh [EMULATOR... --] PATH_TO_VELK_EXPAND
#   VELK_EXPAND_UPDATE=1 run_cli_tests.sh PATH_TO_VELK_EXPAND
#
# The second form rewrites expected/ from the binary's current output first:
# read every changed line against what the derive must generate before
# committing it. EMULATOR is the command that runs a binary built for another
# machine (CMake's CMAKE_CROSSCOMPILING_EMULATOR, wine for a Windows build).
set -uo pipefail

emulator=()
if [[ " $* " == *" -- "* ]]; then
    while [[ $1 != -- ]]; do
        emulator+=("$1")
        shift
    done
    shift
    # Found now: some checks run the tool with a PATH of their own.
    emulator[0]=$(command -v "${emulator[0]}")
fi
tool_path=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
tool=("${emulator[@]}" "$tool_path")
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"  # file names in the output read fixtures/NAME.rs
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fixtures=(lifetime_free single_lifetime manual_covariance compile_errors union_panic nested)
passed=0
failed=0
skipped=0

pass() { passed=$((passed + 1)); echo "ok   $1"; }
fail() {
    failed=$((failed + 1))
    echo "FAIL $1: $2"
}

# check NAME STATUS EXPECTED_STDOUT EXPECTED_STDERR -- COMMAND...
# Runs COMMAND (standard input from /dev/null unless it redirects), then
# compares its exit status, standard output with the file EXPECTED_STDOUT, and
# standard error with the file EXPECTED_STDERR; `-` for either stream means it
# must stay empty, a leading `~` means the rest is a pattern (grep -E) that
# some line must match.
check() {
    local name=$1 want_status=$2 want_out=$3 want_err=$4
    shift 5
    local out=$scratch/out err=$scratch/err status
    "$@" >"$out" 2>"$err" </dev/null
    status=$?
    # A Windows build writes its lines with CRLF.
    sed -i 's/\r$//' "$out" "$err"
    local problems=()
    [[ $status == "$want_status" ]] || problems+=("exit status $status, expected $want_status")
    compare_stream "standard output" "$out" "$want_out" || problems+=("standard output differs")
    compare_stream "standard error" "$err" "$want_err" || problems+=("standard error differs")
    if ((${#problems[@]} == 0)); then
        pass "$name"
    else
        fail "$name" "$(IFS=';'; echo "${problems[*]}")"
        echo "  command: $*"
    fi
}

compare_stream() {
    local what=$1 actual=$2 want=$3
    if [[ $want == - ]]; then
        [[ ! -s $actual ]] && return 0
        echo "  $what should be empty, holds:"
        sed 's/^/    /' "$actual" | head -20
        return 1
    fi
    if [[ $want == ~* ]]; then
        grep -Eq -- "${want#\~}" "$actual" && return 0
        echo "  no line of $what matches ${want#\~}; it holds:"
        sed 's/^/    /' "$actual" | head -20
        return 1
    fi
    diff -u "$want" "$actual" >"$scratch/diff" && return 0
    sed 's/^/    /' "$scratch/diff" | head -60
    return 1
}

# The run under test with a PATH of the caller's choice: rustfmt is found
# through it, nothing else is.
with_path() {
    local path=$1
    shift
    PATH=$path "$@"
}

from_stdin() {
    local input=$1
    shift
    "$@" <"$input"
}

update_expected() {
    for f in "${fixtures[@]}"; do
        "${tool[@]}" --emit tokens "fixtures/$f.rs" >"expected/$f.tokens"
        "${tool[@]}" --no-rustfmt "fixtures/$f.rs" >"expected/$f.rust"
    done
    "${tool[@]}" fixtures/unlexable.rs 2>"expected/unlexable.stderr" >/dev/null
    echo "rewrote expected/ from $tool_path"
}

[[ ${VELK_EXPAND_UPDATE:-} == 1 ]] && update_expected

# Every fixture, both forms of output. The built-in layout is asked for, so
# that the expected Rust does not depend on an installed rustfmt.
for f in "${fixtures[@]}"; do
    check "$f tokens" 0 "expected/$f.tokens" - -- "${tool[@]}" --emit tokens "fixtures/$f.rs"
    check "$f rust" 0 "expected/$f.rust" - -- "${tool[@]}" --no-rustfmt "fixtures/$f.rs"
done
check "--emit=tokens spelling" 0 expected/nested.tokens - -- \
    "${tool[@]}" --emit=tokens fixtures/nested.rs
check "--emit rust spelling" 0 expected/nested.rust - -- \
    "${tool[@]}" --no-rustfmt --emit rust fixtures/nested.rs

# Files that cannot be read or lexed: reported on standard error, the other
# files still expanded, exit status 1.
check "missing file beside a readable one" 1 expected/lifetime_free.tokens \
    '~^fixtures/missing\.rs: error: cannot read the file: No such file or directory$' -- \
    "${tool[@]}" --emit tokens fixtures/missing.rs fixtures/lifetime_free.rs
check "unlexable file beside a readable one" 1 expected/single_lifetime.rust \
    expected/unlexable.stderr -- \
    "${tool[@]}" --no-rustfmt fixtures/unlexable.rs fixtures/single_lifetime.rs
# Windows refuses to open a directory as a file with "Permission denied".
check "directory" 1 - '~^fixtures: error: cannot read the file: (Is a directory|Permission denied)$' -- \
    "${tool[@]}" fixtures
check "file named like an option after --" 1 - '~^-missing\.rs: error: cannot read the file' -- \
    "${tool[@]}" -- -missing.rs

# Standard input, alone and between files: places name <stdin>, and each
# file's places its own name.
check "standard input, tokens" 0 expected/nested.tokens - -- \
    from_stdin fixtures/nested.rs "${tool[@]}" --emit tokens -
sed 's|fixtures/nested\.rs|<stdin>|g' expected/nested.rust >"$scratch/stdin.rust"
check "standard input, rust" 0 "$scratch/stdin.rust" - -- \
    from_stdin fixtures/nested.rs "${tool[@]}" --no-rustfmt -
{
    cat expected/lifetime_free.rust
    echo
    sed 's|fixtures/union_panic\.rs|<stdin>|g' expected/union_panic.rust
    echo
    cat expected/compile_errors.rust
} >"$scratch/mixed.rust"
check "standard input between files" 0 "$scratch/mixed.rust" - -- \
    from_stdin fixtures/union_panic.rs "${tool[@]}" --no-rustfmt \
    fixtures/lifetime_free.rs - fixtures/compile_errors.rs
cat expected/lifetime_free.tokens expected/nested.tokens >"$scratch/two.tokens"
check "two files, tokens" 0 "$scratch/two.tokens" - -- \
    "${tool[@]}" --emit tokens fixtures/lifetime_free.rs fixtures/nested.rs

# Arguments.
usage='~^usage: velk-expand \[--emit rust\|tokens\]'
check "no arguments" 2 - "$usage" -- "${tool[@]}"
check "only options" 2 - "$usage" -- "${tool[@]}" --emit tokens
check "--emit without a value" 2 - "$usage" -- "${tool[@]}" --emit
check "unknown --emit value" 2 - "$usage" -- "${tool[@]}" --emit xml fixtures/nested.rs
check "unknown option" 2 - "$usage" -- "${tool[@]}" --bogus fixtures/nested.rs
check "--help" 0 "$usage" - -- "${tool[@]}" --help

# rustfmt: found on PATH, given the built-in layout on standard input, its
# output used as it is; when it fails or is missing, the built-in layout. The
# stand-ins are shell scripts, which a binary run by an emulator cannot start.
if ((${#emulator[@]} > 0)); then
    skipped=$((skipped + 1))
    echo "skip rustfmt stand-ins: the tool runs under ${emulator[*]}"
else
    fake=$scratch/fake-rustfmt
    mkdir -p "$fake/works" "$fake/fails" "$fake/none"
    cat >"$fake/works/rustfmt" <<SH
#!/bin/sh
[ "\$*" = "--edition 2021 --emit stdout" ] || { echo "unexpected arguments: \$*" >&2; exit 64; }
echo "// formatted"
exec $(command -v cat)
SH
    printf '#!/bin/sh\necho "error: refused" >&2\nexit 1\n' >"$fake/fails/rustfmt"
    chmod +x "$fake/works/rustfmt" "$fake/fails/rustfmt"
    awk '/^\/\/ .* at / { print; print "// formatted"; next } { print }' \
        expected/manual_covariance.rust >"$scratch/formatted.rust"
    check "rustfmt output used" 0 "$scratch/formatted.rust" - -- \
        with_path "$fake/works" "${tool[@]}" fixtures/manual_covariance.rs
    check "rustfmt failing" 0 expected/manual_covariance.rust - -- \
        with_path "$fake/fails" "${tool[@]}" fixtures/manual_covariance.rs
    check "rustfmt missing" 0 expected/manual_covariance.rust - -- \
        with_path "$fake/none" "${tool[@]}" fixtures/manual_covariance.rs
    check "--no-rustfmt with rustfmt on PATH" 0 expected/manual_covariance.rust - -- \
        with_path "$fake/works" "${tool[@]}" --no-rustfmt fixtures/manual_covariance.rs
    {
        cat expected/union_panic.rust
        echo
        cat expected/compile_errors.rust
    } >"$scratch/no-code.rust"
    check "compile errors and panics bypass rustfmt" 0 "$scratch/no-code.rust" - -- \
        with_path "$fake/works" "${tool[@]}" fixtures/union_panic.rs fixtures/compile_errors.rs
fi

# The real rustfmt, where installed, accepts every built-in layout as Rust
# (a layout it refused would silently leave the fallback in place).
if command -v rustfmt >/dev/null && rustfmt --version >/dev/null 2>&1; then
    for f in lifetime_free single_lifetime manual_covariance nested; do
        check "real rustfmt accepts the layout of $f" 0 '~.' - -- \
            from_stdin "expected/$f.rust" rustfmt --edition 2021 --emit stdout
    done
else
    skipped=$((skipped + 1))
    echo "skip real rustfmt: not installed"
fi

echo "$passed passed, $failed failed, $skipped skipped"
((failed == 0))
