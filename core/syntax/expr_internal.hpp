// What the expression, pattern and statement parsers share among themselves
// and nobody else needs: statement-position expressions, the rules for when a
// block-like expression ends a statement or a match arm, and range limits.
#pragma once

#include <vector>

#include "syntax/expr.hpp"

namespace velk {

// An expression in statement position or as a match arm's body: a block-like
// expression (`if`, `match`, `loop`, a block, ...) ends there unless a method
// call, field access or `?` continues it, so `match x {} - 1` is two statements.
// `attrs` were read by the caller and go to the leftmost operand.
[[nodiscard]] Box<Expr> parse_expr_early(ParseStream& input, std::vector<Attribute> attrs);

// `parse_expr` with the result on the heap.
[[nodiscard]] Box<Expr> parse_expr_boxed(ParseStream& input);

// `parse_pat_multi` and `parse_pat_single` with the result on the heap: the
// recursive parsers keep nothing large on the stack (see expr.cpp).
[[nodiscard]] Box<Pat> parse_pat_multi_boxed(ParseStream& input);
[[nodiscard]] Box<Pat> parse_pat_single_boxed(ParseStream& input);

// Whether `expr` needs a `;` after it to be followed by another statement.
[[nodiscard]] bool requires_semi_to_be_stmt(const Expr& expr);
// Whether `expr` as a match arm's body needs a `,` before the next arm.
[[nodiscard]] bool requires_comma_to_be_match_arm(const Expr& expr);

// `..`, `..=` or `...` at the cursor.
[[nodiscard]] bool peek_range_limits(const ParseStream& input);
[[nodiscard]] RangeLimits parse_range_limits(ParseStream& input);
void print(const RangeLimits& limits, Printer& out);

// `const { ... }`, the cursor on `const`.
[[nodiscard]] ExprConst parse_const_block(ParseStream& input);

// The attributes of any expression node; null for verbatim expressions.
[[nodiscard]] std::vector<Attribute>* expr_attrs(Expr& expr);
// Puts `attrs` in front of the attributes `expr` already has.
void prepend_attrs(Expr& expr, std::vector<Attribute> attrs);

}  // namespace velk
