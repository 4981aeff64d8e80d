// The derive's root module: the entry, the analysis that selects an
// implementation, and the lifetime helpers the manual strategy uses.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "token/token.hpp"

namespace velk {

// The derive gives up with a panic message (the compiler reports the derive as
// failed). Only the bridge turns this into a Rust panic.
struct DerivePanic : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The derive function: the token stream of one struct, enum or union
// declaration in, the implementation (or compile-error invocations) out.
// Throws DerivePanic for the one abnormal end; any other exception is a bug.
[[nodiscard]] TokenStream velkable_derive(const TokenStream& input);

}  // namespace velk
