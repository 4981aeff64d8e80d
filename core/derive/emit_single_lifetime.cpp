#include "derive/emit.hpp"
#include "quote/quote.hpp"

namespace velk {

namespace single_lifetime {

// The pieces both single-lifetime forms write, as literals: the one-template
// impl below is joined from them when the core is compiled, and the manual
// form writes them one by one.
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

void impl_head_into(syntax::TokenBuffer& out, const ImplInputs& inputs) {
    quote_into(out, VELK_IMPL_HEAD,
               {{"type_params", inputs.type_params},
                {"name", inputs.name},
                {"type_param_names", inputs.type_param_names}});
}

namespace {

constexpr Str kOutputType = VELK_OUTPUT_TYPE;
constexpr Str kMakeAndTransformMut = VELK_MAKE_AND_TRANSFORM_MUT;

}  // namespace

void output_type_into(syntax::TokenBuffer& out, const ImplInputs& inputs) {
    quote_into(out, kOutputType,
               {{"name", inputs.name}, {"type_param_names", inputs.type_param_names}});
}

QuoteSize output_type_size(const ImplInputs& inputs) {
    return expansion_size(kOutputType,
                          {{"name", inputs.name}, {"type_param_names", inputs.type_param_names}});
}

void make_and_transform_mut_into(syntax::TokenBuffer& out, const ImplInputs& inputs) {
    quote_into(out, kMakeAndTransformMut, {{"F", inputs.closure_param}});
}

QuoteSize make_and_transform_mut_size(const ImplInputs& inputs) {
    return expansion_size(kMakeAndTransformMut, {{"F", inputs.closure_param}});
}

}  // namespace single_lifetime

// Written as one template, so that its array is made at its size. The
// manual-covariance form writes the same head, `Output`, `make` and
// `transform_mut` from the pieces above.
syntax::TokenBuffer emit_single_lifetime(const ImplInputs& inputs) {
    return quote_refs(VELK_IMPL_HEAD R"(
        where #(#type_names: 'static,)* #(#where_predicates,)* {
            )" VELK_OUTPUT_TYPE R"(
            #[inline]
            fn transform(&'a self) -> &'a Self::Output {
                self
            }
            #[inline]
            fn transform_owned(self) -> Self::Output {
                self
            }
            )" VELK_MAKE_AND_TRANSFORM_MUT R"(
        }
    )",
                      {{"type_params", inputs.type_params},
                       {"name", inputs.name},
                       {"type_param_names", inputs.type_param_names},
                       {"type_names", inputs.type_names},
                       {"where_predicates", inputs.where_predicates},
                       {"F", inputs.closure_param}});
}

}  // namespace velk

// The core is compiled in unity groups: the pieces stay this file's own.
#undef VELK_IMPL_HEAD
#undef VELK_OUTPUT_TYPE
#undef VELK_MAKE_AND_TRANSFORM_MUT
