// The token tree read from and written as flat tokens, for tools and tests
// that work on TokenStream values.
#include <string>
#include <utility>

#include "syntax/print.hpp"
#include "token_tree/entries.hpp"

namespace velk::syntax {

namespace tree_print_detail {

// Appends depth first, so a group's contents lie between its open and close tokens. Recurses once
// per nesting level.
void flatten_into(const TokenStream& stream, TokenBuffer& out) {
    for (const TokenTree& tree : stream.trees) {
        if (const Ident* i = tree.ident()) {
            // A token stores only the number that add_span returns, so the span has to be entered
            // in `out` itself before the push.
            out.push_ident(i->text, out.add_span(i->span), i->origin);
        } else if (const Punct* p = tree.punct()) {
            out.push_punct(p->ch, p->spacing, out.add_span(p->span), p->origin);
        } else if (const Literal* l = tree.literal()) {
            out.push_literal(l->text, out.add_span(l->span), l->origin);
        } else {
            const Group& g = *tree.group();
            // The index is kept until the contents are written, because close_group needs it to
            // pair the two tokens.
            const TokenIndex open = out.open_group(g.delimiter, out.add_span(g.span));
            flatten_into(g.stream, out);
            out.close_group(open);
        }
    }
}

// Every token from `at` up to `end` (exclusive) as it is stored: the printing
// rules were applied when the buffer was written.
void tree_level(const TokenBuffer& buffer, TokenIndex at, TokenIndex end, TokenStream& out) {
    while (at < end) {
        const Token& t = buffer[at];
        const Span span = buffer.span(at);
        switch (t.kind) {
            case TokenKind::Ident:
                // In a leaf, link is the origin and not a partner token. The text is copied into a
                // string of its own, so the stream can outlive the buffer, as it does in
                // print_range.
                out.push(Ident(std::string(buffer.text(at)), span, t.link));
                break;
            case TokenKind::Literal:
                out.push(Literal{std::string(buffer.text(at)), span, t.link});
                break;
            case TokenKind::Punct:
                out.push(Punct{buffer.punct_char(at), t.spacing, span, t.link});
                break;
            case TokenKind::Open: {
                Group g{t.delimiter, TokenStream{}, span};
                // Here link is the close token's index, so the contents are at + 1 up to but
                // excluding link. For `f ( x )` the open token is 1 and its link 3, so only token
                // 2 is read.
                tree_level(buffer, at + 1, t.link, g.stream);
                out.push(std::move(g));
                // Lands on the close token, and the increment below steps past it: 3, then 4 in
                // that example.
                at = t.link;
                break;
            }
            // Not reached while the range holds whole trees, since the Open case jumps over the
            // matching close token.
            case TokenKind::Close:
                break;
        }
        ++at;
    }
}

}  // namespace tree_print_detail

TokenBuffer flatten(const TokenStream& stream) {
    TokenBuffer out;
    tree_print_detail::flatten_into(stream, out);
    return out;
}

TokenStream to_stream(const TokenBuffer& buffer) {
    TokenStream out;
    tree_print_detail::tree_level(buffer, 0, static_cast<TokenIndex>(buffer.size()), out);
    return out;
}

TokenStream print_range(const Syntax& syntax, TokenIndex first, TokenIndex end) {
    return print_range(syntax, first, end, {}, {});
}

TokenStream print_range(const Syntax& syntax, TokenIndex first, TokenIndex end,
                        const std::vector<TokenIndex>& renamed, std::string_view name) {
    TokenBuffer printed;
    // The renamed indices go in as a pointer and a size, so `renamed` must stay alive and
    // unchanged during the call.
    print(syntax, first, end, printed, {renamed.data(), renamed.size(), name});
    return to_stream(printed);
}

}  // namespace velk::syntax
