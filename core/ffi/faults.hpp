// What can be wrong with a token array the bridge hands over.
#pragma once

#include "token/span.hpp"
#include "token/text.hpp"
#include "token/utility.hpp"

namespace velk::ffi {

// The array breaks the ABI's rules: a fault of the caller, not of the user.
struct InvalidTokens {
    Text message;
};

// Groups nest deeper than kMaxGroupDepth; `group_span` is the first one past it.
struct NestingTooDeep {
    Span group_span;
};

// One of the two faults, or none.
class ArrayFault {
  public:
    ArrayFault() = default;
    ArrayFault(InvalidTokens fault) : invalid_(velk::move(fault)), kind_(Kind::Invalid) {}
    ArrayFault(NestingTooDeep fault) : deep_(fault), kind_(Kind::TooDeep) {}

    [[nodiscard]] bool found() const { return kind_ != Kind::None; }
    [[nodiscard]] const InvalidTokens* invalid_tokens() const {
        return kind_ == Kind::Invalid ? &invalid_ : nullptr;
    }
    [[nodiscard]] const NestingTooDeep* nesting_too_deep() const {
        return kind_ == Kind::TooDeep ? &deep_ : nullptr;
    }

  private:
    enum class Kind : unsigned char { None, Invalid, TooDeep };
    InvalidTokens invalid_;
    NestingTooDeep deep_{};
    Kind kind_ = Kind::None;
};

}  // namespace velk::ffi
