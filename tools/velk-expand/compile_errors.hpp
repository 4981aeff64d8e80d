// A derive result read the way the compiler acts on it: code to compile, and
// `compile_error!` invocations that the compiler turns into error messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "token_tree/token_tree.hpp"

namespace velk::expand {

struct CompileError {
    std::string message;
    // Where the compiler reports it: the span of the invocation's first token.
    Span span{};
};

using ExpansionPart = std::variant<TokenStream, CompileError>;

// The result's top-level runs of code and its compile-error invocations
// (`::core::compile_error! { "..." }` and its shorter spellings), in order.
// Empty code runs are left out.
[[nodiscard]] std::vector<ExpansionPart> split_compile_errors(const TokenStream& result);

// The text a string literal stands for (`"a\"b"`, `r#"x"#`), or nothing for a
// literal that is no plain string or is malformed.
[[nodiscard]] std::optional<std::string> string_literal_value(std::string_view literal);

}  // namespace velk::expand
