// The spanned error: every failure the user can cause, as a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "token/array.hpp"
#include "token/span.hpp"
#include "token/str.hpp"
#include "token/text.hpp"
#include "token/token_buffer.hpp"
#include "token/utility.hpp"

namespace velk {

struct ErrorMessage {
    Text text;
    Span start{};
    Span end{};
};

// An ordered list of one or more messages.
struct SpannedError {
    Array<ErrorMessage> messages;

    [[nodiscard]] static SpannedError at(Span span, Text text);
    [[nodiscard]] static SpannedError between(Span start, Span end, Text text);
    void combine(SpannedError other);
};

// A value or the error that prevented it. Both are plain members, not a
// union or a variant (ARCHITECTURE.md, "Compile-time rules"): every T here is
// cheap to default-construct.
template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : value_(velk::move(value)), ok_(true) {}
    Result(SpannedError error) : error_(velk::move(error)) {}

    [[nodiscard]] bool ok() const { return ok_; }
    // The value, or null when there is an error; the error, or null when
    // there is a value.
    [[nodiscard]] T* value_if() { return ok_ ? &value_ : nullptr; }
    [[nodiscard]] const T* value_if() const { return ok_ ? &value_ : nullptr; }
    [[nodiscard]] SpannedError* error_if() { return ok_ ? nullptr : &error_; }
    [[nodiscard]] const SpannedError* error_if() const { return ok_ ? nullptr : &error_; }
    // Only when ok().
    [[nodiscard]] T& value() & { return value_; }
    [[nodiscard]] const T& value() const& { return value_; }
    [[nodiscard]] T&& value() && { return velk::move(value_); }
    // Only when !ok().
    [[nodiscard]] const SpannedError& error() const { return error_; }

  private:
    T value_{};
    SpannedError error_;
    bool ok_ = false;
};

// One `::core::compile_error! { "text" }` per message, in order: the path and
// `!` on the message's start span, the brace group and the literal on its end span.
[[nodiscard]] syntax::TokenBuffer compile_error_tokens(const SpannedError& error);

// `value` in decimal digits, for messages.
[[nodiscard]] Text decimal(std::size_t value);

// The same digits in a plain buffer, as one piece of a joined message.
struct DecimalText {
    char digits[24] = {};
    std::uint8_t size = 0;

    [[nodiscard]] Str view() const { return Str(digits, size); }
};
[[nodiscard]] DecimalText decimal_text(std::size_t value);

// The pieces one after another. Messages are joined from views where they are
// raised, so that the places that raise them build no strings of their own.
[[nodiscard]] Text joined(std::initializer_list<Str> pieces);

// The text as a Rust string literal, quotes included.
[[nodiscard]] Text string_literal(Str text);

}  // namespace velk
