// The three ways of writing the implementation of `velk::Velkable<'a>`, and
// the pieces the single-lifetime and manual-covariance forms share.
#pragma once

#include <cstddef>

#include "derive/structure.hpp"
#include "quote/quote.hpp"
#include "token/array.hpp"
#include "token/plain_array.hpp"
#include "token/token.hpp"

namespace velk {

// What the analysis prepares for every emitter: the emitters only
// interpolate these. The pieces of the declaration are printed from its
// tokens where they go, so the declaration must outlive the inputs.
struct ImplInputs {
    // The declaration the pieces print from.
    const syntax::Syntax* input = nullptr;
    Ident name;  // the declared type's identifier, with its declaration span
    // The type and const parameters in declaration order, defaults removed.
    PlainArray<PrintedPiece> type_params;
    // Their identifiers, same order.
    Array<Ident> type_param_names;
    // The identifiers of the type parameters alone (no const parameters):
    // each is bounded by `'static`.
    Array<Ident> type_names;
    // The declaration's where clause, its declared lifetime taken at `'static`.
    PlainArray<PrintedPiece> where_predicates;
    // `transform_mut`'s closure type parameter: `F`, unless the declaration
    // already names a parameter `F`.
    Ident closure_param;
    // How many lifetime parameters the declaration has: which form the impl takes.
    std::size_t lifetime_params = 0;
    // The apostrophes of the lifetimes that the pieces write as `'static`,
    // each piece's a range.
    PlainArray<syntax::TokenIndex> static_lifetimes;

    // `pieces` (type_params or where_predicates) as a template interpolates
    // them.
    [[nodiscard]] PrintedPieces printed(const PlainArray<PrintedPiece>& pieces) const {
        return PrintedPieces{input, &pieces, &static_lifetimes, "static"};
    }
};

// The size of what the impl's head carries from the declaration: the
// parameters and predicates it prints. Each emitter reserves its output once
// from such sizes of the input, with factors that bound what it writes for
// any declaration, room to spare; past them the arrays grow, which costs a
// copy and the memory of the array left behind, never correctness.
struct CarriedSize {
    std::size_t param_tokens = 0;
    std::size_t predicate_tokens = 0;
    std::size_t text = 0;
};
[[nodiscard]] CarriedSize carried_size(const ImplInputs& inputs);

// `tmpl` appended to `out` with the values every form interpolates from the
// inputs: #type_params, #name, #type_param_names, #type_names,
// #where_predicates and #F; a template names those it writes.
void quote_impl_inputs(syntax::TokenBuffer& out, const Template& tmpl, const ImplInputs& inputs);

// No lifetime parameter: the type is its own `Output`.
[[nodiscard]] syntax::TokenBuffer emit_lifetime_free(const ImplInputs& inputs);
// One lifetime parameter; the compiler's variance check proves covariance.
[[nodiscard]] syntax::TokenBuffer emit_single_lifetime(const ImplInputs& inputs);
// One lifetime parameter and the manual-covariance marker: field by field,
// from the structure description of `input`; throws DerivePanic for a union,
// which has none. The tree of `input` is released once the field types are
// read: the impl is written from the tokens alone, and the tree would
// otherwise be held beside the impl's array, the largest the derive makes.
[[nodiscard]] syntax::TokenBuffer emit_manual(const ImplInputs& inputs, syntax::Syntax& input);

}  // namespace velk

// The pieces both single-lifetime forms write, as literals: the one-template
// impl (emit_single_lifetime) is joined from them when the core is compiled,
// and the manual form writes them one by one where they go.
#define VELK_IMPL_HEAD                                                          \
    "unsafe impl<'a, #(#type_params),*> velk::Velkable<'a> for #name<'static, " \
    "#(#type_param_names),*>"
#define VELK_OUTPUT_TYPE "type Output = #name<'a, #(#type_param_names),*>;"
#define VELK_MAKE_AND_TRANSFORM_MUT                                                      \
    "#[inline] "                                                                         \
    "unsafe fn make(this: Self::Output) -> Self { "                                      \
    "    use ::core::{mem, ptr}; "                                                       \
    "    debug_assert!(mem::size_of::<Self::Output>() == mem::size_of::<Self>()); "      \
    "    let ptr: *const Self = (&this as *const Self::Output).cast(); "                 \
    "    #[allow(forgetting_copy_types, clippy::forget_copy, clippy::forget_non_drop)] " \
    "    mem::forget(this); "                                                            \
    "    ptr::read(ptr) "                                                                \
    "} "                                                                                 \
    "#[inline] "                                                                         \
    "fn transform_mut<#F>(&'a mut self, f: #F) "                                         \
    "where #F: 'static + for<'b> FnOnce(&'b mut Self::Output) { "                        \
    "    unsafe { "                                                                      \
    "        f(::core::mem::transmute::<&'a mut Self, &'a mut Self::Output>(self)) "     \
    "    } "                                                                             \
    "} "

namespace velk {

// A predicate composed as tokens, read back by the syntax layer and printed.
// A failure is a fault of the derive itself and ends it with DerivePanic
// carrying the parse message. The composed tokens are handed over and the
// predicate appended to `out`.
void parse_composed_predicate_into(syntax::TokenBuffer tokens, syntax::TokenBuffer& out);

}  // namespace velk
