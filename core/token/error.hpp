// The spanned error: every failure the user can cause, as a value.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "token/span.hpp"
#include "token/token.hpp"
#include "token/token_buffer.hpp"

namespace velk {

struct ErrorMessage {
    std::string text;
    Span start{};
    Span end{};
};

// An ordered list of one or more messages.
struct SpannedError {
    std::vector<ErrorMessage> messages;

    [[nodiscard]] static SpannedError at(Span span, std::string text) {
        return SpannedError{{ErrorMessage{std::move(text), span, span}}};
    }
    [[nodiscard]] static SpannedError between(Span start, Span end, std::string text) {
        return SpannedError{{ErrorMessage{std::move(text), start, end}}};
    }
    void combine(SpannedError other) {
        for (ErrorMessage& m : other.messages) messages.push_back(std::move(m));
    }
};

// A value or the error that prevented it.
template <class T>
using Result = std::variant<T, SpannedError>;

// One `::core::compile_error! { "text" }` per message, in order: the path and
// `!` on the message's start span, the brace group and the literal on its end span.
[[nodiscard]] syntax::TokenBuffer compile_error_tokens(const SpannedError& error);
// The same tokens as a tree, for tests and tools.
[[nodiscard]] TokenStream to_compile_error(const SpannedError& error);

// The text as a Rust string literal, quotes included.
[[nodiscard]] std::string string_literal(std::string_view text);

}  // namespace velk
