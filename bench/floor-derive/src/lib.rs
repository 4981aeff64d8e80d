//! A derive that accepts `#[derive(Velkable)]` and `#[velk(...)]` and emits
//! nothing: what building any derive crate costs at the least.

extern crate proc_macro;

use proc_macro::TokenStream;

#[proc_macro_derive(Velkable, attributes(velk))]
pub fn velkable_derive(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}
