//! rustc's side: a file compiled against the derive, its expansion printed
//! by rustc's own pretty printer, and its errors as rustc reports them.
//!
//! The printer needs `-Zunpretty=expanded`; `RUSTC_BOOTSTRAP` lets the stable
//! toolchain that built the derive print it, so that one build serves both
//! rustc and the server. Both the derive's expansion and the IDE's tokens, as
//! text, go through the same printer: it expands the macros they call and
//! lays out the code, which a token-by-token comparison must see alike.

use std::path::{Path, PathBuf};
use std::process::Command;

pub struct Rustc {
    pub rustc: PathBuf,
    /// The `velk` rlib, which re-exports the derive.
    pub velk: PathBuf,
    /// Where the derive and velk's other dependencies are.
    pub deps: PathBuf,
    pub work: PathBuf,
}

/// An error as rustc reports it: its message, 1-based line and column, and
/// its help and notes.
#[derive(Debug, PartialEq)]
pub struct Diagnostic {
    pub message: String,
    pub line: usize,
    pub column: usize,
    pub children: Vec<String>,
}

pub struct Compiled {
    pub printed: String,
    pub errors: Vec<Diagnostic>,
}

impl Rustc {
    pub fn compile(&self, name: &str, source: &str) -> Result<Compiled, String> {
        let file = self.work.join(format!("{}.rs", name));
        std::fs::write(&file, source).map_err(|e| format!("cannot write {}: {}", file.display(), e))?;
        let output = Command::new(&self.rustc)
            .env("RUSTC_BOOTSTRAP", "1")
            .args(["--edition", "2021", "--crate-type", "lib", "--crate-name", "row"])
            .args(["-Zunpretty=expanded", "--error-format=json"])
            .arg("--extern")
            .arg(extern_arg("velk", &self.velk))
            .arg("-L")
            .arg(format!("dependency={}", self.deps.display()))
            .arg(&file)
            .output()
            .map_err(|e| format!("cannot run {}: {}", self.rustc.display(), e))?;
        let stderr = String::from_utf8_lossy(&output.stderr);
        Ok(Compiled { printed: String::from_utf8_lossy(&output.stdout).into_owned(), errors: errors(&stderr)? })
    }
}

fn extern_arg(name: &str, path: &Path) -> String {
    format!("{}={}", name, path.display())
}

fn errors(json_lines: &str) -> Result<Vec<Diagnostic>, String> {
    let mut out = Vec::new();
    for line in json_lines.lines().filter(|line| line.starts_with('{')) {
        let value: serde_json::Value =
            serde_json::from_str(line).map_err(|e| format!("rustc printed no JSON diagnostic: {}: {}", e, line))?;
        if value["$message_type"] != "diagnostic" || value["level"] != "error" {
            continue;
        }
        let message = value["message"].as_str().unwrap_or_default().to_string();
        let primary = value["spans"].as_array().and_then(|spans| spans.iter().find(|span| span["is_primary"] == true));
        let Some(primary) = primary else {
            // "aborting due to N previous errors" has no place.
            continue;
        };
        let children = value["children"]
            .as_array()
            .map(|children| children.iter().filter_map(|child| child["message"].as_str().map(String::from)).collect())
            .unwrap_or_default();
        out.push(Diagnostic {
            message,
            line: primary["line_start"].as_u64().unwrap_or(0) as usize,
            column: primary["column_start"].as_u64().unwrap_or(0) as usize,
            children,
        });
    }
    Ok(out)
}
