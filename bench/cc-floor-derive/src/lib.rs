//! A derive that calls one small C++ function and emits nothing: what building
//! a derive crate with a C++ part costs at the least.

extern crate proc_macro;

use proc_macro::TokenStream;

extern "C" {
    fn velk_cc_floor_count(tokens: usize) -> usize;
}

#[proc_macro_derive(Velkable, attributes(velk))]
pub fn velkable_derive(input: TokenStream) -> TokenStream {
    let tokens = input.into_iter().count();
    // SAFETY: the C++ function takes and returns a plain integer, reads no
    // memory of ours and is `noexcept`.
    let counted = unsafe { velk_cc_floor_count(tokens) };
    debug_assert_eq!(counted, tokens);
    TokenStream::new()
}
