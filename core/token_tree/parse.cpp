// The parse entries for a token tree, for tests and tools.
#include "syntax/grammar.hpp"
#include "syntax/parse_with.hpp"
#include "token_tree/entries.hpp"

namespace velk::syntax {

namespace tree_parse_detail {

// Entries whose grammar function gives back no node of its own: the root
// covers what they read.
template <void (*Read)(Parser&)>
[[nodiscard]] NodeIndex whole(Parser& input) {
    const Tree::Marker start = input.start();
    Read(input);
    return input.finish(start, NodeKind::Expr);
}

}  // namespace tree_parse_detail

Result<Syntax> parse_declaration(const TokenStream& tokens) {
    return parse_declaration(flatten(tokens));
}

Result<Syntax> parse_where_predicate(const TokenStream& tokens) {
    return parse_where_predicate(flatten(tokens));
}

Result<Syntax> parse_type(const TokenStream& tokens) {
    return syntax_detail::parse_with(flatten(tokens), grammar::parse_type);
}

Result<Syntax> parse_expr(const TokenStream& tokens) {
    return syntax_detail::parse_with(flatten(tokens),
                                     tree_parse_detail::whole<grammar::parse_expr>);
}

Result<Syntax> parse_pat(const TokenStream& tokens) {
    return syntax_detail::parse_with(flatten(tokens), tree_parse_detail::whole<grammar::parse_pat>);
}

Result<Syntax> parse_block(const TokenStream& tokens) {
    return syntax_detail::parse_with(flatten(tokens),
                                     tree_parse_detail::whole<grammar::parse_block>);
}

TokenStream print(const Syntax& syntax, NodeIndex node) {
    return print_range(syntax, syntax.tree[node].first_token, syntax.tree[node].end_token);
}

TokenStream print(const View& view) { return print(view.syntax(), view.node()); }

}  // namespace velk::syntax
