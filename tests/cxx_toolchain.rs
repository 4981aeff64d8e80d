//! A missing or too old C++ compiler fails the derive's build with one short
//! message naming the compiler that was tried and what is needed, not with
//! the compiler's errors from inside the core.
//!
//! Each case builds this package with `CXX` pointing at a stand-in compiler,
//! in a target directory of its own.

#![cfg(unix)]

use std::env;
use std::fs;
use std::os::unix::fs::PermissionsExt;
use std::path::{Path, PathBuf};
use std::process::Command;

/// Answers `--version` like GCC 9 and refuses `-std=c++20` the way it does.
const GCC_9: &str = r#"#!/bin/sh
for arg; do
    case $arg in
        --version) echo "g++ (GCC) 9.4.0"; exit 0 ;;
        -std=c++20) echo "g++: error: unrecognized command-line option '-std=c++20'; did you mean '-std=c++2a'?" >&2; exit 1 ;;
    esac
done
exit 1
"#;

/// The machine's own compiler, held to C++17: it takes every flag, but the
/// probe's C++20 does not compile.
const CXX17_ONLY: &str = r#"#!/bin/sh
for arg; do
    shift
    case $arg in -std=c++20) arg=-std=c++17 ;; esac
    set -- "$@" "$arg"
done
exec c++ "$@"
"#;

/// The machine's own compiler without its standard library's headers, as
/// clang-cl is without MSVC's.
const NO_LIBRARY: &str = r#"#!/bin/sh
exec c++ -nostdinc++ "$@"
"#;

/// A cross compiler for aarch64 named by CXX, as many cross setups name it:
/// cc picks it for the host too and passes it the host's -m64.
const AARCH64_GCC: &str = r#"#!/bin/sh
for arg; do
    case $arg in
        --version) echo "aarch64-linux-gnu-g++ (Debian 12.2.0-14) 12.2.0"; exit 0 ;;
        -dumpmachine) echo "aarch64-linux-gnu"; exit 0 ;;
        -m64) echo "aarch64-linux-gnu-g++: error: unrecognized command-line option '-m64'" >&2; exit 1 ;;
    esac
done
exit 1
"#;

struct Case {
    name: &'static str,
    /// The stand-in's script, or `None` for a compiler that does not exist.
    script: Option<&'static str>,
    /// Lines the message must hold, after the compiler's path.
    expected: &'static [&'static str],
}

const CASES: &[Case] = &[
    Case { name: "missing", script: None, expected: &["result:  no such program"] },
    Case {
        name: "gcc-9",
        script: Some(GCC_9),
        expected: &[
            "version: g++ (GCC) 9.4.0",
            "result:  rejected C++20: g++: error: unrecognized command-line option '-std=c++20'",
        ],
    },
    Case {
        name: "cxx17-only",
        script: Some(CXX17_ONLY),
        expected: &["result:  rejected C++20: ", "error: #error \"the compiler does not support C++20\""],
    },
    Case {
        name: "no-library",
        script: Some(NO_LIBRARY),
        expected: &["result:  the compiler runs, but finds no C++ standard library (no <version> header)"],
    },
    Case {
        name: "cross-aarch64",
        script: Some(AARCH64_GCC),
        expected: &[
            "result:  rejected C++20: aarch64-linux-gnu-g++: error: unrecognized command-line option '-m64'",
            "targets: aarch64-linux-gnu, but velk_derive is a procedural macro, built for this machine (",
            "host:    name this machine's C++ compiler in HOST_CXX (or CXX_",
        ],
    },
];

#[test]
fn a_compiler_without_cxx20_fails_with_one_message() {
    let scratch = PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("cxx_toolchain");
    fs::create_dir_all(&scratch).expect("scratch directory");
    for case in CASES {
        let compiler = scratch.join(case.name);
        match case.script {
            Some(script) => write_executable(&compiler, script),
            None => {
                let _ = fs::remove_file(&compiler);
            }
        }
        let stderr = build_with_compiler(&compiler, &scratch.join("target"));
        let message = build_script_stderr(&stderr)
            .unwrap_or_else(|| panic!("{}: the build did not fail in the build script:\n{}", case.name, stderr));

        let tried = format!("tried:   {} (from CXX)", compiler.display());
        for expected in std::iter::once(tried.as_str()).chain(case.expected.iter().copied()) {
            assert!(message.contains(expected), "{}: no {:?} in:\n{}", case.name, expected, message);
        }
        assert!(message.contains("needed:  a C++20 compiler"), "{}:\n{}", case.name, message);
        // The probe's message replaces the real build's: nothing of cc's
        // failure, nor of the core's sources, follows it.
        assert!(!message.contains("cc-rs") && !message.contains("velk_core_unity"), "{}:\n{}", case.name, message);
        assert!(message.lines().count() <= 10, "{}: a long message:\n{}", case.name, message);
    }
}

fn write_executable(path: &Path, script: &str) {
    fs::write(path, script).expect("stand-in compiler written");
    fs::set_permissions(path, fs::Permissions::from_mode(0o755)).expect("stand-in compiler made executable");
}

/// Builds this package with `compiler` as cc's C++ compiler; returns cargo's
/// standard error.
fn build_with_compiler(compiler: &Path, target_dir: &Path) -> String {
    let cargo = env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let mut command = Command::new(cargo);
    command
        .args(["build", "--quiet", "--offline", "--locked", "-p", "velk_derive", "--manifest-path"])
        .arg(Path::new(env!("CARGO_MANIFEST_DIR")).join("Cargo.toml"))
        .arg("--target-dir")
        .arg(target_dir)
        .env("CXX", compiler)
        .env_remove("CARGO_TARGET_DIR");
    // cc prefers the more specific names to CXX, and adds the flags and the
    // library the caller's environment names (CXXFLAGS=-stdlib=libc++), which
    // the stand-ins do not take.
    for (name, _) in env::vars_os() {
        let name = name.to_string_lossy().into_owned();
        let named_for_cc = ["CXX", "HOST_CXX", "TARGET_CXX"].iter().any(|prefix| name.starts_with(prefix));
        if named_for_cc && name != "CXX" {
            command.env_remove(name);
        }
    }
    let output = command.output().expect("cargo runs");
    assert!(!output.status.success(), "the build succeeded with {}", compiler.display());
    String::from_utf8_lossy(&output.stderr).into_owned()
}

/// What the build script wrote to its standard error, as cargo shows it
/// after a failed build script.
fn build_script_stderr(cargo_stderr: &str) -> Option<String> {
    let (_, after) = cargo_stderr.split_once("--- stderr\n")?;
    let lines: Vec<&str> = after.lines().map(str::trim_end).collect();
    Some(lines.join("\n").trim().to_string())
}
