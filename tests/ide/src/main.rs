//! `velk-ide-check --server SRV --derive LIB --rustc RUSTC --velk RLIB --deps DIR --work DIR`
//!
//! Expands every row of `rows::ROWS` with the derive library LIB in
//! rust-analyzer's proc-macro server SRV and with RUSTC (the toolchain that
//! built LIB and ships SRV), and compares them: an expansion token for token
//! and by where each of its spans points, a `compile_error!` by message and
//! line:column, a panic by its message. The protocol is the client's default
//! (JSON); with `RUST_ANALYZER_USE_POSTCARD` set, the postcard one. Prints a
//! line per row and exits 1 if any row failed.

use std::path::PathBuf;

mod ide;
mod rows;
mod rustc;
mod tokens;

use rows::{Outcome, Row, PRELUDE, ROWS};

struct Options {
    server: PathBuf,
    derive: PathBuf,
    rustc: rustc::Rustc,
}

fn options() -> Result<Options, String> {
    let mut values = std::collections::HashMap::new();
    let mut args = std::env::args().skip(1);
    while let Some(flag) = args.next() {
        let value = args.next().ok_or_else(|| format!("{} needs a value", flag))?;
        let path = std::path::absolute(&value).map_err(|e| format!("{}: {}", value, e))?;
        values.insert(flag, path);
    }
    let mut take = |flag: &str| values.remove(flag).ok_or_else(|| format!("missing {}", flag));
    Ok(Options {
        server: take("--server")?,
        derive: take("--derive")?,
        rustc: rustc::Rustc {
            rustc: take("--rustc")?,
            velk: take("--velk")?,
            deps: take("--deps")?,
            work: take("--work")?,
        },
    })
}

fn toolchain_version(rustc: &std::path::Path) -> Result<semver::Version, String> {
    let output = std::process::Command::new(rustc)
        .arg("--version")
        .output()
        .map_err(|e| format!("cannot run {}: {}", rustc.display(), e))?;
    let text = String::from_utf8_lossy(&output.stdout);
    let version = text.split_whitespace().nth(1).unwrap_or_default();
    semver::Version::parse(version).map_err(|e| format!("`{}` names no version: {}", text.trim(), e))
}

fn main() {
    let options = match options() {
        Ok(options) => options,
        Err(message) => {
            eprintln!("velk-ide-check: {}", message);
            std::process::exit(2);
        }
    };
    let started = toolchain_version(&options.rustc.rustc)
        .and_then(|version| ide::Server::start(&options.server, &options.derive, &version));
    let server = match started {
        Ok(server) => server,
        Err(message) => {
            eprintln!("velk-ide-check: {}", message);
            std::process::exit(1);
        }
    };
    let protocol = server.protocol();
    println!("server {} speaking {}", options.server.display(), protocol);
    let (mut passed, mut failed) = (0, 0);
    for row in ROWS {
        match check(row, &server, &options.rustc) {
            Ok(note) => {
                passed += 1;
                println!("ok   {}: {}", row.name, note);
            }
            Err(fault) => {
                failed += 1;
                println!("FAIL {}: {}", row.name, fault);
            }
        }
    }
    println!("{} passed, {} failed", passed, failed);
    // A server that fell back to another protocol, or to spans without
    // ranges, would pass without testing what the IDE sees.
    let wanted = if std::env::var_os("RUST_ANALYZER_USE_POSTCARD").is_some() {
        "BidirectionalPostcardPrototype"
    } else {
        "LegacyJson"
    };
    let as_the_ide_runs = protocol.starts_with(wanted) && protocol.contains("mode: RustAnalyzer");
    if !as_the_ide_runs {
        println!("the server does not speak {} with rust-analyzer's spans", wanted);
    }
    if failed > 0 || !as_the_ide_runs {
        std::process::exit(1);
    }
}

fn check(row: &Row, server: &ide::Server, rustc: &rustc::Rustc) -> Result<String, String> {
    let file = format!("{}{}", PRELUDE, row.source);
    let slug: String = row.name.chars().map(|c| if c.is_ascii_alphanumeric() { c } else { '_' }).collect();
    let compiled = rustc.compile(&slug, &file)?;
    let input = tokens::input(&file, PRELUDE.len())?;
    let expanded = server.expand(&input)?;
    let errors_of = |tree: &tt::TopSubtree| ide::compile_errors(tree, &input, &file);
    let spans_of = |tree: &tt::TopSubtree| -> Result<(), String> {
        let faults = ide::misplaced_spans(tree, &input);
        if faults.is_empty() {
            Ok(())
        } else {
            Err(format!("{} misplaced spans:\n    {}", faults.len(), faults.join("\n    ")))
        }
    };
    match row.outcome {
        Outcome::Expansion => {
            if !compiled.errors.is_empty() {
                return Err(format!("rustc reports {:?}", compiled.errors));
            }
            let tree = expanded.map_err(|panic| format!("the derive panicked in the IDE: {}", panic))?;
            let errors = errors_of(&tree);
            if !errors.is_empty() {
                return Err(format!("the IDE's expansion has errors {:?}", errors));
            }
            spans_of(&tree)?;
            // The IDE's tokens beside the same item, without the attributes
            // that only the derive reads, printed by the same printer.
            let item = row.source.replace("#[derive(Velkable)]", "").replace("#[velk(prove_covariance_manually)]", "");
            let ide_file = format!("{}{}\n{}\n", PRELUDE, item, tokens::print(&tree));
            let ide_compiled = rustc.compile(&format!("{}-ide", slug), &ide_file)?;
            if !ide_compiled.errors.is_empty() {
                return Err(format!("rustc rejects the IDE's expansion: {:?}", ide_compiled.errors));
            }
            let ours = impl_tokens(&ide_compiled.printed)?;
            let theirs = impl_tokens(&compiled.printed)?;
            if let Some(k) = (0..ours.len().max(theirs.len())).find(|&k| ours.get(k) != theirs.get(k)) {
                return Err(format!(
                    "token {} differs: IDE {:?}, rustc {:?}, after `{}`",
                    k,
                    ours.get(k),
                    theirs.get(k),
                    theirs[k.saturating_sub(8)..k.min(theirs.len())].join(" ")
                ));
            }
            Ok(format!("{} tokens alike, every span in place", theirs.len()))
        }
        Outcome::CompileError => {
            let tree = expanded.map_err(|panic| format!("the derive panicked in the IDE: {}", panic))?;
            spans_of(&tree)?;
            let errors = errors_of(&tree);
            if errors.is_empty() {
                return Err("no compile_error! in the IDE's expansion".into());
            }
            let mut reported = compiled.errors.iter();
            for (message, line, column) in &errors {
                if !reported.any(|d| d.message == *message && d.line == *line && d.column == *column) {
                    return Err(format!(
                        "the IDE's `{}` at {}:{} is not among rustc's errors, in order: {:?}",
                        message, line, column, compiled.errors
                    ));
                }
            }
            let listed: Vec<String> = errors.iter().map(|(m, l, c)| format!("`{}` at {}:{}", m, l, c)).collect();
            Ok(listed.join(", "))
        }
        Outcome::Panic => {
            let message = match expanded {
                Ok(_) => return Err("the derive expanded in the IDE instead of panicking".into()),
                Err(message) => message,
            };
            let expected = format!("message: {}", message);
            let panicked = compiled
                .errors
                .iter()
                .any(|d| d.message == "proc-macro derive panicked" && d.children.contains(&expected));
            if panicked {
                Ok(format!("panics with `{}`", message))
            } else {
                Err(format!("the IDE's panic `{}` is not rustc's: {:?}", message, compiled.errors))
            }
        }
        Outcome::LexError => {
            let first = compiled.errors.first().ok_or("rustc lexes the file without an error")?;
            let answer = match expanded {
                Ok(tree) => {
                    spans_of(&tree)?;
                    format!("the IDE's derive answers {:?}", errors_of(&tree))
                }
                Err(panic) if panic.contains("internal error") => {
                    return Err(format!("the derive fails inside in the IDE: {}", panic))
                }
                Err(panic) => format!("the IDE's derive panics with `{}`", panic),
            };
            Ok(format!("rustc stops at `{}` at {}:{}; {}", first.message, first.line, first.column, answer))
        }
    }
}

/// The printed file's tokens from the derive's impl on.
fn impl_tokens(printed: &str) -> Result<Vec<String>, String> {
    let tokens = tokens::token_texts(printed);
    let start = tokens
        .windows(2)
        .position(|pair| pair[0] == "unsafe" && pair[1] == "impl")
        .ok_or_else(|| format!("no `unsafe impl` in rustc's printed expansion:\n{}", printed))?;
    Ok(tokens[start..].to_vec())
}
