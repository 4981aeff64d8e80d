// The three ways of writing the implementation of `velk::Velkable<'a>`, and
// the pieces the single-lifetime and manual-covariance forms share.
#pragma once

#include <vector>

#include "derive/structure.hpp"
#include "syntax/syntax.hpp"
#include "token/token.hpp"

namespace velk {

// What the analysis prepares for every emitter.
struct ImplInputs {
    Ident name;  // the declared type's identifier, with its declaration span
    // The type and const parameters in declaration order, defaults removed.
    std::vector<GenericParam> type_params;
    // Their identifiers, same order.
    std::vector<Ident> type_param_names;
    // `T: 'static` for each type parameter (none for const parameters).
    std::vector<WherePredicate> static_bounds;
    // The declaration's where clause, its declared lifetime taken at `'static`.
    std::vector<WherePredicate> where_predicates;
    // `transform_mut`'s closure type parameter: `F`, unless the declaration
    // already names a parameter `F`.
    Ident closure_param;
};

// No lifetime parameter: the type is its own `Output`.
[[nodiscard]] TokenStream emit_lifetime_free(const ImplInputs& inputs);
// One lifetime parameter; the compiler's variance check proves covariance.
[[nodiscard]] TokenStream emit_single_lifetime(const ImplInputs& inputs);
// One lifetime parameter and the manual-covariance marker: field by field.
[[nodiscard]] TokenStream emit_manual(const ImplInputs& inputs, Structure structure);

// Shared by the single-lifetime and manual-covariance forms.
namespace single_lifetime {

// `unsafe impl<'a, P..> velk::Velkable<'a> for Name<'static, N..>`
[[nodiscard]] TokenStream impl_head(const ImplInputs& inputs);
// `type Output = Name<'a, N..>;`
[[nodiscard]] TokenStream output_type(const ImplInputs& inputs);
// `make` and `transform_mut`, both by reinterpretation.
[[nodiscard]] TokenStream make_and_transform_mut(const ImplInputs& inputs);

}  // namespace single_lifetime

// The interpolation lists, as the templates repeat them.
[[nodiscard]] std::vector<TokenStream> printed_type_params(const ImplInputs& inputs);
[[nodiscard]] std::vector<TokenStream> printed_type_param_names(const ImplInputs& inputs);
[[nodiscard]] std::vector<TokenStream> printed_predicates(const std::vector<WherePredicate>& list);

// A predicate composed as tokens, read back by the syntax library. A failure
// is a fault of the derive itself and ends it with DerivePanic carrying the
// parse message.
[[nodiscard]] WherePredicate parse_composed_predicate(const TokenStream& tokens);

}  // namespace velk
