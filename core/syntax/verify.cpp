/*
 * Checks a finished parse in stages and returns a text for the first broken rule, empty when there
 * is none. The token groups come first, because the later node checks jump along their links. Next
 * come the per-token arrays and the root, then every node in index order. Each stage relies on
 * what the earlier ones established, so their order matters.
 */
#include "syntax/verify.hpp"

#include <cstddef>

#include "token/error.hpp"
#include "token/plain_array.hpp"
#include "token/str.hpp"
#include "token/text.hpp"

namespace velk::syntax {

namespace verify_detail {

[[nodiscard]] Text at_token(TokenIndex t, Str what) {
    return joined({"token ", decimal_text(t).view(), ": ", what});
}

[[nodiscard]] Text at_node(const Tree& tree, NodeIndex i, Str what) {
    return joined({"node ", decimal_text(i).view(), " (", node_kind_name(tree[i].kind), "): ",
                   what});
}

[[nodiscard]] Text verify_groups(const TokenBuffer& tokens) {
    PlainArray<TokenIndex> open;
    const auto size = static_cast<TokenIndex>(tokens.size());
    for (TokenIndex t = 0; t < size; ++t) {
        const Token& token = tokens[t];
        if (token.kind == TokenKind::Open) {
            // The range tests come first so that tokens[token.link] is read within the buffer. A
            // link must also point forward, which lets later scans that follow it advance.
            if (token.link <= t || token.link >= size || tokens[token.link].kind != TokenKind::Close ||
                tokens[token.link].link != t) {
                return at_token(t, "an open token not linked to its close token");
            }
            open.push_back(t);
        } else if (token.kind == TokenKind::Close) {
            if (open.empty() || open.back() != token.link) {
                return at_token(t, "a close token of no open group");
            }
            open.pop_back();
        }
    }
    // No open group can be left here: each one's close token lies ahead, and reaching it either
    // popped that group or returned a fault.
    return Text();
}

// Whether [first, end) holds whole groups only.
[[nodiscard]] bool holds_whole_groups(const TokenBuffer& tokens, TokenIndex first, TokenIndex end) {
    for (TokenIndex t = first; t < end; ++t) {
        const Token& token = tokens[t];
        // Groups opened inside the range are jumped over whole, so a close token met here belongs
        // to a group opened before `first`.
        if (token.kind == TokenKind::Close) return false;
        if (token.kind == TokenKind::Open) {
            if (token.link >= end) return false;
            t = token.link;
        }
    }
    return true;
}

[[nodiscard]] Text verify_node(const Syntax& syntax, NodeIndex i) {
    const Tree& tree = syntax.tree;
    const Node& node = tree[i];
    // Node 2 can span at most 3 nodes, 0 to 2; a larger size would make subtree_begin wrap around
    // below zero.
    if (node.subtree_size == 0 || node.subtree_size > i + 1) {
        return at_node(tree, i, "a subtree size that does not fit before it");
    }
    if (node.first_token > node.end_token || node.end_token > syntax.tokens.size()) {
        return at_node(tree, i, "tokens outside the buffer");
    }
    // Reads tokens up to end_token, so the range has to be checked against the buffer first.
    if (!holds_whole_groups(syntax.tokens, node.first_token, node.end_token)) {
        return at_node(tree, i, "tokens that cut a group");
    }
    // The children, the last first: each subtree ends right before the one
    // after it, and together they reach the node's first one exactly.
    const NodeIndex begin = tree.subtree_begin(i);
    TokenIndex next_first = node.end_token;
    // For node 6 of size 4, begin is 3: child 5 of size 2 moves `at` to 4, then child 3 of size 1
    // moves it to 3 and the walk ends. Were child 3 of size 2, it would exceed the 1 node left.
    NodeIndex at = i;
    while (at > begin) {
        const Node& child = tree[at - 1];
        if (child.subtree_size > at - begin) {
            return at_node(tree, at - 1, "a subtree that reaches past its parent's");
        }
        if (child.first_token < node.first_token || child.end_token > next_first) {
            return at_node(tree, at - 1, "tokens outside its parent's or out of order");
        }
        next_first = child.first_token;
        at -= child.subtree_size;
    }
    return Text();
}

}  // namespace verify_detail

Text verify(const Syntax& syntax) {
    using namespace verify_detail;
    Text fault = verify_groups(syntax.tokens);
    if (!fault.empty()) return fault;
    if (syntax.keywords.size() != syntax.tokens.size() ||
        syntax.flags.size() != syntax.tokens.size()) {
        return Text("the keyword classes or the flags do not hold one entry a token");
    }
    const Tree& tree = syntax.tree;
    if (tree.size() == 0) return syntax.root == kNoNode ? Text() : Text("a root in an empty tree");
    if (syntax.root != tree.size() - 1 || tree[syntax.root].subtree_size != tree.size()) {
        return Text("the root is not the last node, or its subtree not the whole tree");
    }
    // Ascending order means a node's children have passed before it, so their sizes are not zero
    // and the walk in verify_node makes progress.
    for (NodeIndex i = 0; i < tree.size(); ++i) {
        fault = verify_node(syntax, i);
        if (!fault.empty()) return fault;
    }
    return Text();
}

}  // namespace velk::syntax
