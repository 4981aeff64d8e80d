//! `#[derive(Velkable)]`: implements `velk::Velkable<'a>` for a struct, enum or
//! union, so that a zero-copy type taken at `'static` can be handed out with
//! its one lifetime shortened to `'a`.
//!
//! The derive is used through the trait crate, which re-exports it; the
//! emitted code names the trait as `velk::Velkable`, so the crate that derives
//! must be able to name `velk`. Depending on `velk` is enough in the 2018 and
//! later editions; a 2015-edition crate must also declare `extern crate velk;`
//! at its root before it can derive.
//!
//! # What it emits
//!
//! One `unsafe impl` per type, chosen from the type's lifetime parameters:
//!
//! | The type has | `Output` | How the lifetime is shortened |
//! |---|---|---|
//! | no lifetime parameter | `Self` | not at all: every operation hands its argument back |
//! | one lifetime parameter | the type at `'a` | the compiler's own variance check proves it: `transform` and `transform_owned` return their argument, `make` and `transform_mut` reinterpret |
//! | one, and `#[velk(prove_covariance_manually)]` | the type at `'a` | field by field, through each field type's own `Velkable` implementation |
//!
//! The implementation is for the type taken at `'static`; type parameters must
//! be `'static` too.
//!
//! ```
//! use std::borrow::Cow;
//! use velk::Velkable;
//!
//! // No lifetime: the type is its own `Output`.
//! #[derive(Velkable, Debug, PartialEq)]
//! struct Point {
//!     x: i32,
//!     y: i32,
//! }
//!
//! // One lifetime: `Output` is `Line<'a>`.
//! #[derive(Velkable)]
//! enum Line<'text> {
//!     Blank,
//!     Words(Vec<&'text str>),
//!     Note { text: Cow<'text, str> },
//! }
//!
//! assert_eq!(Point { x: 1, y: 2 }.transform_owned(), Point { x: 1, y: 2 });
//!
//! let stored: Line<'static> = Line::Words(vec!["stored", "forever"]);
//! let local = String::from("local");
//! // In its `Output` form the value accepts data that lives shorter.
//! let mut line: Line<'_> = stored.transform_owned();
//! if let Line::Words(words) = &mut line {
//!     words.push(&local);
//!     assert_eq!(words.len(), 3);
//! }
//! ```
//!
//! # `#[velk(prove_covariance_manually)]`
//!
//! The plain one-lifetime form relies on the compiler seeing that the type is
//! covariant in its lifetime. It cannot see that through a field whose type is
//! generic over something that carries the lifetime, or through a type whose
//! variance it does not know; the plain form then fails to compile with
//! "lifetime may not live long enough". The marker asks for the field-by-field
//! form instead. It proves covariance for each field separately:
//!
//! - a field whose type names a type parameter or a lifetime other than
//!   `'static` is converted by that field type's own `transform_owned`, and the
//!   impl requires that field type at `'static` to implement `Velkable<'a>`
//!   with `Output` = the field type at `'a`;
//! - every other field (`u8`, `&'static str`) is moved unchanged;
//! - `transform` has the compiler check the same conversions, in a branch that
//!   never runs, and then reinterprets the reference.
//!
//! So the proof is only as good as the fields' implementations: it holds when
//! every field type's own `Velkable` implementation is sound.
//!
//! ```
//! use velk::{Velkable, Wrapper};
//!
//! // The compiler cannot tell that `Wrapper<'data, T>` is covariant in
//! // `'data`; its `Velkable` implementation says so.
//! #[derive(Velkable)]
//! #[velk(prove_covariance_manually)]
//! struct Table<'data, T> {
//!     title: &'data str,
//!     rows: Wrapper<'data, T>,
//!     width: u8,
//! }
//!
//! static ROWS: [u32; 2] = [1, 2];
//! let table = Table { title: "t", rows: Wrapper::Borrowed(&ROWS), width: 2 };
//! let short: Table<'_, u32> = table.transform_owned();
//! assert_eq!(short.rows.as_slice(), [1, 2]);
//! ```
//!
//! Unions cannot carry the marker: their fields cannot be taken apart by a
//! `match`.
//!
//! # What is carried from the declaration
//!
//! The impl is for the type taken at `'static`, so it carries the
//! declaration's bounds taken at `'static`:
//!
//! - Type parameters, with their attributes and bounds; defaults are dropped,
//!   as an impl's parameters cannot have them. A bound that names the type's
//!   lifetime names `'static` instead (`T: 'x` becomes `T: 'static`).
//! - Const parameters, in the impl's parameters and in both the implementing
//!   type and `Output`.
//! - The where clause, predicate by predicate, with the type's lifetime
//!   likewise taken at `'static`; lifetimes that a predicate's own `for<...>`
//!   binder declares stay as written, and so do the tokens of macro calls.
//! - Not the lifetime parameter's name or its bounds in the parameter list:
//!   the impl writes `'static` and `'a` in its place.
//!
//! ```
//! use velk::Velkable;
//!
//! #[derive(Velkable)]
//! struct Ring<T: Copy, const N: usize> {
//!     slots: [T; N],
//! }
//!
//! #[derive(Velkable)]
//! struct Sorted<'x, T: 'x>
//! where
//!     T: Ord,
//! {
//!     items: &'x [T],
//! }
//!
//! let ring = Ring { slots: [1u8, 2, 3] };
//! assert_eq!(ring.transform_owned().slots, [1, 2, 3]);
//! let sorted: Sorted<'static, u8> = Sorted { items: &[1, 2] };
//! assert_eq!(sorted.transform_owned().items, [1, 2]);
//! ```
//!
//! A limit: a bound that names the lifetime inside a trait's or a type's
//! arguments (`R: Reader<'x>`, `&'x T: Copy`) is carried as `R: Reader<'static>`.
//! That makes the implementing type well formed, but not always `Output`,
//! the type at `'a`; the compiler then reports the bound that `Output` is
//! missing. Writing the bound once at `'static` and once at `'a` does not
//! help: the compiler rejects the pair as ambiguous. Outlives bounds
//! (`T: 'x`) are served in full, since `T: 'static` implies `T: 'a`.
//!
//! # Errors
//!
//! - "derive(Velkable) cannot have multiple lifetime parameters", at the `<`
//!   that opens the type's generics: the trait relates one lifetime to `'a`;
//!   a type with two has no single `Output`.
//! - "lifetime may not live long enough ... returning this value requires
//!   that `'a` must outlive `'static`", at the derive: the type is not
//!   covariant in its lifetime as far as the compiler can see (a `Cell<&'x T>`,
//!   a `fn(&'x T)` argument, or a generic container). If it is covariant
//!   after all, use `#[velk(prove_covariance_manually)]`; if it is not, it
//!   cannot be `Velkable`.
//! - "the trait bound `Field<'static>: Velkable<'a>` is not satisfied", on a
//!   field, with the marker: a field type has no `Velkable` implementation of
//!   its own; derive one for it, or implement it.
//! - "proc-macro derive panicked ... unexpected unsupported untagged union":
//!   the marker is on a union.
//! - Errors of the declaration's syntax are reported where they are, as the
//!   compiler would report them.
//!
//! ```compile_fail
//! use velk::Velkable;
//!
//! #[derive(Velkable)]
//! struct Pair<'x, 'y> {
//!     left: &'x str,
//!     right: &'y str,
//! }
//! ```
//!
//! ```compile_fail
//! use std::cell::Cell;
//! use velk::Velkable;
//!
//! // `Cell` makes `'x` invariant: shortening it would be unsound.
//! #[derive(Velkable)]
//! struct Shared<'x> {
//!     slot: Cell<&'x str>,
//! }
//! ```
//!
//! # Building
//!
//! The derive's logic is a C++20 core, compiled by the build script with the
//! C++ compiler that the `cc` crate finds (`CXX` chooses another). Without a
//! C++20 compiler the build stops with one message naming the compiler it
//! tried; the README says what to install on Linux, macOS and Windows.
//!
//! # Inside
//!
//! The derive's logic is a C++ core (see core/), reached through the flat C ABI
//! of core/ffi/velk_ffi.h. The Rust code is only the bridge: it flattens the
//! compiler's token stream into that ABI's token array and rebuilds the
//! compiler's tokens from the array that comes back.
//!
//! Spans cannot cross the ABI, so the bridge keeps them in a table and sends
//! their indices instead. Input identifiers, punctuation and literals are kept
//! too: a token that the core copied from the input is handed back as the
//! compiler's original, so that raw identifiers and literal forms stay exactly
//! as the user wrote them.

extern crate proc_macro;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::os::raw::c_char;

/// Derives `velk::Velkable<'a>`. `#[velk(prove_covariance_manually)]` on a type
/// with one lifetime parameter asks for the field-by-field proof of covariance.
#[proc_macro_derive(Velkable, attributes(velk))]
pub fn velkable_derive(input: TokenStream) -> TokenStream {
    let input = FlatInput::flatten(input);
    let expansion = Expansion::run(&input.tokens);
    match expansion.status() {
        VELK_OK => match input.rebuild(&expansion) {
            Ok(output) => output,
            Err(fault) => internal_error(&fault),
        },
        VELK_PANIC => {
            let message = expansion.message();
            drop(expansion);
            panic!("{}", message);
        }
        VELK_INTERNAL_ERROR => {
            let message = expansion.message();
            drop(expansion);
            internal_error(&message);
        }
        status => internal_error(&format!("unknown status {} from the core", status)),
    }
}

fn internal_error(message: &str) -> ! {
    panic!("velk_derive internal error: {}", message)
}

// The C ABI, mirrored from core/ffi/velk_ffi.h.

const VELK_IDENT: u8 = 0;
const VELK_PUNCT: u8 = 1;
const VELK_LITERAL: u8 = 2;
const VELK_GROUP: u8 = 3;
const VELK_GROUP_END: u8 = 4;

const VELK_ALONE: u8 = 0;
const VELK_JOINT: u8 = 1;

const VELK_PARENTHESIS: u8 = 0;
const VELK_BRACE: u8 = 1;
const VELK_BRACKET: u8 = 2;
const VELK_NONE: u8 = 3;

const VELK_SPAN_CALL_SITE: u8 = 0;
const VELK_SPAN_INPUT: u8 = 1;
const VELK_SPAN_LOCATED_AT: u8 = 2;

const VELK_NO_ORIGIN: u32 = 0xFFFF_FFFF;

const VELK_OK: i32 = 0;
const VELK_PANIC: i32 = 1;
const VELK_INTERNAL_ERROR: i32 = 2;

#[repr(C)]
#[derive(Clone, Copy)]
struct VelkToken {
    kind: u8,
    spacing: u8,
    delimiter: u8,
    span_kind: u8,
    span: u32,
    origin: u32,
    text_len: u32,
    text: *const c_char,
}

#[repr(C)]
struct VelkOutput {
    status: i32,
    tokens: *const VelkToken,
    token_count: usize,
    message: *const c_char,
    message_len: usize,
}

extern "C" {
    fn velk_derive_expand(tokens: *const VelkToken, count: usize) -> *mut VelkOutput;
    fn velk_output_free(output: *mut VelkOutput);
}

impl VelkToken {
    fn new(kind: u8, span: u32) -> VelkToken {
        VelkToken {
            kind,
            spacing: VELK_ALONE,
            delimiter: VELK_PARENTHESIS,
            span_kind: VELK_SPAN_INPUT,
            span,
            origin: VELK_NO_ORIGIN,
            text_len: 0,
            text: std::ptr::null(),
        }
    }
}

/// The input as the ABI wants it, with the tables that the output's span
/// handles and origins index.
struct FlatInput {
    tokens: Vec<VelkToken>,
    /// Every token's text, one after the other; `tokens` point into it.
    arena: String,
    /// Where each token's text starts in `arena` (groups have none).
    text_starts: Vec<usize>,
    /// One entry per ident, punct, literal and group: a token's `span` indexes it.
    spans: Vec<Span>,
    /// The input's leaf tokens in order, with their text: `origin` indexes it.
    leaves: Vec<(TokenTree, std::ops::Range<usize>)>,
}

impl FlatInput {
    /// Walks the input with an explicit stack, so that deeply nested groups
    /// cannot overflow the compiler thread's stack.
    fn flatten(input: TokenStream) -> FlatInput {
        let mut flat = FlatInput {
            tokens: Vec::new(),
            arena: String::new(),
            text_starts: Vec::new(),
            spans: Vec::new(),
            leaves: Vec::new(),
        };
        let mut open = vec![input.into_iter()];
        while let Some(trees) = open.last_mut() {
            match trees.next() {
                Some(TokenTree::Group(group)) => {
                    flat.push_group(&group);
                    open.push(group.stream().into_iter());
                }
                Some(leaf) => flat.push_leaf(leaf),
                None => {
                    open.pop();
                    if !open.is_empty() {
                        flat.push_token(VelkToken::new(VELK_GROUP_END, 0));
                    }
                }
            }
        }
        flat.point_into_arena();
        flat
    }

    fn push_group(&mut self, group: &Group) {
        let mut token = VelkToken::new(VELK_GROUP, self.push_span(group.span()));
        token.delimiter = match group.delimiter() {
            Delimiter::Parenthesis => VELK_PARENTHESIS,
            Delimiter::Brace => VELK_BRACE,
            Delimiter::Bracket => VELK_BRACKET,
            Delimiter::None => VELK_NONE,
        };
        self.push_token(token);
    }

    fn push_leaf(&mut self, leaf: TokenTree) {
        let mut token = VelkToken::new(VELK_IDENT, self.push_span(leaf.span()));
        let text = match &leaf {
            TokenTree::Ident(ident) => ident.to_string(),
            TokenTree::Punct(punct) => {
                token.kind = VELK_PUNCT;
                token.spacing = match punct.spacing() {
                    Spacing::Alone => VELK_ALONE,
                    Spacing::Joint => VELK_JOINT,
                };
                punct.as_char().to_string()
            }
            TokenTree::Literal(literal) => {
                token.kind = VELK_LITERAL;
                literal.to_string()
            }
            TokenTree::Group(_) => unreachable!("groups are flattened by push_group"),
        };
        let start = self.arena.len();
        self.arena.push_str(&text);
        token.text_len = u32::try_from(text.len())
            .unwrap_or_else(|_| internal_error("an input token's text exceeds 4 GiB"));
        self.text_starts.push(start);
        self.tokens.push(token);
        self.leaves.push((leaf, start..self.arena.len()));
    }

    fn push_token(&mut self, token: VelkToken) {
        self.text_starts.push(0);
        self.tokens.push(token);
    }

    fn push_span(&mut self, span: Span) -> u32 {
        let handle = u32::try_from(self.spans.len())
            .unwrap_or_else(|_| internal_error("the input has more than 2^32 tokens"));
        self.spans.push(span);
        handle
    }

    /// Text pointers are set only once the arena has stopped growing.
    fn point_into_arena(&mut self) {
        let base = self.arena.as_ptr();
        for (token, &start) in self.tokens.iter_mut().zip(&self.text_starts) {
            if token.text_len != 0 {
                token.text = base.wrapping_add(start).cast::<c_char>();
            }
        }
    }

    /// The compiler's tokens for the core's output, built with an explicit
    /// stack of open groups.
    fn rebuild(&self, expansion: &Expansion) -> Result<TokenStream, String> {
        let mut root: Vec<TokenTree> = Vec::new();
        let mut open: Vec<OpenGroup> = Vec::new();
        for (index, token) in expansion.tokens().iter().enumerate() {
            let tree = match token.kind {
                VELK_GROUP => {
                    open.push(OpenGroup {
                        delimiter: delimiter(token.delimiter)?,
                        span: self.span(token)?,
                        trees: Vec::new(),
                    });
                    continue;
                }
                VELK_GROUP_END => match open.pop() {
                    Some(group) => TokenTree::Group(group.close()),
                    None => return Err(format!("output token {} closes a group that is not open", index)),
                },
                VELK_IDENT | VELK_PUNCT | VELK_LITERAL => {
                    let text = expansion.text(token)?;
                    self.leaf(token, text).map_err(|e| format!("output token {}: {}", index, e))?
                }
                kind => return Err(format!("output token {} has unknown kind {}", index, kind)),
            };
            match open.last_mut() {
                Some(group) => group.trees.push(tree),
                None => root.push(tree),
            }
        }
        if !open.is_empty() {
            return Err(format!("the output leaves {} groups open", open.len()));
        }
        Ok(root.into_iter().collect())
    }

    fn leaf(&self, token: &VelkToken, text: &str) -> Result<TokenTree, String> {
        let span = self.span(token)?;
        if let Some(original) = self.original(token, text) {
            let mut tree = original.clone();
            tree.set_span(span);
            return Ok(tree);
        }
        match token.kind {
            VELK_IDENT => new_ident(text, span).map(TokenTree::Ident),
            VELK_PUNCT => new_punct(text, token.spacing, span).map(TokenTree::Punct),
            _ => new_literal(text, span).map(TokenTree::Literal),
        }
    }

    /// The input token that `token` is a copy of, if its origin names one of
    /// the same kind and text (and, for punctuation, the same spacing).
    fn original(&self, token: &VelkToken, text: &str) -> Option<&TokenTree> {
        let (leaf, range) = self.leaves.get(usize::try_from(token.origin).ok()?)?;
        let same_kind = match leaf {
            TokenTree::Ident(_) => token.kind == VELK_IDENT,
            TokenTree::Punct(punct) => {
                let spacing = if token.spacing == VELK_JOINT { Spacing::Joint } else { Spacing::Alone };
                token.kind == VELK_PUNCT && punct.spacing() == spacing
            }
            TokenTree::Literal(_) => token.kind == VELK_LITERAL,
            TokenTree::Group(_) => false,
        };
        if same_kind && self.arena[range.clone()] == *text {
            Some(leaf)
        } else {
            None
        }
    }

    fn span(&self, token: &VelkToken) -> Result<Span, String> {
        match token.span_kind {
            VELK_SPAN_CALL_SITE => Ok(Span::call_site()),
            VELK_SPAN_INPUT => self.input_span(token.span),
            VELK_SPAN_LOCATED_AT => Ok(Span::call_site().located_at(self.input_span(token.span)?)),
            kind => Err(format!("unknown span kind {}", kind)),
        }
    }

    fn input_span(&self, handle: u32) -> Result<Span, String> {
        usize::try_from(handle)
            .ok()
            .and_then(|index| self.spans.get(index))
            .copied()
            .ok_or_else(|| format!("span handle {} is not in the table of {} spans", handle, self.spans.len()))
    }
}

struct OpenGroup {
    delimiter: Delimiter,
    span: Span,
    trees: Vec<TokenTree>,
}

impl OpenGroup {
    fn close(self) -> Group {
        let mut group = Group::new(self.delimiter, self.trees.into_iter().collect());
        group.set_span(self.span);
        group
    }
}

fn delimiter(code: u8) -> Result<Delimiter, String> {
    match code {
        VELK_PARENTHESIS => Ok(Delimiter::Parenthesis),
        VELK_BRACE => Ok(Delimiter::Brace),
        VELK_BRACKET => Ok(Delimiter::Bracket),
        VELK_NONE => Ok(Delimiter::None),
        code => Err(format!("unknown delimiter {}", code)),
    }
}

/// `Ident::new` panics on text that is no identifier; checking first turns a
/// fault of the core into an internal error that says so.
fn new_ident(text: &str, span: Span) -> Result<Ident, String> {
    match text.strip_prefix("r#") {
        Some(name) if is_identifier(name) && !matches!(name, "_" | "crate" | "self" | "Self" | "super") => {
            Ok(Ident::new_raw(name, span))
        }
        None if is_identifier(text) => Ok(Ident::new(text, span)),
        _ => Err(format!("`{}` is not an identifier", text)),
    }
}

fn is_identifier(text: &str) -> bool {
    let mut chars = text.chars();
    match chars.next() {
        Some(first) if first == '_' || first.is_alphabetic() => chars.all(|c| c == '_' || c.is_alphanumeric()),
        _ => false,
    }
}

fn new_punct(text: &str, spacing: u8, span: Span) -> Result<Punct, String> {
    const PUNCTUATION: &str = "=<>!~+-*/%^&|@.,;:#$?'";
    let spacing = match spacing {
        VELK_ALONE => Spacing::Alone,
        VELK_JOINT => Spacing::Joint,
        code => return Err(format!("unknown spacing {}", code)),
    };
    let mut chars = text.chars();
    match (chars.next(), chars.next()) {
        (Some(ch), None) if PUNCTUATION.contains(ch) => {
            let mut punct = Punct::new(ch, spacing);
            punct.set_span(span);
            Ok(punct)
        }
        _ => Err(format!("`{}` is not a punctuation character", text)),
    }
}

fn new_literal(text: &str, span: Span) -> Result<Literal, String> {
    let mut literal: Literal = text.parse().map_err(|_| format!("`{}` is not a literal", text))?;
    literal.set_span(span);
    Ok(literal)
}

/// One result of the core, freed when dropped (also while a panic unwinds).
struct Expansion {
    output: *mut VelkOutput,
}

impl Expansion {
    fn run(tokens: &[VelkToken]) -> Expansion {
        // SAFETY: `tokens` is a live slice of `tokens.len()` entries whose text
        // pointers point into the arena of the FlatInput that owns them, which
        // outlives this call. The core copies what it keeps and never writes
        // through the pointers.
        let output = unsafe { velk_derive_expand(tokens.as_ptr(), tokens.len()) };
        if output.is_null() {
            internal_error("the core returned no output");
        }
        Expansion { output }
    }

    fn header(&self) -> &VelkOutput {
        // SAFETY: `output` is non-null (checked in `run`) and stays valid and
        // unchanged until `velk_output_free` in `drop`.
        unsafe { &*self.output }
    }

    fn status(&self) -> i32 {
        self.header().status
    }

    fn tokens(&self) -> &[VelkToken] {
        let header = self.header();
        if header.token_count == 0 || header.tokens.is_null() {
            return &[];
        }
        // SAFETY: the core documents `tokens` as an array of `token_count`
        // entries owned by the output, alive until it is freed.
        unsafe { std::slice::from_raw_parts(header.tokens, header.token_count) }
    }

    fn message(&self) -> String {
        let header = self.header();
        // SAFETY: `message` points to `message_len` bytes owned by the output.
        let bytes = unsafe { bytes(header.message, header.message_len) };
        String::from_utf8_lossy(bytes).into_owned()
    }

    fn text(&self, token: &VelkToken) -> Result<&str, String> {
        if token.text_len != 0 && token.text.is_null() {
            return Err("a token's text is missing".to_string());
        }
        // SAFETY: `text` points to `text_len` bytes of the output's arena,
        // alive until the output is freed; a null text has length 0.
        let bytes = unsafe { bytes(token.text, token.text_len as usize) };
        std::str::from_utf8(bytes).map_err(|_| "a token's text is not UTF-8".to_string())
    }
}

impl Drop for Expansion {
    fn drop(&mut self) {
        // SAFETY: `output` came from `velk_derive_expand` and is freed once,
        // here; nothing borrowed from it outlives `self`.
        unsafe { velk_output_free(self.output) }
    }
}

/// # Safety
/// Unless `len` is 0 or `data` is null, `data` must point to `len` readable
/// bytes that stay alive and unchanged for the returned lifetime.
unsafe fn bytes<'a>(data: *const c_char, len: usize) -> &'a [u8] {
    if len == 0 || data.is_null() {
        return &[];
    }
    // The caller guarantees `len` readable bytes at `data`.
    std::slice::from_raw_parts(data.cast::<u8>(), len)
}
