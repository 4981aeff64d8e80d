// Expressions, patterns, blocks and statements: parsed from lexed text and
// printed back, their structure (precedence, struct-literal restriction,
// labels, tuple indices), their errors and the nesting limit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lexer/lexer.hpp"
#include "syntax/syntax.hpp"
#include "syntax/visit.hpp"
#include "lex_or_fail.hpp"

namespace {

using velk::Expr;
using velk::Pat;
using velk::Span;
using velk::SpannedError;
using velk::TokenStream;
using velk::TokenTree;

using velk_test::lex_or_fail;

// Runs `parse` over all of `tokens`; a parse that leaves tokens over fails.
template <class Parse>
auto parse_all(const TokenStream& tokens, Parse parse)
    -> velk::Result<decltype(parse(std::declval<velk::ParseStream&>()))> {
    velk::ParseContext ctx;
    velk::ParseStream input(tokens, Span::call_site(), ctx);
    try {
        auto node = parse(input);
        input.expect_end();
        return node;
    } catch (const velk::ParseError& e) {
        return e.error;
    }
}

Expr parse_expr_all(velk::ParseStream& input) {
    return velk::parse_expr(input);
}
Pat parse_pat_all(velk::ParseStream& input) {
    return velk::parse_pat_multi(input);
}
velk::Block parse_block_all(velk::ParseStream& input) {
    return velk::parse_block(input);
}

std::string place(const Span& span) {
    if (span.origin != Span::Origin::Text) return "call site";
    return std::to_string(span.start.line) + ":" + std::to_string(span.start.column);
}

std::string describe(const SpannedError& error) {
    const velk::ErrorMessage& m = error.messages.at(0);
    return m.text + " @" + place(m.start);
}

template <class Node>
Node value_or_fail(velk::Result<Node> result, std::string_view text) {
    if (const auto* error = std::get_if<SpannedError>(&result)) {
        ADD_FAILURE() << "`" << text << "`: " << describe(*error);
        throw std::runtime_error("parse failed");
    }
    return std::get<Node>(std::move(result));
}

Expr expr_of(std::string_view text) {
    return value_or_fail(parse_all(lex_or_fail(text), parse_expr_all), text);
}

// Where the printed tokens depart from the lexed ones in kind, text or
// delimiter (spacing is canonicalised by the printer), or where a printed
// token lost its span; empty when they agree.
std::string difference(const TokenStream& original, const TokenStream& printed) {
    for (std::size_t k = 0; k < original.size() || k < printed.size(); ++k) {
        if (k >= original.size() || k >= printed.size()) {
            return "lengths differ: `" + velk::to_string(original) + "` printed as `" +
                   velk::to_string(printed) + "`";
        }
        const TokenTree& a = original.trees[k];
        const TokenTree& b = printed.trees[k];
        const bool same_kind = a.node.index() == b.node.index();
        const bool same_text =
            same_kind && (a.group() != nullptr ? a.group()->delimiter == b.group()->delimiter
                                               : velk::to_string(a) == velk::to_string(b));
        if (!same_text)
            return "`" + velk::to_string(a) + "` printed as `" + velk::to_string(b) + "`";
        if (!(a.span() == b.span())) return "`" + velk::to_string(a) + "` lost its span";
        if (a.group() != nullptr) {
            std::string inner = difference(a.group()->stream, b.group()->stream);
            if (!inner.empty()) return inner;
        }
    }
    return "";
}

template <class Parse>
std::string round_trip_problem(std::string_view text, Parse parse) {
    const TokenStream tokens = lex_or_fail(text);
    auto parsed = parse_all(tokens, parse);
    if (const auto* error = std::get_if<SpannedError>(&parsed))
        return "parse error: " + describe(*error);
    return difference(tokens, velk::to_tokens(std::get<0>(parsed)));
}

// ---------------------------------------------------------------------------
// Round trips
// ---------------------------------------------------------------------------

TEST(ExprRoundTrip, EveryExpressionFormPrintsBackTheTokensItWasParsedFrom) {
    // clang-format off
    const char* const cases[] = {
        // literals and paths
        "1", "\"s\"", "b'a'", "1.5e3", "'c'", "r#\"raw\"#", "true", "false", "_",
        "x", "r#type", "a::b::C", "::std::mem::size_of::<T>()", "Vec::<T>::new()",
        "<T as Trait>::C", "<T>::f", "<[u8]>::len(x)", "Self::X", "crate::X", "super::X", "self.x",
        "<Vec<u8> as IntoIterator>::Item::default()",
        // operators
        "a + b * c - d / e % f", "a << b >> c", "a & b | c ^ d", "a && b || c", "a == b", "a != b",
        "a < b", "a <= b", "a > b", "a >= b", "a = b = c", "a += 1", "a <<= 2", "a >>= 3", "a -= b",
        "a |= b", "a ^= b", "a &= b", "a %= b", "a *= b", "a /= b", "!a", "-a", "*a", "&a", "&mut a",
        "&&a", "& &mut a", "&raw const x", "&raw mut x", "a as u8 as u16", "x as *const T", "x?",
        "x.await", "x.0", "x.f", "x.f()", "x.f::<T>(1, 2,)", "f(a)(b)", "a[0][1]", "a - -b",
        "x.await?.0.len()", "1.max(2)",
        // ranges
        "..", "a..", "..b", "a..b", "a..=b", "..=b", "x[1..]", "f(..)", "&..5",
        // arrays, tuples, parentheses
        "[]", "[1, 2, 3,]", "[0; N]", "[[0u8; 4]; 2]", "()", "(a,)", "(a, b)", "(a)", "((a, b),)",
        // blocks
        "{}", "{ 1 }", "unsafe { f() }", "const { 3 }", "async move {}", "async { x.await }", "try { x? }",
        "'a: { break 'a 1 }",
        // control flow
        "if a { b } else if c { d } else { e }", "if let Some(x) = y && x > 0 {}",
        "if let A | B = c {}", "while let Some(x) = it.next() {}",
        "'outer: for x in 0..10 { continue 'outer; }", "loop { break; }",
        "match x { 0 => a, 1 | 2 if c => { b } _ => {} }", "match x { A => 1, }", "match x {}",
        "match x { #![allow(x)] #[cfg(a)] | A => if a { 1 } else { 2 } B => m!(), }",
        // jumps
        "return", "return 1", "break", "break 'l", "break 'l 1", "continue", "continue 'l", "yield 1",
        "yield",
        // closures
        "|| 1", "|x| x + 1", "|x: u8, y| -> u8 { x }", "move || x", "async || 1", "async move |x| x",
        "for<'a> |x: &'a u8| *x", "|&x, (a, b): (u8, u8)| a", "|#[attr] x| x", "static || 1",
        "|_| ()", "|| || 1",
        // struct literals
        "S { a, b: 1, ..base }", "S::<T> {}", "<S as T>::Assoc { x: 1 }", "S { 0: a, 1: b }", "S { a, }",
        "S { ..Default::default() }", "a::S { x: S { y } }",
        // macros
        "m!(a, b)", "m![1]", "m! {}", "a::m!(x)", "::core::panic!()",
        // attributes
        "#[attr] x", "#[a] x + #[b] y", "#[a] - #[b] x",
        // what declarations hold
        "1 << 3", "-1", "Foo::X as isize", "(1 + 2) * 3", "if cfg!(x) { 1 } else { 2 }",
        "size_of::<T>() * 2", "{ const X: usize = 3; X }", "'l: loop { break 'l 3 }",
        "core::mem::size_of::<Option<&'static str>>()",
    };
    // clang-format on
    for (const char* text : cases) {
        EXPECT_EQ(round_trip_problem(text, parse_expr_all), "") << text;
    }
}

TEST(ExprRoundTrip, EveryPatternFormPrintsBackTheTokensItWasParsedFrom) {
    // clang-format off
    const char* const cases[] = {
        "x", "ref x", "ref mut x", "mut x", "x @ 1..=5", "x @ (A | B)", "_", "1", "-1", "b\"ab\"",
        "true", "'a'..='z'", "..=5", "5..", "1..5", "-10..=-1", "A::B", "A::B..=A::C", "<T as Tr>::C",
        "Self", "S(a, ..)", "S()", "S { a, ref mut b, c: 1, .. }", "S { 0: x, 1: _ }", "S {}",
        "S { #[cfg(x)] a, .. }", "(a, b)", "(a,)", "()", "(..)", "(a, .., b)", "(a)", "[a, .., b]",
        "[a, rest @ ..]", "[]", "[5.., x]", "&x", "&mut x", "&&x", "&(a, b)", "| A | B", "A | B | C",
        "(A | B)", "m!()", "a::m![x]", "const { 3 }", "const { 1 }..=const { 2 }", "box x",
        "Some(ref x) | None", "E::V { x: [a, ..], .. }", "crate::A", "super::A", "self::A",
    };
    // clang-format on
    for (const char* text : cases) {
        EXPECT_EQ(round_trip_problem(text, parse_pat_all), "") << text;
    }
}

TEST(ExprRoundTrip, EveryStatementFormPrintsBackTheTokensItWasParsedFrom) {
    // clang-format off
    const char* const cases[] = {
        "{ let x: u8 = 1; let Some(y) = z else { return }; let _; let (a, b); x }",
        "{ let S { a, .. } = s; let [x, ..] = v else { panic!() }; }",
        "{ #![allow(x)] ; ; 1 }",
        "{ if a {} match b {} loop {} while c {} for x in y {} {} unsafe {} 'l: {} x }",
        "{ x; y }",
        "{ f(); g() }",
        "{ m! {} m!(); m![] }",
        "{ #[cfg(x)] let a = 1; #[cfg(y)] f(); #[inline] fn g() {} }",
        // items, kept as their tokens
        "{ fn f() -> [u8; 3] { [0; 3] } const X: usize = { 3 }; struct S; struct T { a: u8 } x }",
        "{ enum E { A = { 1 } } use a::{b, c}; impl S {} impl<T: Fn() -> u8> Tr for S<T> {} }",
        "{ macro_rules! m { () => {} } m!() }",
        "{ macro_rules! n ( () => {} ); }",
        "{ pub(crate) fn f() {} unsafe fn g() {} const fn h() {} const unsafe fn i() {} async fn j() {} }",
        "{ static X: u8 = 1; static mut Y: u8 = 2; type A = u8; trait T {} mod m {} mod n; }",
        "{ extern \"C\" {} extern crate core; union U { a: u8 } unsafe impl Send for S {} }",
        "{ const _: () = (); pub struct P<const N: usize = { 3 }>; fn g() where [(); 1]: {} }",
        "{ struct W(u8) where u8: Copy; fn k() -> Foo<{ 3 }> { x } }",
        // block-like expressions end a statement unless a method call, a field or `?` follows
        "{ match x {}.len(); if a { b } else { c }.f()? }",
        "{ { 1 } - 1 }",
        "{ const { 1 } }",
        "{ static || 1; const || 2; async move {}; }",
    };
    // clang-format on
    for (const char* text : cases) {
        EXPECT_EQ(round_trip_problem(text, parse_block_all), "") << text;
    }
}

// ---------------------------------------------------------------------------
// Structure
// ---------------------------------------------------------------------------

std::string tokens_text(const Expr& e) {
    return velk::to_string(velk::to_tokens(e));
}

std::string limits_text(const velk::RangeLimits& limits) {
    switch (limits.kind) {
        case velk::RangeLimits::Kind::HalfOpen:
            return "..";
        case velk::RangeLimits::Kind::Closed:
            return "..=";
        case velk::RangeLimits::Kind::Dots3:
            return "...";
    }
    return "?";
}

// The tree with every operator application parenthesized.
std::string grouped(const Expr& expr) {
    return velk::visit_node(
        [&expr](const auto& e) -> std::string {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, velk::ExprBinary>) {
                return "(" + grouped(*e.left) + " " + std::string(e.op.text) + " " +
                       grouped(*e.right) + ")";
            } else if constexpr (std::is_same_v<T, velk::ExprAssign>) {
                return "(" + grouped(*e.left) + " = " + grouped(*e.right) + ")";
            } else if constexpr (std::is_same_v<T, velk::ExprUnary>) {
                return "(" + std::string(1, e.op.op) + grouped(*e.expr) + ")";
            } else if constexpr (std::is_same_v<T, velk::ExprReference>) {
                return std::string("(&") + (e.mut_token ? "mut " : "") + grouped(*e.expr) + ")";
            } else if constexpr (std::is_same_v<T, velk::ExprCast>) {
                return "(" + grouped(*e.expr) + " as " + velk::to_string(velk::to_tokens(*e.ty)) +
                       ")";
            } else if constexpr (std::is_same_v<T, velk::ExprRange>) {
                return "(" + (e.start ? grouped(*e.start) : "") + limits_text(e.limits) +
                       (e.end ? grouped(*e.end) : "") + ")";
            } else if constexpr (std::is_same_v<T, velk::ExprField>) {
                const auto* name = std::get_if<velk::Ident>(&e.member);
                return "(" + grouped(*e.base) + "." +
                       (name != nullptr ? name->text : std::get<velk::Literal>(e.member).text) +
                       ")";
            } else if constexpr (std::is_same_v<T, velk::ExprMethodCall>) {
                std::string args;
                for (const Expr& a : e.args.items) args += (args.empty() ? "" : ", ") + grouped(a);
                return "(" + grouped(*e.receiver) + "." + e.method.text + "(" + args + "))";
            } else if constexpr (std::is_same_v<T, velk::ExprTry>) {
                return "(" + grouped(*e.expr) + "?)";
            } else if constexpr (std::is_same_v<T, velk::ExprIndex>) {
                return "(" + grouped(*e.expr) + "[" + grouped(*e.index) + "])";
            } else if constexpr (std::is_same_v<T, velk::ExprLet>) {
                return "(let " + velk::to_string(velk::to_tokens(*e.pat)) + " = " +
                       grouped(*e.expr) + ")";
            } else if constexpr (std::is_same_v<T, velk::ExprIf>) {
                return "if " + grouped(*e.cond) + " " +
                       velk::to_string(velk::to_tokens(e.then_branch));
            } else if constexpr (std::is_same_v<T, velk::ExprClosure>) {
                return "(|| " + grouped(*e.body) + ")";
            } else {
                return tokens_text(expr);
            }
        },
        expr.value);
}

TEST(ExprStructure, OperatorsBindWithRustsPrecedenceAndAssociativity) {
    struct Case {
        const char* text;
        const char* grouped;
    };
    const Case cases[] = {
        {"a + b * c", "(a + (b * c))"},
        {"a * b + c", "((a * b) + c)"},
        {"a - b - c", "((a - b) - c)"},
        {"a / b * c % d", "(((a / b) * c) % d)"},
        {"a as u8 + b", "((a as u8) + b)"},
        {"a + b as u8", "(a + (b as u8))"},
        {"a as u8 * b", "((a as u8) * b)"},
        {"a as u64 <= b", "((a as u64) <= b)"},
        {"a as core::primitive::u8 <= b", "((a as core :: primitive :: u8) <= b)"},
        {"a as usize <<= 2", "((a as usize) <<= 2)"},
        {"a as *const u8 <= p", "((a as * const u8) <= p)"},
        {"a as &'a mut T <<= 1", "((a as & 'a mut T) <<= 1)"},
        {"a as Vec<u8> <= b", "((a as Vec < u8 >) <= b)"},
        {"a as Vec<<T as Tr>::A> < b", "((a as Vec < < T as Tr > :: A >) < b)"},
        {"-a as u8", "((-a) as u8)"},
        {"-a.b()", "(-(a.b()))"},
        {"*a.b", "(*(a.b))"},
        {"&a[0]", "(&(a[0]))"},
        {"!x?", "(!(x?))"},
        {"&&x", "(&(&x))"},
        {"&mut *x", "(&mut (*x))"},
        {"a - -b", "(a - (-b))"},
        {"x..y == z", "(x..(y == z))"},
        {"a || b..c && d", "((a || b)..(c && d))"},
        {"..a + b", "(..(a + b))"},
        {"a = b..c", "(a = (b..c))"},
        {"a = b = c", "(a = (b = c))"},
        {"a += b -= c", "(a += (b -= c))"},
        {"a = b || c", "(a = (b || c))"},
        {"a || b && c", "(a || (b && c))"},
        {"a && b || c", "((a && b) || c)"},
        {"a == b && c != d", "((a == b) && (c != d))"},
        {"a < b || c > d", "((a < b) || (c > d))"},
        {"a | b ^ c & d", "(a | (b ^ (c & d)))"},
        {"a & b == c", "((a & b) == c)"},
        {"a << b + c", "(a << (b + c))"},
        {"a >> b < c", "((a >> b) < c)"},
        {"1 + 2 * 3 - 4 / 5 % 6", "((1 + (2 * 3)) - ((4 / 5) % 6))"},
        {"x.0.1", "((x.0).1)"},
        {"|x| x + 1", "(|| (x + 1))"},
        {"a = |x| x = 1", "(a = (|| (x = 1)))"},
        {"if let A = b && c {}", "if ((let A = b) && c) {}"},
        {"if let A = b == c || d {}", "if ((let A = (b == c)) || d) {}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grouped(expr_of(c.text)), c.grouped) << c.text;
    }
}

TEST(ExprStructure, StructLiteralsAreNotTakenInConditions) {
    // In a condition `S {}` is the path `S` and then the body.
    const Expr cond_if = expr_of("if x == S {}");
    const auto& if_expr = velk::get_node<velk::ExprIf>(cond_if.value);
    EXPECT_EQ(grouped(*if_expr.cond), "(x == S)");
    EXPECT_TRUE(if_expr.then_branch.stmts.empty());

    const Expr in_match = expr_of("match S { _ => 1 }");
    EXPECT_TRUE(std::holds_alternative<velk::ExprPath>(
        velk::get_node<velk::ExprMatch>(in_match.value).expr->value));

    const Expr in_while = expr_of("while a < b { x }");
    EXPECT_EQ(grouped(*velk::get_node<velk::ExprWhile>(in_while.value).cond), "(a < b)");

    const Expr in_for = expr_of("for x in v {}");
    EXPECT_TRUE(std::holds_alternative<velk::ExprPath>(
        velk::get_node<velk::ExprForLoop>(in_for.value).expr->value));

    // Inside parentheses, brackets and blocks a struct literal is allowed again.
    const Expr parenthesized = expr_of("if x == (S {}) {}");
    EXPECT_EQ(tokens_text(*velk::get_node<velk::ExprIf>(parenthesized.value).cond), "x == ( S {} )");

    // An open range in a condition ends before the body.
    const Expr range = expr_of("for i in 0.. {}");
    EXPECT_EQ(grouped(*velk::get_node<velk::ExprForLoop>(range.value).expr), "(0..)");

    // Elsewhere `S {}` is a struct literal.
    EXPECT_TRUE(velk::holds_node<velk::ExprStruct>(
        velk::get_node<velk::ExprBinary>(expr_of("x == S {}").value).right->value));
}

// Labels, types and lifetimes must be nodes the traversals reach.
struct Collector : velk::Visit {
    std::vector<std::string> seen;
    void visit_lifetime(const velk::Lifetime& node) override { seen.push_back(node.text()); }
    void visit_type(const velk::Type& node) override {
        seen.push_back("type " + velk::to_string(velk::to_tokens(node)));
        velk::visit::visit_type(*this, node);
    }
};

TEST(ExprStructure, LabelsAreLifetimesAndEveryTypeIsATypeNode) {
    const Expr e = expr_of(
        "'outer: loop { let x: &'a u8 = f::<Vec<T>>(y as u16); "
        "let c = |p: P| -> R { <Q as Tr>::C }; "
        "break 'outer S::<W> { v: 1 }; continue 'outer }");
    Collector collector;
    collector.visit_expr(e);
    const std::vector<std::string> expected = {
        "'outer", "type & 'a u8", "'a",     "type u8", "type Vec < T >", "type T", "type u16",
        "type P", "type R",       "type Q", "'outer",  "type W",         "'outer"};
    EXPECT_EQ(collector.seen, expected);
}

TEST(ExprStructure, AFloatAfterADotIsTwoTupleIndices) {
    const Expr e = expr_of("x.0.1");
    const auto& outer = velk::get_node<velk::ExprField>(e.value);
    const auto& inner = velk::get_node<velk::ExprField>(outer.base->value);
    const auto& second = std::get<velk::Literal>(outer.member);
    const auto& first = std::get<velk::Literal>(inner.member);
    EXPECT_EQ(first.text, "0");
    EXPECT_EQ(second.text, "1");
    // The pieces point at their own columns, and no longer at the compiler's
    // float token.
    EXPECT_EQ(first.span.start.column, 2u);
    EXPECT_EQ(first.span.end_offset, 3u);
    EXPECT_EQ(outer.dot_token.start.column, 3u);
    EXPECT_EQ(second.span.start.column, 4u);
    EXPECT_EQ(first.origin, velk::kNoOrigin);
    EXPECT_EQ(second.origin, velk::kNoOrigin);
    // Printed as `x . 0 . 1`: five tokens that the compiler reads back the same.
    EXPECT_EQ(velk::to_tokens(e).size(), 5u);
}

TEST(ExprStructure, AnEmptyClosureParameterListIsTwoBars) {
    for (const char* text : {"|| 1", "move || 1", "async || 1", "|| || 1"}) {
        const Expr e = expr_of(text);
        const auto& closure = velk::get_node<velk::ExprClosure>(e.value);
        EXPECT_TRUE(closure.inputs.empty()) << text;
    }
    const Expr params = expr_of("|a, (b, c): (u8, u8), _| a");
    EXPECT_EQ(velk::get_node<velk::ExprClosure>(params.value).inputs.size(), 3u);
    // `a || b` is still the operator.
    EXPECT_EQ(grouped(expr_of("a || b")), "(a || b)");
}

TEST(ExprStructure, StatementsEndWhereRustEndsThem) {
    const velk::Block block = value_or_fail(
        parse_all(lex_or_fail("{ fn f() -> [u8; 3] { [0; 3] } const X: usize = { 3 }; "
                              "use a::{b, c}; macro_rules! m { () => {} } m! {} m!(); "
                              "if a {} - 1; ; x }"),
                  parse_block_all),
        "block");
    std::vector<std::string> kinds;
    for (const velk::Stmt& stmt : block.stmts) {
        std::string tokens = velk::to_string(velk::to_tokens(stmt));
        const char* kind = velk::visit_node(
            [](const auto& s) {
                using T = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<T, velk::Local>) return "let";
                if constexpr (std::is_same_v<T, velk::StmtItem>) return "item";
                if constexpr (std::is_same_v<T, velk::StmtExpr>) return "expr";
                if constexpr (std::is_same_v<T, velk::StmtMacro>) return "macro";
            },
            stmt.value);
        kinds.push_back(std::string(kind) + ": " + tokens);
    }
    const std::vector<std::string> expected = {
        "item: fn f () -> [ u8 ; 3 ] { [ 0 ; 3 ] }",
        "item: const X : usize = { 3 } ;",
        "item: use a :: { b , c } ;",
        "item: macro_rules ! m { () => {} }",
        "macro: m ! {}",
        "macro: m ! () ;",
        "expr: if a {}",
        "expr: - 1 ;",
        "expr: ;",
        "expr: x",
    };
    EXPECT_EQ(kinds, expected);
}

std::string statement_kinds(const velk::Block& block) {
    std::string kinds;
    for (const velk::Stmt& stmt : block.stmts) {
        static constexpr const char* names[] = {"let", "item", "expr", "macro"};
        kinds += (kinds.empty() ? "" : " ") + std::string(names[stmt.value.index()]);
    }
    return kinds;
}

TEST(ExprStructure, ItemsAreToldFromExpressionsThatStartAlike) {
    struct Case {
        const char* block;
        const char* kinds;
    };
    const Case cases[] = {
        {"{ let union = 1; union }", "let expr"},
        {"{ union U { a: u8 } }", "item"},
        {"{ static || 1; static move || 2; static X: u8 = 1; static mut Y: u8 = 2; }",
         "expr expr item item"},
        {"{ const || 1; const { 1 }; const X: u8 = 1; const _: () = (); const fn f() {} }",
         "expr expr item item item"},
        {"{ unsafe { 1 }; unsafe fn f() {} unsafe impl S {} }", "expr item item"},
        {"{ async move {}; async {}; async fn f() {} async unsafe fn g() {} }",
         "expr expr item item"},
        {"{ m! {}.len(); m! {}?; m! {} m! [] ; m!() }", "expr expr macro macro expr"},
        {"{ macro_rules! m {} m!() }", "item expr"},
        {"{ auto trait A {} default impl B for C {} }", "item item"},
        {"{ crate::f(); self::g(); super::h() }", "expr expr expr"},
        {"{ pub fn f() {} pub(crate) struct S; }", "item item"},
        {"{ extern crate a; extern \"C\" {} extern \"C\" fn f() {} }", "item item item"},
    };
    for (const Case& c : cases) {
        const velk::Block block =
            value_or_fail(parse_all(lex_or_fail(c.block), parse_block_all), c.block);
        EXPECT_EQ(statement_kinds(block), c.kinds) << c.block;
    }
}

TEST(ExprStructure, MatchArmsWithBlockBodiesNeedNoComma) {
    const Expr e =
        expr_of("match x { A => {} B => if c { 1 } else { 2 } C => loop {} D => 1, E => m! {}, }");
    const auto& arms = velk::get_node<velk::ExprMatch>(e.value).arms;
    ASSERT_EQ(arms.size(), 5u);
    EXPECT_FALSE(arms[0].comma);
    EXPECT_FALSE(arms[1].comma);
    EXPECT_TRUE(arms[3].comma);
    EXPECT_TRUE(arms[4].comma);
}

TEST(ExprStructure, PatternsTakeTheirShapes) {
    auto pat_of = [](std::string_view text) {
        return value_or_fail(parse_all(lex_or_fail(text), parse_pat_all), text);
    };
    EXPECT_TRUE(velk::holds_node<velk::PatIdent>(pat_of("x").value));
    EXPECT_TRUE(std::holds_alternative<velk::PatPath>(pat_of("a::B").value));
    EXPECT_TRUE(std::holds_alternative<velk::PatParen>(pat_of("(a)").value));
    EXPECT_TRUE(std::holds_alternative<velk::PatTuple>(pat_of("(a,)").value));
    EXPECT_TRUE(std::holds_alternative<velk::PatTuple>(pat_of("(..)").value));
    EXPECT_TRUE(std::holds_alternative<velk::PatLit>(pat_of("-1").value));
    EXPECT_TRUE(velk::holds_node<velk::PatRange>(pat_of("..=5").value));
    EXPECT_TRUE(std::holds_alternative<velk::PatVerbatim>(pat_of("box x").value));

    const Pat or_pat = pat_of("| A | B");
    const auto& alternatives = velk::get_node<velk::PatOr>(or_pat.value);
    EXPECT_TRUE(alternatives.leading_vert);
    EXPECT_EQ(alternatives.cases.size(), 2u);

    // `&&p` is a reference to a reference.
    const Pat refs = pat_of("&&x");
    const auto& outer = std::get<velk::PatReference>(refs.value);
    EXPECT_TRUE(std::holds_alternative<velk::PatReference>(outer.pat->value));

    const Pat shorthand = pat_of("S { ref mut a, b: _, .. }");
    const auto& s = velk::get_node<velk::PatStruct>(shorthand.value);
    ASSERT_EQ(s.fields.size(), 2u);
    const auto& a = velk::get_node<velk::PatIdent>(s.fields.items[0].pat->value);
    EXPECT_TRUE(a.by_ref && a.mutability);
    EXPECT_TRUE(s.rest);

    // In a range pattern both ends are expressions.
    const Pat range = pat_of("-5..=X::MAX");
    const auto& r = velk::get_node<velk::PatRange>(range.value);
    EXPECT_TRUE(std::holds_alternative<velk::ExprUnary>(r.start->value));
    EXPECT_TRUE(std::holds_alternative<velk::ExprPath>(r.end->value));
}

TEST(ExprStructure, ConstArgumentsTakeTheirFewForms) {
    auto const_argument = [](std::string_view text) {
        return value_or_fail(
            parse_all(lex_or_fail(text),
                      [](velk::ParseStream& in) { return velk::parse_const_argument(in); }),
            text);
    };
    EXPECT_TRUE(std::holds_alternative<velk::ExprLit>(const_argument("3").value));
    EXPECT_TRUE(std::holds_alternative<velk::ExprLit>(const_argument("true").value));
    EXPECT_TRUE(std::holds_alternative<velk::ExprUnary>(const_argument("-1").value));
    EXPECT_TRUE(velk::holds_node<velk::ExprBlock>(const_argument("{ N + 1 }").value));
    EXPECT_TRUE(std::holds_alternative<velk::ExprPath>(const_argument("N").value));
    EXPECT_TRUE(std::holds_alternative<velk::ExprPath>(const_argument("a::N").value));

    // A const argument stops where the generic argument list goes on.
    const TokenStream tokens = lex_or_fail("3, T");
    velk::ParseContext ctx;
    velk::ParseStream input(tokens, Span::call_site(), ctx);
    (void)velk::parse_const_argument(input);
    EXPECT_TRUE(input.peek_punct(','));
}

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------

template <class Parse>
std::string error_of(std::string_view text, Parse parse) {
    auto parsed = parse_all(lex_or_fail(text), parse);
    if (const auto* error = std::get_if<SpannedError>(&parsed)) return describe(*error);
    return "parsed";
}

TEST(ExprErrors, SayWhatWasExpectedWhereItWasMissing) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case exprs[] = {
        {"a == b == c", "comparison operators cannot be chained @1:7"},
        {"a < b > c", "comparison operators cannot be chained @1:6"},
        {"a == b + c != d", "comparison operators cannot be chained @1:11"},
        {"1 +", "unexpected end of input, expected an expression @call site"},
        {"(1 + )", "unexpected end of input, expected an expression @1:0"},
        {"x.", "unexpected end of input, expected identifier @call site"},
        {"x.0u8", "expected unsuffixed integer @1:2"},
        {"x.f::<T>", "unexpected end of input, expected parentheses @call site"},
        {"match x { A => 1 B => 2 }", "expected `,` @1:17"},
        {"{ let x = 1 }", "unexpected end of input, expected `;` @1:0"},
        {"{ a b }", "expected `;` @1:4"},
        {"if x {} else y", "expected one of: `if`, curly braces @1:13"},
        {"break 'a: loop {}",
         "parentheses required around a labeled expression after `break` @1:6"},
        {"'a: x", "expected one of: `loop`, `while`, `for`, curly braces @1:4"},
        {"[1, 2; 3]", "expected `,` @1:5"},
        {"[1 2]", "expected one of: `,`, `;` @1:3"},
        {"|x y| x", "expected one of: `,`, `|` @1:3"},
        {"S { a: }", "unexpected end of input, expected an expression @1:2"},
        {"a..b..c", "unexpected token @1:4"},
        {"x as", "unexpected end of input, expected type @call site"},
        {"fn", "expected an expression @1:0"},
        {"f(a b)", "expected `,` @1:4"},
    };
    for (const Case& c : exprs) {
        EXPECT_EQ(error_of(c.text, parse_expr_all), c.error) << c.text;
    }
    const Case pats[] = {
        {"1..=", "expected range upper bound @call site"},
        {"S { a b }", "expected `,` @1:6"},
        {"(a b)", "expected `,` @1:3"},
        {"if", "expected pattern @1:0"},
    };
    for (const Case& c : pats) {
        EXPECT_EQ(error_of(c.text, parse_pat_all), c.error) << c.text;
    }
}

// ---------------------------------------------------------------------------
// Depth and size
// ---------------------------------------------------------------------------

std::string repeated(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t k = 0; k < n; ++k) out += piece;
    return out;
}

std::string nested(std::string_view open, std::string_view middle, std::string_view close,
                   std::size_t n) {
    return repeated(open, n) + std::string(middle) + repeated(close, n);
}

// Groups nested `depth` deep: `outer` before each group, `inner` at the start
// of its contents, `core` in the innermost one. Built by hand, since the
// compiler hands over trees deeper than the lexer here accepts. Each group
// sits on its own column, so that errors can be placed.
TokenStream nest(std::string_view outer, velk::Delimiter delimiter, std::string_view inner,
                 std::string_view core, std::size_t depth) {
    const TokenStream outer_tokens = lex_or_fail(outer);
    const TokenStream inner_tokens = lex_or_fail(inner);
    TokenStream contents = lex_or_fail(core);
    for (std::size_t k = depth; k-- > 0;) {
        const auto column = static_cast<std::uint32_t>(k);
        const Span span = Span::text(0, {column, 1, column}, column + 1);
        TokenStream body = inner_tokens;
        body.append(std::move(contents));
        TokenStream level = outer_tokens;
        level.push(velk::Group{delimiter, std::move(body), span});
        contents = std::move(level);
    }
    return contents;
}

template <class Parse>
std::string error_of(const TokenStream& tokens, Parse parse) {
    auto parsed = parse_all(tokens, parse);
    if (const auto* error = std::get_if<SpannedError>(&parsed)) return describe(*error);
    return "parsed";
}

void expect_depth_error(const std::string& error, std::string_view what) {
    EXPECT_NE(error.find("nested deeper than the limit"), std::string::npos)
        << what << ": " << error;
    EXPECT_EQ(error.find("call site"), std::string::npos) << what << ": " << error;
}

TEST(ExprDepth, NestingPastTheLimitIsASpannedErrorNotACrash) {
    using velk::Delimiter;
    struct Case {
        const char* what;
        TokenStream tokens;
    };
    const std::size_t n = 300;
    const Case exprs[] = {
        {"parentheses", nest("", Delimiter::Parenthesis, "", "1", n)},
        {"blocks", nest("", Delimiter::Brace, "", "", n)},
        {"arrays", nest("", Delimiter::Bracket, "", "0", n)},
        {"right operands", nest("a +", Delimiter::Parenthesis, "", "a", n)},
        {"calls", nest("f", Delimiter::Parenthesis, "", "", n)},
        {"indices", nest("x", Delimiter::Bracket, "", "0", n)},
        {"struct literals", nest("S", Delimiter::Brace, "a:", "1", n)},
        {"ifs", nest("if a", Delimiter::Brace, "", "b", n)},
        {"matches", nest("match x", Delimiter::Brace, "_ =>", "1", n)},
        {"repeats", nest("", Delimiter::Bracket, "0;", "1", n)},
        {"invisible groups", nest("", Delimiter::None, "", "1", n)},
        {"unsafe blocks", nest("unsafe", Delimiter::Brace, "", "", n)},
        {"labeled loops", nest("'a: loop", Delimiter::Brace, "", "", n)},
        {"negations", lex_or_fail(repeated("-", n) + "1")},
        {"nots", lex_or_fail(repeated("!", n) + "x")},
        {"references", lex_or_fail(repeated("&", n) + "x")},
        {"closures", lex_or_fail(repeated("|x| ", n) + "x")},
        {"returns", lex_or_fail(repeated("return ", n))},
        {"lets", lex_or_fail(repeated("let x = ", n) + "y")},
        // Right-associative chains nest in the tree.
        {"assignments", lex_or_fail("a" + repeated(" = a", n))},
        {"compound assignments", lex_or_fail("a" + repeated(" += a", n))},
        {"else ifs", lex_or_fail("if a {}" + repeated(" else if a {}", n))},
        {"cast types", lex_or_fail("x as " + nested("Vec<", "u8", ">", n))},
        // Within the lexer's group limit, but two levels of syntax to each group.
        {"negated parentheses", lex_or_fail(nested("-(", "1", ")", 150))},
    };
    for (const Case& c : exprs) expect_depth_error(error_of(c.tokens, parse_expr_all), c.what);

    const Case pats[] = {
        {"parenthesized", nest("", Delimiter::Parenthesis, "", "x", n)},
        {"tuple structs", nest("S", Delimiter::Parenthesis, "", "y", n)},
        {"slices", nest("", Delimiter::Bracket, "", "x", n)},
        {"struct fields", nest("S", Delimiter::Brace, "a:", "x", n)},
        {"references", lex_or_fail(repeated("&", n) + "x")},
        {"bindings", lex_or_fail(repeated("x @ ", n) + "_")},
    };
    for (const Case& c : pats) expect_depth_error(error_of(c.tokens, parse_pat_all), c.what);
}

TEST(ExprDepth, NestingWithinTheLimitParses) {
    using velk::Delimiter;
    const std::size_t n = 250;
    const TokenStream fine[] = {
        nest("", Delimiter::Parenthesis, "", "1", n),
        nest("", Delimiter::Brace, "", "", n),
        // Two levels to each group: the operator and the parenthesized operand.
        nest("a +", Delimiter::Parenthesis, "", "a", n / 2),
        nest("if a", Delimiter::Brace, "", "b", n),
        nest("match x", Delimiter::Brace, "_ =>", "1", n),
        nest("S", Delimiter::Brace, "a:", "1", n),
        lex_or_fail(repeated("-", n) + "1"),
        lex_or_fail(repeated("|x| ", n) + "x"),
    };
    for (const TokenStream& tokens : fine) {
        EXPECT_EQ(error_of(tokens, parse_expr_all), "parsed")
            << velk::to_string(tokens).substr(0, 40);
    }
    EXPECT_EQ(error_of(nest("S", Delimiter::Parenthesis, "", "y", n), parse_pat_all), "parsed");
}

TEST(ExprDepth, EachLinkOfAChainIsALevelOfNesting) {
    // A chain is read by a loop, but its tree is as deep as the chain is long.
    struct Chain {
        const char* head;
        const char* link;
    };
    const Chain chains[] = {
        {"1", " + 1"},   {"1", " * 2 - 3"},
        {"a", " && a"},  {"x", " as u8"},
        {"x", ".f"},     {"x", " .0"},
        {"x", ".f()"},   {"f", "()"},
        {"x", "[0]"},    {"x", "?"},
        {"x", ".await"}, {"a", " = a"},
        {"a", " += a"},  {"if a {}", " else if a {}"},
    };
    for (const Chain& c : chains) {
        const std::string fine = c.head + repeated(c.link, 120);
        EXPECT_EQ(round_trip_problem(fine, parse_expr_all), "") << c.head << c.link;
        for (const std::size_t n : {std::size_t{300}, std::size_t{100000}}) {
            const std::string text = c.head + repeated(c.link, n);
            expect_depth_error(error_of(lex_or_fail(text), parse_expr_all), c.link);
        }
    }
    // `x.0.0.0.0` arrives as `x . 0.0 . 0.0`: each float is two fields deep.
    expect_depth_error(error_of(lex_or_fail("x" + repeated(".0", 300)), parse_expr_all),
                       "float indices");
    EXPECT_EQ(error_of(lex_or_fail("x" + repeated(".0", 200)), parse_expr_all), "parsed");
}

TEST(ExprSize, LongFlatListsParse) {
    const std::size_t n = 100000;
    const std::string lists[] = {
        "[" + repeated("1, ", n) + "]",
        "(" + repeated("a, ", n) + ")",
        "f(" + repeated("a, ", n) + ")",
        "S {" + repeated(" a: 1,", n) + " }",
        "{" + repeated(" f();", n) + " }",
        "{" + repeated(" let x = 1;", n) + " }",
        "match x {" + repeated(" A => 1,", n) + " }",
        "match x { " + repeated("A | ", n) + "B => 1 }",
    };
    for (const std::string& text : lists) {
        EXPECT_EQ(round_trip_problem(text, parse_expr_all), "") << text.substr(0, 40);
    }
}

TEST(ExprSpans, PrintedTokensKeepTheSpansTheyWereParsedFrom) {
    // `difference` also compares spans; this covers the forms whose tokens the
    // printer writes itself (keywords, operators, labels).
    const char* text =
        "'l: for x in 0..=9 { if let Some(y) = z { break 'l; } a <<= b as u8; v = &raw const w; }";
    EXPECT_EQ(round_trip_problem(text, parse_expr_all), "");
}

}  // namespace
