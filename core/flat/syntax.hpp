// Parsing a declaration or one where-predicate into the flat tree, and the
// two walks the manual strategy runs over a field's type.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "flat/tree.hpp"
#include "token/error.hpp"

namespace velk::flat {

// The root of a parse: the node the entry read, over the tokens in the buffer.
struct Parsed {
    Tree tree;
    NodeIndex root = kNoNode;
};

// The whole buffer as one struct, enum or union declaration. Marks in the
// buffer how the grammar took each token (see TokenFlag).
[[nodiscard]] Result<Parsed> parse_declaration(TokenBuffer& tokens);
// The trees in [first, end) of the buffer's top level as one where-predicate.
[[nodiscard]] Result<Parsed> parse_where_predicate(TokenBuffer& tokens, TokenIndex first,
                                                   TokenIndex end);
// The whole buffer as one type, one expression, one pattern (alternatives
// allowed) or one block.
[[nodiscard]] Result<Parsed> parse_type(TokenBuffer& tokens);
[[nodiscard]] Result<Parsed> parse_expr(TokenBuffer& tokens);
[[nodiscard]] Result<Parsed> parse_pat(TokenBuffer& tokens);
[[nodiscard]] Result<Parsed> parse_block(TokenBuffer& tokens);

// The lifetimes of a type's subtree that are the type's own: every lifetime
// node but those a `for<...>` binder around it declares, and none inside a
// macro body. The index of each one's apostrophe, in source order.
[[nodiscard]] std::vector<TokenIndex> own_lifetimes(const Tree& tree, const TokenBuffer& tokens,
                                                    NodeIndex type);

// The type's tokens as printing writes them, every lifetime of
// own_lifetimes() written as `lifetime` instead (an apostrophe joint to an
// identifier, on the call site).
[[nodiscard]] TokenStream replace_lifetimes(const Tree& tree, const TokenBuffer& tokens,
                                            NodeIndex type, std::string_view lifetime);

// Whether a type names one of `params` as a bare type path, and whether it
// holds a lifetime of its own other than `'static`.
[[nodiscard]] std::pair<bool, bool> check_type_for_parameters(
    const Tree& tree, const TokenBuffer& tokens, NodeIndex type,
    const std::vector<std::string_view>& params);

}  // namespace velk::flat
