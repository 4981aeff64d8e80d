//! What the compiler reports for declarations the derive refuses or whose
//! implementation cannot compile, checked against the .stderr file beside
//! each case in tests/ui/, and the table "When it does not compile" that
//! quotes those reports to users.
//!
//! trybuild compiles the cases as a workspace of its own, under
//! target/tests/trybuild, so the derive and its C++ core are built once more
//! for this test: cargo keys a path package's artifacts by its place relative
//! to the workspace root, so the outer workspace's build of the derive cannot
//! be reused there, even from a shared build directory.

use std::env;
use std::fs;
use std::path::Path;
use std::process::Command;

#[test]
fn ui() {
    let cases = trybuild::TestCases::new();
    cases.compile_fail("tests/ui/*.rs");
}

/// tests/edition-2015 is a 2015-edition crate of its own, with UI cases that
/// trybuild builds in that edition. Its tests run here, with the cargo that
/// runs this test, in a target directory of their own beside this one's
/// (TRYBUILD=overwrite reaches them as it reaches `ui`).
#[test]
fn edition_2015() {
    let root = Path::new(env!("CARGO_MANIFEST_DIR"));
    let tmp = Path::new(env!("CARGO_TARGET_TMPDIR"));
    let target = tmp.parent().expect("the target directory holds CARGO_TARGET_TMPDIR").join("edition-2015");
    let cargo = env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let output = Command::new(cargo)
        .args(["test", "--quiet", "--locked", "--manifest-path"])
        .arg(root.join("tests/edition-2015/Cargo.toml"))
        // trybuild finds its own build directory through the variable, not
        // through a --target-dir argument.
        .env("CARGO_TARGET_DIR", &target)
        .output()
        .expect("cargo runs");
    assert!(
        output.status.success(),
        "the 2015-edition crate's tests failed:\n{}\n{}",
        String::from_utf8_lossy(&output.stdout),
        String::from_utf8_lossy(&output.stderr)
    );
}

/// Every message the README's table quotes is in the .stderr of one UI case
/// (each quoted piece of a row in the same one), and the crate docs carry the
/// same table: a refreshed .stderr whose wording moved fails here until the
/// table says what the compiler now says.
#[test]
fn the_errors_table_quotes_the_ui_cases() {
    let root = Path::new(env!("CARGO_MANIFEST_DIR"));
    let readme = read(&root.join("README.md"));
    let crate_docs: String = read(&root.join("src/lib.rs"))
        .lines()
        .filter_map(|line| line.strip_prefix("//!"))
        .map(|line| format!("{}\n", line.strip_prefix(' ').unwrap_or(line)))
        .collect();
    let rows = table_rows(&readme, "## When it does not compile");
    let documented = table_rows(&crate_docs, "# When it does not compile");
    for (readme_row, docs_row) in rows.iter().zip(&documented) {
        assert_eq!(docs_row, readme_row, "the crate docs' table differs from the README's");
    }
    assert_eq!(documented.len(), rows.len(), "the crate docs' table has another number of rows than the README's");

    let mut reports = Vec::new();
    for dir in ["tests/ui", "tests/edition-2015/tests/ui"] {
        for entry in fs::read_dir(root.join(dir)).expect("the UI cases are readable") {
            let path = entry.expect("a directory entry").path();
            if path.extension().map_or(false, |e| e == "stderr") {
                reports.push((path.clone(), read(&path)));
            }
        }
    }
    let mut quoting = 0;
    for row in &rows {
        let said = row.trim_start_matches('|').split(" | ").next().unwrap_or_default();
        let quotes: Vec<&str> = said.split('"').skip(1).step_by(2).collect();
        if quotes.is_empty() {
            continue;
        }
        quoting += 1;
        assert!(
            reports.iter().any(|(_, report)| quotes.iter().all(|quote| report.contains(quote))),
            "no UI case reports all of {:?}",
            quotes
        );
    }
    assert!(quoting > 0, "no row of the table quotes a message");
}

fn read(path: &Path) -> String {
    fs::read_to_string(path).unwrap_or_else(|e| panic!("cannot read {}: {}", path.display(), e))
}

/// The body rows of the first table after `heading`.
fn table_rows(text: &str, heading: &str) -> Vec<String> {
    let section = match text.split_once(&format!("{}\n", heading)) {
        Some((_, section)) => section,
        None => panic!("no section {:?}", heading),
    };
    let table = section.lines().skip_while(|line| !line.starts_with('|')).take_while(|line| line.starts_with('|'));
    table.skip(2).map(str::to_string).collect()
}
