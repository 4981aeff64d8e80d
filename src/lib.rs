//! `#[derive(Velkable)]`: implements `velk::Velkable<'a>` for a struct, enum or
//! union, so that a zero-copy type taken at `'static` can be handed out with
//! its one lifetime shortened to `'a`.
//!
//! The derive is used through the trait crate, which re-exports it; the
//! emitted code names the trait as `velk::Velkable`, so the crate that derives
//! must be able to name `velk`. Depending on `velk` is enough; a 2015-edition
//! crate also declares `extern crate velk;` at its root, so that
//! `use velk::Velkable;` resolves there (see "When it does not compile").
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
//! # When it does not compile
//!
//! Each message as the compiler prints it, why, and what to write instead.
//! Errors of the declaration's own syntax are reported where they are, as
//! the compiler would report them.
//!
//! | The compiler says | Because | Write instead |
//! |---|---|---|
//! | "lifetime may not live long enough" … "the struct `Shared<'x>` is invariant over the parameter `'x`", at `#[derive(Velkable)]` | Without the marker the compiler itself must see that the type is covariant in its lifetime, and a field hides it: a `Cell<&'x str>`, a `fn(&'x str)` argument, or a type that reaches the lifetime through an associated type, like `Wrapper`. The `'a` of the message is the implementation's own, and the message names no field. | If every field is covariant after all (a `Wrapper`), add `#[velk(prove_covariance_manually)]`: each field is then converted through its own type's implementation. If one really is invariant (a `Cell`), the type cannot be `Velkable`. |
//! | The same error, on a type that carries a `velk` attribute | Only `#[velk(prove_covariance_manually)]` (square brackets work too) asks for the marked form; any other spelling, such as `#[velk(prove_covariance)]`, `#[velk(prove_covariance_manualy)]` or `#[velk(prove_covariance_manually = true)]`, is ignored without a word. | The exact spelling. `velk-expand` shows which form was chosen: in the marked form `transform_owned` rebuilds the value field by field, in the plain form it returns `self`. |
//! | "the trait bound `Local<'static>: Velkable<'a>` is not satisfied", on a field, with the marker | A field type that names the lifetime or a type parameter is converted through its own implementation, and this one has none. | Derive `Velkable` for the field's type, or implement it. |
//! | "the trait bound `<S as Storage>::Buf<'static>: Velkable<'a>` is not satisfied", on a field written `S::Buf<'x>`, with the marker | The marked form writes no where-bound for a field whose type is a shorthand associated-type path. | The path in full: `<S as Storage>::Buf<'x>`. |
//! | "lifetime may not live long enough" … "generic argument requires that `'a` must outlive `'static`", with the marker, for a field such as `(&'static str, &'x str)` | In the marked form's check, the `'static` of a field type that also names the lifetime is taken as `'a` too. | The `'static` part in a field of its own: `key: &'static str, value: &'x str`. |
//! | "lifetime may not live long enough" … "the struct `List<'x>` is invariant over the parameter `'x`", with the marker, for a field that names `Self` | The marked form moves a field that names `Self` unchanged, as if it held no lifetime, and that needs the covariance the compiler cannot see. | The type's own name: `Option<Box<List<'x>>>` instead of `Option<Box<Self>>`. |
//! | "overflow evaluating the requirement `Tree<'static, T>: Velkable<'_>`" (E0275), with the marker, for a generic type that holds itself, such as `enum Tree<'x, T> { Leaf(Wrapper<'x, T>), Node(Vec<Tree<'x, T>>) }` | The where-bound for `Vec<Tree<'static, T>>` asks for the very implementation it belongs to; a higher `recursion_limit`, which the compiler suggests, does not help. A type that holds itself without a type parameter derives. | An implementation by hand that converts the children with itself: `Tree::Node(children) => Tree::Node(children.into_iter().map(Tree::transform_owned).collect())` (`tests/workarounds.rs` has a whole one). |
//! | "proc-macro derive panicked" … "unexpected unsupported untagged union" | The marker is on a union: the field-by-field form takes the value apart with a `match`, and a union cannot be. | No marker: a union gets the plain form, and the compiler must see its fields as covariant. |
//! | "derive(Velkable) cannot have multiple lifetime parameters", at the `<` of the type's generics | The trait relates one lifetime to `'a`; a type with two has no single `Output`. | One lifetime for every borrow: `struct Two<'x> { first: &'x str, second: &'x str }`. |
//! | "`text` does not live long enough" … "argument requires that `text` is borrowed for `'static`", where a value whose type argument borrows is converted | The implementation is for the type taken at `'static`, type parameters included (`T: 'static`): a `Labelled<'_, &str>` holding a short borrow in `T` has none. | Borrows under the type's lifetime (`value: &'x T`, with `T = str`): build the value at `'static`, shorten it, then store the short-lived data. |
//! | "unresolved import `velk`" (E0432), in a 2015-edition crate | A 2015 `use` path starts at the crate root, where nothing declares `velk`. | `extern crate velk;` at the crate root; `use velk::Velkable;` then works in every module. |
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
//! as the user wrote them. ARCHITECTURE.md, beside the README, says more.

extern crate proc_macro;

mod abi;
mod input;
mod output;
mod text_spans;

// The README's examples, run as doc tests; the module exists only for them.
#[cfg(doctest)]
#[doc = include_str!("../README.md")]
mod readme {}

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
