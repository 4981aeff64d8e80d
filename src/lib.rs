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

mod abi;
mod input;
mod output;
mod text_spans;

use abi::{Expansion, VELK_INTERNAL_ERROR, VELK_OK, VELK_PANIC, VELK_TEXT_OFF};
use proc_macro::{Span, TokenStream};

/// Derives `velk::Velkable<'a>`. `#[velk(prove_covariance_manually)]` on a type
/// with one lifetime parameter asks for the field-by-field proof of covariance.
#[proc_macro_derive(Velkable, attributes(velk))]
pub fn velkable_derive(input: TokenStream) -> TokenStream {
    let input = input::FlatInput::flatten(input);
    let flags = if text_spans::text_is_at_call_site() { 0 } else { VELK_TEXT_OFF };
    let expansion = Expansion::run(&input.tokens, flags);
    match expansion.status() {
        VELK_OK => match output::rebuild(&input, &expansion, Span::call_site()) {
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
