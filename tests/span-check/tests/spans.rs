//! The bridge hands most of the derive's output to the compiler as text. Each
//! declaration below derives `SpanCheck`, which emits a test comparing that
//! output with the same output built one token at a time: every token's
//! kind, text, spacing and span, and every group's delimiter and spans, must
//! be the same. The declarations cover the three strategies and what the text
//! must reproduce: lifetimes, raw identifiers, literals of every form, doc
//! attributes, groups copied from the input, invisible groups from a macro,
//! spans located at the input, and an error.
#![allow(dead_code, unused_doc_comments)]

use std::borrow::Cow;
use velk_span_check::SpanCheck;
// Seen through `proc_macro`, the compiler divides the span of an operator
// such as `::` into one span a character when the span is exactly as long as
// the operator: a call site two letters long is such a span, for operators
// read from text and for joint puncts it has joined alike.
use velk_span_check::SpanCheck as SC;

/// Fails at the first line of the dumps that differs, with its neighbours.
fn assert_same_tokens(per_token: &str, from_text: &str) {
    let old: Vec<&str> = per_token.lines().collect();
    let new: Vec<&str> = from_text.lines().collect();
    assert!(!old.is_empty(), "the expansion is empty");
    if let Some(at) = (0..old.len().max(new.len())).find(|&k| old.get(k) != new.get(k)) {
        let context = at.saturating_sub(3)..at + 1;
        panic!(
            "token {} differs\n  one by one: {:?}\n  from text:  {:?}\nafter:\n{}",
            at,
            old.get(at),
            new.get(at),
            old[context.start..at.min(old.len())].join("\n")
        );
    }
}

#[derive(SpanCheck)]
pub struct Config {
    pub name: String,
    pub limits: Option<(u16, u16)>,
    pub index: std::collections::HashMap<String, Vec<u64>>,
}

#[derive(SpanCheck)]
pub enum Line<'text> {
    Blank,
    Words(Vec<&'text str>),
    Note { text: Cow<'text, str>, raw: &'text [u8] },
}

#[derive(SpanCheck)]
pub union Bits<'a> {
    int: u32,
    byte: &'a u8,
}

/// Parameters with attributes, bounds and a const default, fields of tuple
/// and function pointer types.
#[derive(SpanCheck)]
#[velk(prove_covariance_manually)]
pub struct Table<
    'data,
    #[doc = "the rows"] T: Clone + 'static,
    /// the width
    const N: usize = 3,
> {
    pub rows: Vec<&'data [T; N]>,
    pub title: (&'data str, fn(&str) -> bool),
    pub count: usize,
}

// Raw identifiers, and literals of every form in array lengths, which the
// implementation copies.
#[derive(SpanCheck)]
#[velk(prove_covariance_manually)]
pub enum r#Raw<'r, r#T> {
    r#Ref(&'r r#T),
    r#Lengths {
        r#type: [u8; 0x2],
        r#in: [u8; b'\x02' as usize + 1_0usize + 0o7 + 0b1],
        string: [u8; "ab\"c\n".len() + r#"x"y"#.len() + b"ab".len() + br#"ab"#.len()],
        chars: [u8; '\u{63}' as usize - 98 + 1.5e0f64 as usize],
    },
}

// A macro's fragments arrive as invisible groups.
macro_rules! from_macro {
    ($name:ident, $ty:ty, $len:expr) => {
        #[derive(SpanCheck)]
        #[velk(prove_covariance_manually)]
        pub struct $name<'a> {
            pub field: $ty,
            pub other: [u8; $len],
        }
    };
}
from_macro!(FromMacro, &'a str, 1 + 1);

#[derive(SC)]
#[velk(prove_covariance_manually)]
pub struct ShortCallSite<'a, T> {
    pub path: std::vec::Vec<&'a T>,
    pub shift: [u8; 1 << 2 >> 1],
}

// An error: `compile_error!` at the second lifetime, compared, not compiled.
#[derive(SpanCheck)]
pub struct Pair<'x, 'y> {
    left: &'x str,
    right: &'y str,
}
