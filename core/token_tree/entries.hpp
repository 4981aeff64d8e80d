// The core's entries that take or give a token tree, for tests, tools, fuzzers
// and benchmarks: each converts around the flat form the derive itself uses.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "derive/lib.hpp"
#include "lexer/lexer.hpp"
#include "quote/quote.hpp"
#include "syntax/syntax.hpp"
#include "syntax/views.hpp"
#include "token/error.hpp"
#include "token/token_buffer.hpp"
#include "token_tree/token_tree.hpp"

namespace velk {

// lex_tokens' tokens as a tree.
[[nodiscard]] Result<TokenStream> lex(std::string_view source, std::uint32_t source_id = 0);

// compile_error_tokens' tokens as a tree.
[[nodiscard]] TokenStream to_compile_error(const SpannedError& error);

// The derive on a tree, its output as a tree.
[[nodiscard]] TokenStream velkable_derive(const TokenStream& input);

// A tree to interpolate, taken flat: a quote call's temporary, which its
// QuoteArg borrows until the call returns.
[[nodiscard]] syntax::TokenBuffer quote_value(const TokenStream& tree);
[[nodiscard]] Array<syntax::TokenBuffer> quote_value(const std::vector<TokenStream>& trees);

}  // namespace velk

namespace velk::syntax {

// The tokens of a stream, in order; origins and spans as the stream has them.
[[nodiscard]] TokenBuffer flatten(const TokenStream& stream);
// Every token as it is stored, as a stream.
[[nodiscard]] TokenStream to_stream(const TokenBuffer& buffer);

// print's tokens as a stream.
[[nodiscard]] TokenStream print_range(const Syntax& syntax, TokenIndex first, TokenIndex end);
[[nodiscard]] TokenStream print_range(const Syntax& syntax, TokenIndex first, TokenIndex end,
                                      const std::vector<TokenIndex>& renamed,
                                      std::string_view name);

// A node's tokens as printing writes them.
[[nodiscard]] TokenStream print(const Syntax& syntax, NodeIndex node);
[[nodiscard]] TokenStream print(const View& view);

// The whole stream as one struct, enum or union declaration, one
// where-predicate, one type, one expression, one pattern (alternatives
// allowed) or one block.
[[nodiscard]] Result<Syntax> parse_declaration(const TokenStream& tokens);
[[nodiscard]] Result<Syntax> parse_where_predicate(const TokenStream& tokens);
[[nodiscard]] Result<Syntax> parse_type(const TokenStream& tokens);
[[nodiscard]] Result<Syntax> parse_expr(const TokenStream& tokens);
[[nodiscard]] Result<Syntax> parse_pat(const TokenStream& tokens);
[[nodiscard]] Result<Syntax> parse_block(const TokenStream& tokens);

}  // namespace velk::syntax
