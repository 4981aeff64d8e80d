#include "derive/emit.hpp"
#include "quote/quote.hpp"

namespace velk {

// Written as one template, so that its array is made at its size. The
// manual-covariance form writes the same head, `Output`, `make` and
// `transform_mut` from the same pieces (emit.hpp).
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
