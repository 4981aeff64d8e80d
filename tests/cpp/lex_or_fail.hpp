// Test input written as Rust text, lexed; a text the lexer refuses fails the
// test that wrote it, which then goes on with no tokens.
#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <variant>

#include "core_values.hpp"
#include "lexer/lexer.hpp"
#include "token/error.hpp"
#include "token_tree/token_tree.hpp"
#include "token_tree/entries.hpp"

namespace velk_test {

inline velk::TokenStream lex_or_fail(std::string_view text) {
    velk::Result<velk::TokenStream> lexed = velk::lex(text);
    if (const auto* error = lexed.error_if()) {
        ADD_FAILURE() << "cannot lex `" << text << "`: " << error->messages.front().text;
        return {};
    }
    return std::move(lexed).value();
}

}  // namespace velk_test
