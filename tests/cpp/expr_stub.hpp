// Stand-ins for the expression parser until it lands: weak symbols, so the
// real definitions in the core library take over as soon as they exist. An
// expression is kept as tokens up to a `,` or `;` of its own level, a const
// argument as its one literal, negated literal, block or path.
#pragma once

#include "syntax/syntax.hpp"

namespace velk {

namespace expr_stub_detail {

inline TokenStream take_until_separator(ParseStream& input) {
    const std::size_t start = input.mark();
    while (!input.at_end() && !input.peek_punct(',') && !input.peek_punct(';')) input.advance();
    if (input.mark() == start) input.expected("an expression");
    return input.tokens_since(start);
}

}  // namespace expr_stub_detail

[[gnu::weak]] Expr parse_expr(ParseStream& input) {
    return Expr{ExprVerbatim{expr_stub_detail::take_until_separator(input)}};
}

[[gnu::weak]] Expr parse_const_argument(ParseStream& input) {
    const std::size_t start = input.mark();
    if (input.peek_punct('-')) input.advance();
    if (input.peek_literal() || input.peek_group(Delimiter::Brace) || input.peek_any_ident() ||
        input.peek_group(Delimiter::None)) {
        input.advance();
    } else {
        input.expected("a const argument");
    }
    return Expr{ExprVerbatim{input.tokens_since(start)}};
}

[[gnu::weak]] void print(const Expr& expr, Printer& out) {
    if (const auto* verbatim = std::get_if<ExprVerbatim>(&expr.value)) out.tokens(verbatim->tokens);
}

}  // namespace velk
