//! `#[derive(SpanCheck)]` expands a declaration with velk_derive's core twice
//! and builds the compiler's tokens for the output both ways: with the
//! bridge's own code from runs of call-site tokens as text, and from the same
//! output without runs, one token at a time (`per_token`, the construction
//! the bridge used before). It emits a test
//! that compares the two token by token: kind, text, spacing, delimiter, and
//! the compiler's description of every span.

extern crate proc_macro;

// The bridge itself, as velk_derive compiles it.
#[allow(dead_code)]
#[path = "../../../src/abi.rs"]
mod abi;
#[path = "../../../src/input.rs"]
mod input;
#[path = "../../../src/output.rs"]
mod output;

mod dump;
mod per_token;

use proc_macro::{Span, TokenStream, TokenTree};

/// From core/ffi/velk_ffi.h: the output without runs of text. The derive
/// itself never asks for it.
const VELK_TEXT_OFF: u32 = 1;

#[proc_macro_derive(SpanCheck, attributes(velk))]
pub fn span_check(input: TokenStream) -> TokenStream {
    let name = type_name(&input);
    let flat = input::FlatInput::flatten(input);
    let call_site = Span::call_site();
    let with_runs = expand(&flat, 0, &name);
    let without_runs = expand(&flat, VELK_TEXT_OFF, &name);
    let from_text = output::rebuild(&flat, &with_runs, call_site).unwrap_or_else(|e| internal_error(&e));
    let per_token = per_token::rebuild(&flat, &without_runs).unwrap_or_else(|e| internal_error(&e));
    let test = format!(
        "#[test] #[allow(non_snake_case)] fn spans_of_{}() {{ crate::assert_same_tokens({:?}, {:?}); }}",
        name,
        dump::dump(per_token),
        dump::dump(from_text)
    );
    test.parse().expect("the emitted test reads as Rust")
}

fn expand(flat: &input::FlatInput, flags: u32, name: &str) -> abi::Expansion {
    let expansion = abi::Expansion::run(&flat.tokens, flags);
    if expansion.status() != abi::VELK_OK {
        panic!("SpanCheck: the derive did not expand {}: {}", name, expansion.message());
    }
    expansion
}

fn internal_error(message: &str) -> ! {
    panic!("velk_derive internal error: {}", message)
}

/// The name after `struct`, `enum` or `union`, without `r#`.
fn type_name(input: &TokenStream) -> String {
    let mut after_keyword = false;
    for tree in input.clone() {
        if let TokenTree::Ident(ident) = tree {
            let text = ident.to_string();
            if after_keyword {
                return text.trim_start_matches("r#").to_string();
            }
            after_keyword = matches!(text.as_str(), "struct" | "enum" | "union");
        }
    }
    panic!("SpanCheck: no type name in the declaration")
}
