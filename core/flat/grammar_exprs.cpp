// Expressions.
//
// Not yet the expression grammar: the constant forms that generic arguments
// take are read, and any other expression is taken as unparsed tokens up to
// the next `,` or `;` of its level. Until the full grammar (with patterns,
// statements and items in blocks) is here, the walks do not enter array
// lengths, discriminants or blocks, and a malformed expression is not refused.
#include "flat/grammar.hpp"

namespace velk::flat::grammar {

void parse_expr(Parser& input) {
    const Depth depth(input);
    const Tree::Marker start = input.start();
    if (input.at_end() || input.peek_punct(',') || input.peek_punct(';')) input.expected("an expression");
    while (!input.at_end() && !input.peek_punct(',') && !input.peek_punct(';')) {
        input.advance_verbatim();
    }
    input.finish(start, NodeKind::Expr);
}

void parse_const_argument(Parser& input) {
    const Tree::Marker start = input.start();
    if (input.peek_literal() || input.peek_ident("true") || input.peek_ident("false")) {
        input.advance();
    } else if (input.peek_punct('-') && input.peek_literal(1)) {
        input.advance();
        input.advance();
    } else if (input.peek_group(Delimiter::Brace) || input.peek_group(Delimiter::None)) {
        input.advance_verbatim();
    } else if (input.peek_any_ident() || input.peek_op("::")) {
        const Tree::Marker path = input.start();
        parse_path(input, PathStyle::Expr);
        input.finish(path, NodeKind::ExprPath);
    } else {
        input.expected("one of: literal, `-`, curly braces, identifier");
    }
    input.finish(start, NodeKind::Expr);
}

}  // namespace velk::flat::grammar
