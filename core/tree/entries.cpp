// The core's entries that take or give a token tree, each a conversion around
// its flat form: for tests and tools.
#include <utility>
#include <variant>
#include <vector>

#include "derive/lib.hpp"
#include "lexer/lexer.hpp"
#include "quote/quote.hpp"
#include "token/error.hpp"
#include "token/token_buffer.hpp"

namespace velk {

Result<TokenStream> lex(std::string_view source, std::uint32_t source_id) {
    Result<syntax::TokenBuffer> lexed = lex_tokens(source, source_id);
    if (auto* error = std::get_if<SpannedError>(&lexed)) return std::move(*error);
    return syntax::to_stream(std::get<syntax::TokenBuffer>(lexed));
}

TokenStream to_compile_error(const SpannedError& error) {
    return syntax::to_stream(compile_error_tokens(error));
}

TokenStream velkable_derive(const TokenStream& input) {
    return syntax::to_stream(velkable_derive(syntax::flatten(input)));
}

QuoteValue::QuoteValue(const TokenStream& tree) : value(syntax::flatten(tree)) {}

QuoteValue::QuoteValue(const std::vector<TokenStream>& trees) {
    std::vector<syntax::TokenBuffer> flat;
    flat.reserve(trees.size());
    for (const TokenStream& tree : trees) flat.push_back(syntax::flatten(tree));
    value = std::move(flat);
}

}  // namespace velk
