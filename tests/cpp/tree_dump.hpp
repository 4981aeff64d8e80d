// The flat tree of a parse as one line: every node as `(Kind ...)` holding
// its children and the tokens between them, groups as their delimiters.
#pragma once

#include <string>

#include "syntax/syntax.hpp"
#include "syntax_support.hpp"
#include "token/plain_array.hpp"
#include "token_tree/entries.hpp"

namespace velk_test {

inline void dump_range(const velk::syntax::Syntax& s, velk::syntax::NodeIndex node,
                       std::string& out);

// The tokens of [first, end) at one level, with the nodes `children` that
// start in it written in their place.
inline void dump_tokens_of(const velk::syntax::Syntax& s, velk::syntax::TokenIndex first,
                           velk::syntax::TokenIndex end,
                           const std::vector<velk::syntax::NodeIndex>& children,
                           std::size_t& next, std::string& out) {
    using namespace velk::syntax;
    static constexpr const char* open[] = {"(", "{", "[", "<<"};
    static constexpr const char* close[] = {")", "}", "]", ">>"};
    TokenIndex t = first;
    while (t < end) {
        if (next < children.size() && s.tree[children[next]].first_token == t &&
            s.tree[children[next]].end_token > t) {
            const NodeIndex child = children[next++];
            dump_range(s, child, out);
            t = s.tree[child].end_token;
            continue;
        }
        if (next < children.size() && s.tree[children[next]].first_token == t) {
            dump_range(s, children[next++], out);  // an empty node
            continue;
        }
        const Token& token = s.tokens[t];
        if (!out.empty() && out.back() != '(' && out.back() != ' ') out += ' ';
        if (token.kind == TokenKind::Open) {
            const auto d = static_cast<std::size_t>(token.delimiter);
            out += std::string(open[d]) + " ";
            dump_tokens_of(s, t + 1, token.link, children, next, out);
            if (out.back() != ' ') out += ' ';
            out += close[d];
            t = token.link + 1;
            continue;
        }
        out += std::string(s.tokens.text(t));
        ++t;
    }
}

inline void dump_range(const velk::syntax::Syntax& s, velk::syntax::NodeIndex node,
                       std::string& out) {
    if (!out.empty() && out.back() != '(' && out.back() != ' ') out += ' ';
    out += "(" + std::string(velk::syntax::node_kind_name(s.tree[node].kind));
    const std::vector<velk::syntax::NodeIndex> children = velk_test::children(s.tree, node);
    std::size_t next = 0;
    dump_tokens_of(s, s.tree[node].first_token, s.tree[node].end_token, children, next, out);
    out += ")";
}

[[nodiscard]] inline std::string dump_tree(const velk::syntax::Syntax& s) {
    std::string out;
    dump_range(s, s.root, out);
    return out;
}

}  // namespace velk_test
