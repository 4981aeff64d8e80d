// What can be wrong with a token array the bridge hands over.
#pragma once

#include <string>
#include <variant>

#include "token/span.hpp"

namespace velk::ffi {

// The array breaks the ABI's rules: a fault of the caller, not of the user.
struct InvalidTokens {
    std::string message;
};

// Groups nest deeper than kMaxGroupDepth; `group_span` is the first one past it.
struct NestingTooDeep {
    Span group_span;
};

using ArrayFault = std::variant<InvalidTokens, NestingTooDeep>;

}  // namespace velk::ffi
