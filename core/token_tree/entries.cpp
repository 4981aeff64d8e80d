// The core's entries that take or give a token tree, each a conversion around
// its flat form: for tests and tools.
#include "token_tree/entries.hpp"

#include <utility>
#include <vector>

namespace velk {

Result<TokenStream> lex(std::string_view source, std::uint32_t source_id) {
    Result<syntax::TokenBuffer> lexed = lex_tokens(source, source_id);
    if (const SpannedError* error = lexed.error_if()) return *error;
    return syntax::to_stream(lexed.value());
}

TokenStream to_compile_error(const SpannedError& error) {
    return syntax::to_stream(compile_error_tokens(error));
}

TokenStream velkable_derive(const TokenStream& input) {
    return syntax::to_stream(velkable_derive(syntax::flatten(input)));
}

syntax::TokenBuffer quote_value(const TokenStream& tree) {
    return syntax::flatten(tree);
}

Array<syntax::TokenBuffer> quote_value(const std::vector<TokenStream>& trees) {
    Array<syntax::TokenBuffer> flat;
    flat.reserve(trees.size());
    for (const TokenStream& tree : trees) flat.push_back(syntax::flatten(tree));
    return flat;
}

}  // namespace velk
