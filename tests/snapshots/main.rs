//! What the derive emits for the example crate, as `velk-expand` shows it,
//! compared with the expansions checked in next to this file. A change to the
//! derive that changes its output fails here, with the first differing line,
//! until the files are refreshed on purpose:
//!
//!     VELK_REFRESH_SNAPSHOTS=1 cargo test --locked --test snapshots
//!
//! Review the refreshed files with `git diff tests/snapshots` before
//! committing them.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

/// The example's source, relative to the repository root as it is passed to
/// the tool: the expansions name their places by this path.
const EXAMPLE: &str = "example/src/main.rs";

struct Snapshot {
    file: &'static str,
    /// The tool's arguments before the example's path. The built-in layout is
    /// used rather than rustfmt, whose output depends on its version.
    args: &'static [&'static str],
}

const SNAPSHOTS: &[Snapshot] = &[
    Snapshot { file: "example.rs", args: &["--emit", "rust", "--no-rustfmt"] },
    Snapshot { file: "example.tokens", args: &["--emit", "tokens"] },
];

#[test]
fn the_example_expands_as_checked_in() {
    let root = Path::new(env!("CARGO_MANIFEST_DIR"));
    let tool = build_velk_expand(root);
    let refresh = env::var_os("VELK_REFRESH_SNAPSHOTS").is_some();
    let mut stale = Vec::new();
    for snapshot in SNAPSHOTS {
        let actual = expand(&tool, root, snapshot.args);
        let path = root.join("tests/snapshots").join(snapshot.file);
        if refresh {
            fs::write(&path, &actual).unwrap_or_else(|e| panic!("cannot write {}: {}", path.display(), e));
            continue;
        }
        let expected = fs::read_to_string(&path).unwrap_or_else(|e| panic!("cannot read {}: {}", path.display(), e));
        if let Some(difference) = first_difference(&expected, &actual) {
            stale.push(format!("{}: {}", snapshot.file, difference));
        }
    }
    assert!(
        stale.is_empty(),
        "the expansion changed:\n{}\nIf the change is intended: VELK_REFRESH_SNAPSHOTS=1 cargo test --locked --test snapshots",
        stale.join("\n")
    );
}

/// Builds the tool with the cargo running this test, in the same target
/// directory: `cargo test --workspace` has built it there already, with the
/// C++ core it compiles, so this is only a freshness check. (cargo releases
/// the directory's lock before it runs the tests.)
fn build_velk_expand(root: &Path) -> PathBuf {
    let tmp = Path::new(env!("CARGO_TARGET_TMPDIR"));
    let target = tmp.parent().expect("the target directory holds CARGO_TARGET_TMPDIR");
    let cargo = env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let status = Command::new(cargo)
        .args(["build", "--quiet", "--locked", "-p", "velk-expand", "--manifest-path"])
        .arg(root.join("Cargo.toml"))
        .arg("--target-dir")
        .arg(target)
        .env_remove("CARGO_TARGET_DIR")
        .status()
        .expect("cargo runs");
    assert!(status.success(), "velk-expand did not build");
    target.join("debug").join(format!("velk-expand{}", env::consts::EXE_SUFFIX))
}

fn expand(tool: &Path, root: &Path, args: &[&str]) -> String {
    let output = Command::new(tool).args(args).arg(EXAMPLE).current_dir(root).output().expect("velk-expand runs");
    assert!(
        output.status.success(),
        "velk-expand {:?} {} failed:\n{}",
        args,
        EXAMPLE,
        String::from_utf8_lossy(&output.stderr)
    );
    String::from_utf8(output.stdout).expect("velk-expand writes UTF-8")
}

/// The first line that differs, both versions of it, or `None` when the texts
/// are the same.
fn first_difference(expected: &str, actual: &str) -> Option<String> {
    if expected == actual {
        return None;
    }
    let mut expected_lines = expected.lines();
    let mut actual_lines = actual.lines();
    for number in 1.. {
        match (expected_lines.next(), actual_lines.next()) {
            (Some(e), Some(a)) if e == a => continue,
            (e, a) => {
                return Some(format!(
                    "line {}:\n  checked in: {}\n  now:        {}",
                    number,
                    e.unwrap_or("(end of file)"),
                    a.unwrap_or("(end of file)")
                ))
            }
        }
    }
    unreachable!("the texts differ, so some line does")
}
