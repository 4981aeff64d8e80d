#include "derive/emit.hpp"
#include "quote/quote.hpp"

namespace velk {

syntax::TokenBuffer emit_lifetime_free(const ImplInputs& inputs) {
    // Room (emit.hpp): beside its own 140 tokens, the impl writes each
    // parameter and a comma, its name once more with a comma, and a type
    // parameter's name a third time with `: 'static,`, at most nine tokens
    // for the one token of the shortest parameter and each name's text three
    // times; each predicate and a comma.
    const CarriedSize carried = carried_size(inputs);
    syntax::TokenBuffer out;
    out.reserve(256 + 10 * carried.param_tokens + 2 * carried.predicate_tokens,
                512 + 3 * carried.text + 16 * (carried.param_tokens + carried.predicate_tokens));
    static const Template kImpl(R"(
        unsafe impl<'a, #(#type_params),*> velk::Velkable<'a> for #name<#(#type_param_names),*>
        where #(#type_names: 'static,)* #(#where_predicates,)* Self: Sized {
            type Output = Self;
            #[inline]
            fn transform(&self) -> &Self::Output {
                self
            }
            #[inline]
            fn transform_owned(self) -> Self::Output {
                self
            }
            #[inline]
            unsafe fn make(this: Self::Output) -> Self {
                this
            }
            #[inline]
            fn transform_mut<#F>(&'a mut self, f: #F)
            where #F: 'static + for<'b> FnOnce(&'b mut Self::Output) {
                f(self)
            }
        }
    )");
    quote_impl_inputs(out, kImpl, inputs);
    return out;
}

}  // namespace velk
