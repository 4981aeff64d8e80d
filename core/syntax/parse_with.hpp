// Runs one grammar entry over a whole token buffer: the derive's parse and the
// tree-facing entries share it.
#pragma once

#include <utility>

#include "syntax/parser.hpp"
#include "syntax/syntax.hpp"

namespace velk::syntax::syntax_detail {

template <class Read>
[[nodiscard]] Result<Syntax> parse_with(TokenBuffer tokens, Read read) {
    Syntax syntax;
    syntax.tokens = std::move(tokens);
    const auto end = static_cast<TokenIndex>(syntax.tokens.size());
    // A declaration has a few more nodes than tokens (a type path is a path,
    // a segment and the type): growing past an exact reserve would hold the
    // old array and one twice its size at once.
    syntax.tree.reserve(end + end / 4);
    ParseState state{&syntax.tokens, &syntax.tree, 0};
    Parser input(state, 0, end, Span::call_site());
    try {
        syntax.root = read(input);
        input.expect_end();
        return syntax;
    } catch (ParseError& e) {
        return std::move(e.error);
    }
}

// Entries whose grammar function gives back no node of its own: the root
// covers what they read.
template <class Read>
[[nodiscard]] Result<Syntax> parse_whole(const TokenStream& stream, Read read) {
    return parse_with(flatten(stream), [&](Parser& input) {
        const Tree::Marker start = input.start();
        read(input);
        return input.finish(start, NodeKind::Expr);
    });
}

}  // namespace velk::syntax::syntax_detail
