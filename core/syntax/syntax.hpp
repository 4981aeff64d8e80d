// Reading token streams into the flat tree, and the walk over a type that the
// lifetime utilities share.
#pragma once

#include "syntax/tree.hpp"
#include "token/error.hpp"
#include "token/plain_array.hpp"

namespace velk::syntax {

// A parse: the tokens it read (marked with how the grammar took each one),
// the tree over them, and the node the entry read.
struct Syntax {
    TokenBuffer tokens;
    Tree tree;
    NodeIndex root = kNoNode;

    [[nodiscard]] const Node& node(NodeIndex i) const { return tree[i]; }
    [[nodiscard]] const Node& root_node() const { return tree[root]; }
    // The node's tokens as printing writes them, to splice into an output.
    [[nodiscard]] TokenBuffer write(NodeIndex i) const {
        TokenBuffer out;
        print_into(tokens, tree[i].first_token, tree[i].end_token, out);
        return out;
    }
};

// The whole of `tokens` as one struct, enum or union declaration, or as one
// where-predicate.
[[nodiscard]] Result<Syntax> parse_declaration(TokenBuffer tokens);
[[nodiscard]] Result<Syntax> parse_where_predicate(TokenBuffer tokens);

// What a walk over a type's subtree reaches, in source order: its own
// lifetimes (every lifetime but those a `for<...>` binder around it
// declares), as the index of each one's apostrophe, and its type paths.
// Neither is looked for inside a macro body or other tokens kept unparsed.
struct TypeWalk {
    PlainArray<TokenIndex> lifetimes;
    PlainArray<NodeIndex> type_paths;
};
[[nodiscard]] TypeWalk walk_type(const Tree& tree, const TokenBuffer& tokens, NodeIndex node);

// The identifier of a type path that is a lone identifier (no leading `::`,
// one segment, no arguments, no qualified self type), or kNoToken.
[[nodiscard]] TokenIndex bare_ident(const Tree& tree, const TokenBuffer& tokens,
                                    NodeIndex type_path);

// The first token of [first, end) that printing writes, or kNoToken.
[[nodiscard]] TokenIndex first_printed_token(const TokenBuffer& tokens, TokenIndex first,
                                             TokenIndex end);

}  // namespace velk::syntax
