// Test input written as Rust text, lexed; a text the lexer refuses fails the
// test that wrote it, which then goes on with no tokens.
#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <variant>

#include "lexer/lexer.hpp"
#include "token/error.hpp"
#include "token/token.hpp"

namespace velk_test {

inline velk::TokenStream lex_or_fail(std::string_view text) {
    velk::Result<velk::TokenStream> lexed = velk::lex(text);
    if (const auto* error = std::get_if<velk::SpannedError>(&lexed)) {
        ADD_FAILURE() << "cannot lex `" << text << "`: " << error->messages.front().text;
        return {};
    }
    return std::get<velk::TokenStream>(std::move(lexed));
}

}  // namespace velk_test
