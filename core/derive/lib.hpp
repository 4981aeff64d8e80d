// The derive's root module: the entry, the analysis that selects an
// implementation, and the lifetime helpers the manual strategy uses.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "token/token.hpp"

namespace velk {

struct Attribute;
struct DeriveInput;
struct Generics;
struct ImplInputs;
struct Lifetime;
struct Type;

// The derive gives up with a panic message (the compiler reports the derive as
// failed). Only the bridge turns this into a Rust panic.
struct DerivePanic : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The derive function: the token stream of one struct, enum or union
// declaration in, the implementation (or compile-error invocations) out.
// Throws DerivePanic for the one abnormal end; any other exception is a bug.
[[nodiscard]] TokenStream velkable_derive(const TokenStream& input);

// The implementation for a parsed declaration, or the compile error for a type
// with more than one lifetime parameter. Throws DerivePanic for a union that
// carries the manual-covariance marker.
[[nodiscard]] TokenStream velkable_derive_impl(const DeriveInput& input);

// The analysis, step by step.

// {name}, {type_params}, {type_param_names}, {static_bounds} and the name of
// `transform_mut`'s closure type parameter.
[[nodiscard]] ImplInputs prepare_impl_inputs(const DeriveInput& input);
[[nodiscard]] std::size_t count_lifetime_params(const Generics& generics);
// `#[any_path(prove_covariance_manually)]`, in any delimiters, and nothing else.
[[nodiscard]] bool is_manual_covariance_marker(const Attribute& attr);
// Where the multiple-lifetimes error points: the `<` joined to the `>`.
[[nodiscard]] Span generic_params_span(const Generics& generics);

// Lifetimes the manual strategy writes, on the call site.
[[nodiscard]] Lifetime static_lt();
// `text` is an apostrophe followed by an identifier, such as "'a".
[[nodiscard]] Lifetime custom_lt(std::string_view text);

// A copy of `ty` with every lifetime replaced by `lifetime`, except those that
// a `for<...>` binder inside `ty` declares, which stay the type's own.
[[nodiscard]] Type replace_lifetime(const Type& ty, Lifetime lifetime);

}  // namespace velk
