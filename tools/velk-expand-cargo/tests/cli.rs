//! The cargo-built binary runs the same program as the CMake one: its output
//! on the fixtures is the checked-in expected output of tests/expand.

use std::io::Write;
use std::path::PathBuf;
use std::process::{Command, Output, Stdio};

fn expand_dir() -> PathBuf {
    PathBuf::from(env!("CARGO_MANIFEST_DIR")).join("../../tests/expand")
}

fn run(arguments: &[&str], stdin: &[u8]) -> Output {
    let mut child = Command::new(env!("CARGO_BIN_EXE_velk-expand"))
        .args(arguments)
        .current_dir(expand_dir())
        .stdin(Stdio::piped())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped())
        .spawn()
        .expect("velk-expand starts");
    child.stdin.take().expect("piped").write_all(stdin).expect("stdin takes the input");
    child.wait_with_output().expect("velk-expand ends")
}

fn expected(name: &str) -> String {
    let path = expand_dir().join("expected").join(name);
    std::fs::read_to_string(&path).unwrap_or_else(|e| panic!("cannot read {}: {}", path.display(), e))
}

#[test]
fn prints_the_expected_tokens_and_rust() {
    let cases: [(&[&str], &str); 2] = [
        (&["--emit", "tokens", "fixtures/manual_covariance.rs"], "manual_covariance.tokens"),
        (&["--no-rustfmt", "--emit", "rust", "fixtures/compile_errors.rs"], "compile_errors.rust"),
    ];
    for (arguments, expected_file) in cases {
        let output = run(arguments, b"");
        assert_eq!(output.status.code(), Some(0), "{:?}", arguments);
        assert_eq!(String::from_utf8_lossy(&output.stdout), expected(expected_file), "{:?}", arguments);
        assert!(output.stderr.is_empty(), "{:?}: {}", arguments, String::from_utf8_lossy(&output.stderr));
    }
}

#[test]
fn reads_standard_input_and_reports_unreadable_files() {
    let source = std::fs::read(expand_dir().join("fixtures/union_panic.rs")).expect("fixture");
    let output = run(&["--emit", "tokens", "fixtures/missing.rs", "-"], &source);
    assert_eq!(output.status.code(), Some(1));
    assert_eq!(String::from_utf8_lossy(&output.stdout), expected("union_panic.tokens"));
    assert!(String::from_utf8_lossy(&output.stderr).starts_with("fixtures/missing.rs: error: cannot read the file"));
}

#[test]
fn bad_arguments_exit_with_2_and_a_usage_line() {
    let output = run(&["--emit", "xml", "fixtures/nested.rs"], b"");
    assert_eq!(output.status.code(), Some(2));
    assert!(output.stdout.is_empty());
    assert!(String::from_utf8_lossy(&output.stderr).contains("usage: velk-expand [--emit rust|tokens]"));
}
