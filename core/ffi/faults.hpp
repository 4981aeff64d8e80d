// What can be wrong with a token array the bridge hands over.
#pragma once

#include <string>
#include <utility>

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

// One of the two faults.
class ArrayFault {
  public:
    ArrayFault(InvalidTokens fault) : invalid_(std::move(fault)) {}
    ArrayFault(NestingTooDeep fault) : deep_(fault), too_deep_(true) {}

    [[nodiscard]] const InvalidTokens* invalid_tokens() const {
        return too_deep_ ? nullptr : &invalid_;
    }
    [[nodiscard]] const NestingTooDeep* nesting_too_deep() const {
        return too_deep_ ? &deep_ : nullptr;
    }

  private:
    InvalidTokens invalid_;
    NestingTooDeep deep_{};
    bool too_deep_ = false;
};

}  // namespace velk::ffi
