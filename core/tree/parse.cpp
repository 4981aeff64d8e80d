// The parse entries for a token tree, for tests and tools.
#include "syntax/grammar.hpp"
#include "syntax/parse_with.hpp"
#include "syntax/syntax.hpp"

namespace velk::syntax {

// Flattening changes the argument's type, so the inner call picks the overload for the flat buffer
// instead of calling this one again.
Result<Syntax> parse_declaration(const TokenStream& tokens) {
    return parse_declaration(flatten(tokens));
}

Result<Syntax> parse_where_predicate(const TokenStream& tokens) {
    return parse_where_predicate(flatten(tokens));
}

Result<Syntax> parse_type(const TokenStream& tokens) {
    // The lambda returns what the grammar rule gives, so that value reaches parse_with. The
    // grammar:: qualifier keeps the call from meaning this entry of the same name.
    return syntax_detail::parse_with(flatten(tokens),
                                     [](Parser& input) { return grammar::parse_type(input); });
}

Result<Syntax> parse_expr(const TokenStream& tokens) {
    // Unlike in parse_type, the stream goes in unflattened and the lambda returns nothing: the
    // Syntax or error comes from parse_whole itself.
    return syntax_detail::parse_whole(tokens, [](Parser& input) { grammar::parse_expr(input); });
}

Result<Syntax> parse_pat(const TokenStream& tokens) {
    return syntax_detail::parse_whole(tokens, [](Parser& input) { grammar::parse_pat(input); });
}

Result<Syntax> parse_block(const TokenStream& tokens) {
    // As with expressions and patterns, a value returned by the grammar rule would be dropped
    // here.
    return syntax_detail::parse_whole(tokens, [](Parser& input) { grammar::parse_block(input); });
}

}  // namespace velk::syntax
