//! The declarations expanded in both rustc and rust-analyzer's server, each
//! with the outcome it must have. Each source is a file after the one line of
//! `PRELUDE`, so that rustc's line:column and the IDE's ranges count in the
//! same text.

pub const PRELUDE: &str = "use std::borrow::Cow; use velk::{Velkable, Wrapper};\n";

pub enum Outcome {
    /// An impl, the same tokens in both, every span at the call site or at
    /// the token's own input text.
    Expansion,
    /// `compile_error!` from the derive, with the same message at the same
    /// line:column in both.
    CompileError,
    /// The derive panics, with the same message in both.
    Panic,
    /// rustc stops at its lexer before any derive runs. The IDE hands the
    /// derive the tokens it recovered instead, which may expand, fail or
    /// panic, but never as an internal error or by taking the server down.
    LexError,
}

pub struct Row {
    pub name: &'static str,
    pub outcome: Outcome,
    pub source: &'static str,
}

pub const ROWS: &[Row] = &[
    Row {
        name: "lifetime-free struct",
        outcome: Outcome::Expansion,
        source: "#[derive(Velkable)]
pub struct Point {
    pub x: i32,
    y: (u16, [u8; 4]),
}
",
    },
    Row {
        name: "one lifetime, tuple struct",
        outcome: Outcome::Expansion,
        source: "#[derive(Velkable)]
struct Words<'text>(Vec<&'text str>, &'text [u8]);
",
    },
    Row {
        name: "manual covariance",
        outcome: Outcome::Expansion,
        source: "#[derive(Velkable)]
#[velk(prove_covariance_manually)]
struct Table<'data, T: Clone, const N: usize> {
    title: &'data str,
    rows: Wrapper<'data, T>,
    widths: [u8; N],
}
",
    },
    Row {
        name: "enum",
        outcome: Outcome::Expansion,
        source: "#[derive(Velkable)]
pub enum Line<'text> {
    Blank,
    Words(Vec<&'text str>),
    Note { text: Cow<'text, str>, raw: &'text [u8] },
}
",
    },
    Row {
        name: "where clause with for<'b>",
        outcome: Outcome::Expansion,
        source: "#[derive(Velkable)]
struct Sorted<'x, T: 'x, F>
where
    T: Ord,
    F: for<'b> Fn(&'b T) -> bool + 'static,
{
    items: &'x [T],
    keep: F,
}
",
    },
    Row {
        name: "union",
        outcome: Outcome::Expansion,
        source: "#[derive(Velkable)]
union Bits<'a> {
    int: u32,
    byte: &'a u8,
}
",
    },
    Row {
        name: "raw identifiers and literal forms",
        outcome: Outcome::Expansion,
        source: "#[derive(Velkable)]
#[velk(prove_covariance_manually)]
enum r#Enum<'data, r#T> {
    r#Ref(&'data r#T),
    r#Named { r#type: &'data str, r#in: [u8; 0x2 + b'\\x02' as usize + 1_0usize] },
}
",
    },
    Row {
        name: "two lifetimes",
        outcome: Outcome::CompileError,
        source: "#[derive(Velkable)]
struct Pair<'x, 'y> {
    left: &'x str,
    right: &'y str,
}
",
    },
    Row {
        name: "marker on a union",
        outcome: Outcome::Panic,
        source: "#[derive(Velkable)]
#[velk(prove_covariance_manually)]
union Raw<'a> {
    int: u32,
    byte: &'a u8,
}
",
    },
    Row {
        name: "parse error",
        outcome: Outcome::CompileError,
        source: "#[derive(Velkable)]
struct Broken {
    a: u8
    b: u8,
}
",
    },
    Row {
        name: "unlexable input",
        outcome: Outcome::LexError,
        source: "#[derive(Velkable)]
pub struct Broken {
    text: &'static str = \"never closed,
}
",
    },
];
