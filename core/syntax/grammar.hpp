// The grammar: functions that read one syntax form each from a Parser, open
// and complete its node, and mark the tokens they take. They build no typed
// node and return nothing but, where a caller needs it, the node they built.
#pragma once

#include "syntax/parser.hpp"

namespace velk::syntax::grammar {

// Paths, bounds and types.
enum class PathStyle : std::uint8_t { Type, Expr, Mod };

// An identifier that may be a name (syntax::is_name) `n` trees ahead.
[[nodiscard]] bool peek_name(const Parser& input, std::size_t n = 0);
TokenIndex parse_name(Parser& input);

NodeIndex parse_lifetime(Parser& input);
NodeIndex parse_path(Parser& input, PathStyle style);
// A path with an optional qualified self type in front.
struct QualifiedPath {
    NodeIndex path;
    bool qualified;  // `<T as Trait>::` or `<T>::` came first
};
QualifiedPath parse_qpath(Parser& input, PathStyle style);
void parse_angle_bracketed(Parser& input);
void parse_return_type(Parser& input);
NodeIndex parse_type(Parser& input);
NodeIndex parse_type_no_plus(Parser& input);
void parse_bounds(Parser& input);
void parse_type_param_bound(Parser& input);
bool parse_optional_binder(Parser& input);
void parse_binder(Parser& input);
void parse_lifetime_bounds(Parser& input);
// `!` and a delimited body after a macro's path; gives the body's open token.
TokenIndex parse_macro_rest(Parser& input, Tree::Marker start);

// Attributes, generics and the declaration.
void parse_outer_attributes(Parser& input);
void parse_inner_attributes(Parser& input);
void parse_visibility(Parser& input);
void parse_generics(Parser& input);
void parse_where_clause(Parser& input);
NodeIndex parse_where_predicate(Parser& input);
NodeIndex parse_derive_input(Parser& input);

// Expressions.
void parse_expr(Parser& input);
void parse_const_argument(Parser& input);
void parse_pat(Parser& input);
void parse_block(Parser& input);

}  // namespace velk::syntax::grammar
