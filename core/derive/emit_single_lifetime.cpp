#include "derive/emit.hpp"
#include "quote/quote.hpp"

namespace velk {

// Written as one template. The manual-covariance form writes the same head,
// `Output`, `make` and `transform_mut` from the same pieces (emit.hpp).
syntax::TokenBuffer emit_single_lifetime(const ImplInputs& inputs) {
    // Room (emit.hpp): beside its own 280 tokens, the impl writes each
    // parameter and a comma, its name twice more with a comma, and a type
    // parameter's name a fourth time with `: 'static,`, at most eleven tokens
    // for the one token of the shortest parameter and each name's text four
    // times; each predicate and a comma. A lifetime taken at `'static` gains
    // six bytes.
    const CarriedSize carried = carried_size(inputs);
    syntax::TokenBuffer out;
    out.reserve(384 + 12 * carried.param_tokens + 2 * carried.predicate_tokens,
                1024 + 4 * carried.text + 16 * (carried.param_tokens + carried.predicate_tokens));
    static const Template kImpl(VELK_IMPL_HEAD R"(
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
    )");
    quote_impl_inputs(out, kImpl, inputs);
    return out;
}

}  // namespace velk
