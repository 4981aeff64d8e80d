// Expressions, wherever a declaration holds one: array lengths, const
// arguments, const parameter defaults and enum discriminants. Every type inside
// (turbofish arguments, `as` casts, `let` and closure annotations, qualified
// paths) is a type node and every label is a lifetime node; macro bodies stay
// tokens.
#pragma once

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "syntax/attr.hpp"
#include "syntax/box.hpp"
#include "syntax/generics.hpp"
#include "syntax/mac.hpp"
#include "syntax/pat.hpp"
#include "syntax/path.hpp"
#include "syntax/stmt.hpp"
#include "syntax/ty.hpp"

namespace velk {

struct Expr;

// A literal token, or `true` / `false`.
struct Lit {
    std::variant<Literal, Ident> token;
};

// `'label:`
struct Label {
    Lifetime name;
    Span colon_token{};
};

// A field name or a tuple index, as in `x.name`, `x.0`, `S { 0: v }`.
using Member = std::variant<Ident, Literal>;

// Binary operators; `text` is one of `+ - * / % && || ^ & | << >> == < <= != >=
// > += -= *= /= %= ^= &= |= <<= >>=`, `spans` one span per character.
struct BinOp {
    std::string_view text;
    Span3 spans{};
};

// `*`, `!`, `-`
struct UnOp {
    char op = '-';
    Span span{};
};

struct ExprArray {
    std::vector<Attribute> attrs;
    Span bracket_token{};
    Punctuated<Expr> elems;
};

struct ExprAssign {
    std::vector<Attribute> attrs;
    Box<Expr> left;
    Span eq_token{};
    Box<Expr> right;
};

// `async move { ... }`
struct ExprAsync {
    std::vector<Attribute> attrs;
    Span async_token{};
    std::optional<Span> move_token;
    Block block;
};

struct ExprAwait {
    std::vector<Attribute> attrs;
    Box<Expr> base;
    Span dot_token{};
    Span await_token{};
};

struct ExprBinary {
    std::vector<Attribute> attrs;
    Box<Expr> left;
    BinOp op;
    Box<Expr> right;
};

// `'label: { ... }`, `{ ... }`
struct ExprBlock {
    std::vector<Attribute> attrs;
    std::optional<Label> label;
    Block block;
};

// `break 'label value`
struct ExprBreak {
    std::vector<Attribute> attrs;
    Span break_token{};
    std::optional<Lifetime> label;
    OptionalBox<Expr> expr;
};

struct ExprCall {
    std::vector<Attribute> attrs;
    Box<Expr> func;
    Span paren_token{};
    Punctuated<Expr> args;
};

// `expr as T`
struct ExprCast {
    std::vector<Attribute> attrs;
    Box<Expr> expr;
    Span as_token{};
    Box<Type> ty;
};

// `pat: T` of a closure's parameters.
struct ClosureParam {
    std::vector<Attribute> attrs;
    Pat pat;
    std::optional<Span> colon_token;
    OptionalBox<Type> ty;
};

// `for<'a> const static async move |a: A, b| -> R { ... }`
struct ExprClosure {
    std::vector<Attribute> attrs;
    OptionalBox<BoundLifetimes> lifetimes;
    std::optional<Span> const_token;
    std::optional<Span> static_token;
    std::optional<Span> async_token;
    std::optional<Span> move_token;
    Span or1_token{};
    Punctuated<ClosureParam> inputs;
    Span or2_token{};
    ReturnType output;
    Box<Expr> body;
};

// `const { ... }`
struct ExprConst {
    std::vector<Attribute> attrs;
    Span const_token{};
    Block block;
};

struct ExprContinue {
    std::vector<Attribute> attrs;
    Span continue_token{};
    std::optional<Lifetime> label;
};

// `base.member`
struct ExprField {
    std::vector<Attribute> attrs;
    Box<Expr> base;
    Span dot_token{};
    Member member;
};

struct ExprForLoop {
    std::vector<Attribute> attrs;
    std::optional<Label> label;
    Span for_token{};
    Box<Pat> pat;
    Span in_token{};
    Box<Expr> expr;
    Block body;
};

// An expression in invisible delimiters.
struct ExprGroup {
    std::vector<Attribute> attrs;
    Span group_token{};
    Box<Expr> expr;
};

// `if cond { ... } else ...`; the else branch is a block or another `if`.
struct ExprIf {
    std::vector<Attribute> attrs;
    Span if_token{};
    Box<Expr> cond;
    Block then_branch;
    std::optional<Span> else_token;
    OptionalBox<Expr> else_branch;
};

struct ExprIndex {
    std::vector<Attribute> attrs;
    Box<Expr> expr;
    Span bracket_token{};
    Box<Expr> index;
};

// `_`
struct ExprInfer {
    std::vector<Attribute> attrs;
    Span underscore_token{};
};

// `let pat = expr` in a condition.
struct ExprLet {
    std::vector<Attribute> attrs;
    Span let_token{};
    Box<Pat> pat;
    Span eq_token{};
    Box<Expr> expr;
};

struct ExprLit {
    std::vector<Attribute> attrs;
    Lit lit;
};

struct ExprLoop {
    std::vector<Attribute> attrs;
    std::optional<Label> label;
    Span loop_token{};
    Block body;
};

struct ExprMacro {
    std::vector<Attribute> attrs;
    Macro mac;
};

// `pat if guard => body,`
struct Arm {
    std::vector<Attribute> attrs;
    Pat pat;
    std::optional<Span> if_token;
    OptionalBox<Expr> guard;
    Span2 fat_arrow_token{};
    Box<Expr> body;
    std::optional<Span> comma;
};

struct ExprMatch {
    std::vector<Attribute> attrs;
    Span match_token{};
    Box<Expr> expr;
    Span brace_token{};
    std::vector<Attribute> inner_attrs;
    std::vector<Arm> arms;
};

// `receiver.method::<T>(args)`
struct ExprMethodCall {
    std::vector<Attribute> attrs;
    Box<Expr> receiver;
    Span dot_token{};
    Ident method;
    std::optional<AngleBracketedGenericArguments> turbofish;
    Span paren_token{};
    Punctuated<Expr> args;
};

struct ExprParen {
    std::vector<Attribute> attrs;
    Span paren_token{};
    Box<Expr> expr;
};

// `a::b::<T>`, `<T as Trait>::CONST`
struct ExprPath {
    std::vector<Attribute> attrs;
    OptionalBox<QSelf> qself;
    Path path;
};

struct ExprRange {
    std::vector<Attribute> attrs;
    OptionalBox<Expr> start;
    RangeLimits limits;
    OptionalBox<Expr> end;
};

// `&raw const place`, `&raw mut place`
struct ExprRawAddr {
    std::vector<Attribute> attrs;
    Span and_token{};
    Span raw_token{};
    bool mutable_ = false;
    Span const_or_mut_token{};
    Box<Expr> expr;
};

// `&mut expr`
struct ExprReference {
    std::vector<Attribute> attrs;
    Span and_token{};
    std::optional<Span> mut_token;
    Box<Expr> expr;
};

// `[expr; len]`
struct ExprRepeat {
    std::vector<Attribute> attrs;
    Span bracket_token{};
    Box<Expr> expr;
    Span semi_token{};
    Box<Expr> len;
};

struct ExprReturn {
    std::vector<Attribute> attrs;
    Span return_token{};
    OptionalBox<Expr> expr;
};

// `field: value`, or `field` in shorthand (no colon).
struct FieldValue {
    std::vector<Attribute> attrs;
    Member member;
    std::optional<Span> colon_token;
    Box<Expr> expr;
};

// `Path { a: 1, b, ..base }`
struct ExprStruct {
    std::vector<Attribute> attrs;
    OptionalBox<QSelf> qself;
    Path path;
    Span brace_token{};
    Punctuated<FieldValue> fields;
    std::optional<Span2> dot2_token;
    OptionalBox<Expr> rest;
};

// `expr?`
struct ExprTry {
    std::vector<Attribute> attrs;
    Box<Expr> expr;
    Span question_token{};
};

// `try { ... }`
struct ExprTryBlock {
    std::vector<Attribute> attrs;
    Span try_token{};
    Block block;
};

struct ExprTuple {
    std::vector<Attribute> attrs;
    Span paren_token{};
    Punctuated<Expr> elems;
};

struct ExprUnary {
    std::vector<Attribute> attrs;
    UnOp op;
    Box<Expr> expr;
};

struct ExprUnsafe {
    std::vector<Attribute> attrs;
    Span unsafe_token{};
    Block block;
};

struct ExprWhile {
    std::vector<Attribute> attrs;
    std::optional<Label> label;
    Span while_token{};
    Box<Expr> cond;
    Block body;
};

struct ExprYield {
    std::vector<Attribute> attrs;
    Span yield_token{};
    OptionalBox<Expr> expr;
};

// Expression syntax kept as tokens.
struct ExprVerbatim {
    TokenStream tokens;
};

// An expression is as wide as a literal, the commonest form in a declaration
// (array lengths, discriminants); the forms that are wider are boxed. Read a
// form with get_node_if / visit_node, which look through the box.
struct Expr {
    std::variant<ExprVerbatim, ExprArray, ExprAssign, Box<ExprAsync>, ExprAwait, Box<ExprBinary>,
                 Box<ExprBlock>, Box<ExprBreak>, Box<ExprCall>, ExprCast, Box<ExprClosure>,
                 Box<ExprConst>, Box<ExprContinue>, Box<ExprField>, Box<ExprForLoop>, ExprGroup,
                 Box<ExprIf>, ExprIndex, ExprInfer, ExprLet, ExprLit, Box<ExprLoop>, Box<ExprMacro>,
                 Box<ExprMatch>, Box<ExprMethodCall>, ExprParen, ExprPath, Box<ExprRange>,
                 Box<ExprRawAddr>, ExprReference, ExprRepeat, ExprReturn, Box<ExprStruct>, ExprTry,
                 Box<ExprTryBlock>, ExprTuple, ExprUnary, Box<ExprUnsafe>, Box<ExprWhile>, ExprYield>
        value;
};

// A full expression, struct literals allowed.
[[nodiscard]] Expr parse_expr(ParseStream& input);
// An expression where `Path {` does not start a struct literal (conditions,
// `match` scrutinees, `for` iterators).
[[nodiscard]] Expr parse_expr_no_struct(ParseStream& input);
// A const generic argument: a literal, a negated literal, a block, or (in
// const parameter defaults) a path.
[[nodiscard]] Expr parse_const_argument(ParseStream& input);
[[nodiscard]] Lit parse_lit(ParseStream& input);
void print(const Expr& expr, Printer& out);
void print(const Lit& lit, Printer& out);
void print(const Label& label, Printer& out);
void print(const Arm& arm, Printer& out);

}  // namespace velk
