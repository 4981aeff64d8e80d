// Expressions, patterns, blocks and statements: parsed from lexed text and
// printed back, their structure (precedence, struct-literal restriction,
// labels, tuple indices), their errors and the nesting limit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core_values.hpp"
#include "syntax_support.hpp"
#include "lex_or_fail.hpp"
#include "lexer/lexer.hpp"
#include "syntax/syntax.hpp"
#include "token_tree/entries.hpp"
#include "tree_dump.hpp"

namespace {

using velk::Span;
using velk::SpannedError;
using velk::TokenStream;
using velk::TokenTree;
using velk::syntax::NodeIndex;
using velk::syntax::NodeKind;
using velk::syntax::Syntax;

using velk_test::lex_or_fail;

using Parse = velk::Result<Syntax> (*)(const TokenStream&);

// Has exactly the signature of `Parse`, so it can be passed as a plain function pointer. The
// helpers that take a `Parse` thus serve expressions, patterns and blocks alike, and the caller
// picks the grammar by naming one of these three wrappers.
velk::Result<Syntax> parse_expr_all(const TokenStream& tokens) {
    return velk::syntax::parse_expr(tokens);
}
velk::Result<Syntax> parse_pat_all(const TokenStream& tokens) {
    return velk::syntax::parse_pat(tokens);
}
velk::Result<Syntax> parse_block_all(const TokenStream& tokens) {
    return velk::syntax::parse_block(tokens);
}

// Runs `parse` over all of `tokens`; a parse that leaves tokens over fails.
velk::Result<Syntax> parse_all(const TokenStream& tokens, Parse parse) {
    // The call adds no check of its own: refusing leftover tokens rests on the parser passed in.
    // The `a..b..c` error case relies on this, expecting `unexpected token` at the second `..`.
    return parse(tokens);
}

using velk_test::describe;
using velk_test::place;

// Turns a failed parse into a test failure that names the text and the error, then throws, because
// a function that must return a `Syntax` has nothing to return and gtest's `ASSERT_*` macros only
// work in functions returning void. The exception ends the current test, so the cases after it in
// the same test do not run.
Syntax value_or_fail(velk::Result<Syntax> result, std::string_view text) {
    if (const auto* error = result.error_if()) {
        ADD_FAILURE() << "`" << text << "`: " << describe(*error);
        throw std::runtime_error("parse failed");
    }
    return std::move(result).value();
}

// For texts that are expected to parse. Tests that expect an error go through `error_of` instead,
// since this one throws on the first error.
Syntax expr_of(std::string_view text) {
    return value_or_fail(parse_all(lex_or_fail(text), parse_expr_all), text);
}

// Where the printed tokens depart from the lexed ones in kind, text or
// delimiter (spacing is canonicalised by the printer), or where a printed
// token lost its span; empty when they agree.
std::string difference(const TokenStream& original, const TokenStream& printed) {
    // The loop goes on while either side has tokens, so a stream that is merely a prefix of the
    // other is noticed. With `a b` against `a`, step 1 is past the end of the printed side and
    // reports the lengths. That check has to come before `trees[k]` is read on either side.
    for (std::size_t k = 0; k < original.size() || k < printed.size(); ++k) {
        if (k >= original.size() || k >= printed.size()) {
            return "lengths differ: `" + velk::to_string(original) + "` printed as `" +
                   velk::to_string(printed) + "`";
        }
        const TokenTree& a = original.trees[k];
        const TokenTree& b = printed.trees[k];
        // The kinds are compared first because the next expression reads `b.group()` whenever `a`
        // is a group. Only equal kinds guarantee that `b` is a group as well, and the `&&` skips
        // the access when they differ.
        const bool same_kind = a.node.index() == b.node.index();
        const bool same_text =
            same_kind && (a.group() != nullptr ? a.group()->delimiter == b.group()->delimiter
                                               : velk::to_string(a) == velk::to_string(b));
        if (!same_text)
            return "`" + velk::to_string(a) + "` printed as `" + velk::to_string(b) + "`";
        // Reached only when kind and text agree, so a span message means that the right token was
        // printed with the wrong place. For a group this is the span of the group itself; its
        // contents are checked by the recursion below.
        if (!(a.span() == b.span())) return "`" + velk::to_string(a) + "` lost its span";
        if (a.group() != nullptr) {
            // At this level groups were compared by delimiter alone. Descending afterwards reports
            // the innermost token that differs, such as one operator, instead of quoting two whole
            // groups that may be thousands of tokens long.
            std::string inner = difference(a.group()->stream, b.group()->stream);
            if (!inner.empty()) return inner;
        }
    }
    return "";
}

// Gives an empty string on success and otherwise a description of the first problem, so a test can
// compare it with `""` and the failure output shows the reason. The stages run in order: parse
// error, fault in the tree, then difference between printed and lexed tokens.
std::string round_trip_problem(std::string_view text, Parse parse) {
    const TokenStream tokens = lex_or_fail(text);
    auto parsed = parse_all(tokens, parse);
    if (const auto* error = parsed.error_if())
        return "parse error: " + describe(*error);
    const Syntax& syntax = parsed.value();
    // The tree is checked before it is printed, so a malformed tree is reported as such and not as
    // a confusing difference in the printed tokens.
    if (std::string fault = velk_test::tree_fault(syntax); !fault.empty()) return fault;
    return difference(tokens, velk::syntax::print(syntax, syntax.root));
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
        // An `EXPECT` keeps the loop going after a mismatch or a parse error, so one run lists
        // each form that fails, with its text.
        EXPECT_EQ(round_trip_problem(text, parse_expr_all), "") << text;
    }
}

// Some texts here, such as `_`, `()` and `(a, b)`, also stand in the expression list. They are
// repeated because `parse_pat_all` reads them by the pattern grammar, which builds other nodes
// from the same tokens.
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

// Each case is a whole block with its braces, because the entry point reads a block and not a bare
// statement. Statements are therefore tested together with what follows them, which is what
// decides where a statement like `if a {}` ends.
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

// An expression node that only wraps another over the same tokens.
[[nodiscard]] bool is_expr(NodeKind kind) {
    // `ExprPath` has to count beside `Expr`, because a plain name unwraps to it: the operand `a`
    // in `a + b` is an `Expr` over an `ExprPath` with the same tokens. Without it `a + b` would
    // seem to have no expression operands and `group_into` would leave out its parentheses.
    return kind == NodeKind::Expr || kind == NodeKind::ExprPath;
}

// Steps down through `Expr` nodes that have a single child covering the same tokens, and returns
// the first node that adds something. For `-x` it stops at the outer node, since the child starts
// one token later; for `(x)` both ends differ. A node of another kind is returned as it is.
[[nodiscard]] NodeIndex unwrapped(const Syntax& s, NodeIndex node) {
    while (s.tree[node].kind == NodeKind::Expr) {
        const std::vector<NodeIndex> children = velk_test::children(s.tree, node);
        // The count is tested first, which makes `children[0]` valid: a literal such as `1` has no
        // children and ends the walk here. Both ends of the range must match, since a prefix
        // operator moves only the start and a postfix one only the end.
        if (children.size() != 1 || s.tree[children[0]].first_token != s.tree[node].first_token ||
            s.tree[children[0]].end_token != s.tree[node].end_token) {
            return node;
        }
        node = children[0];
    }
    return node;
}

// The tree with every expression over other expressions parenthesized, its
// other parts as their tokens; compared without spaces.
void group_into(const Syntax& s, NodeIndex node, std::string& out);

// Writes the tokens from `first` up to but not including `end`, handing each child's range to
// `group_into`. `next` is a reference shared with the recursive calls because children of one node
// may sit inside its delimiters: in `f(a, b)` the child `f` is outside the parentheses while `a`
// and `b` are inside. The children must come in token order.
void tokens_into(const Syntax& s, velk::syntax::TokenIndex first, velk::syntax::TokenIndex end,
                 const std::vector<NodeIndex>& children, std::size_t& next, std::string& out) {
    using velk::syntax::TokenKind;
    // Indexed by the numeric value of the token's delimiter, so these entries must stay in the
    // same order as the enum's values, and the same holds for `close`. The last pair is empty, so
    // a group without written delimiters shows only its contents.
    static constexpr const char* open[] = {"(", "{", "[", ""};
    static constexpr const char* close[] = {")", "}", "]", ""};
    velk::syntax::TokenIndex t = first;
    while (t < end) {
        // A child is due once `t` reaches its first token. `next` advances even if the child
        // covers no tokens, so the loop makes progress, and the `std::max` below keeps `t` from
        // moving backwards over tokens already written.
        if (next < children.size() && s.tree[children[next]].first_token <= t) {
            const NodeIndex child = children[next++];
            group_into(s, child, out);
            t = std::max(t, s.tree[child].end_token);
            continue;
        }
        const velk::syntax::Token& token = s.tokens[t];
        if (token.kind == TokenKind::Open) {
            const auto d = static_cast<std::size_t>(token.delimiter);
            out += open[d];
            // An opening token's `link` is the index of its closing token, so the contents run
            // from `t + 1` up to `link` and the walk resumes one past it. With `[` at index 1 and
            // `]` at index 3, the contents are token 2 and the next token is 4.
            tokens_into(s, t + 1, token.link, children, next, out);
            out += close[d];
            t = token.link + 1;
            continue;
        }
        // Tokens that no child claims, such as operators and keywords, are written as they are.
        // The space keeps neighbours apart here and is removed later by `squeezed`.
        out += std::string(s.tokens.text(t)) + " ";
        ++t;
    }
}

// Shows how a tree nests. For `a + b * c` the root has the operands `a` and `b * c`: the first has
// no expression below it and prints bare, `+` is copied, and the second recurses into its own
// parentheses, giving `(a+(b*c))` once the spaces are removed.
void group_into(const Syntax& s, NodeIndex node, std::string& out) {
    node = unwrapped(s, node);
    const std::vector<NodeIndex> children = velk_test::children(s.tree, node);
    bool composite = false;
    for (const NodeIndex c : children)
        composite = composite || is_expr(s.tree[unwrapped(s, c)].kind);
    // Only direct children decide, and nodes of other kinds are printed whole. A block is not an
    // expression node, so in `while a < b { x }` the condition gets its own parentheses while the
    // body stays `{x}`, and the arms of a `match` are copied unchanged.
    if (!is_expr(s.tree[node].kind) || !composite) {
        out += velk::to_string(velk::syntax::print(s, node)) + " ";
        return;
    }
    out += "(";
    // Each node starts its own count, because `next` indexes that node's list of children and not
    // the list of the node above.
    std::size_t next = 0;
    tokens_into(s, s.tree[node].first_token, s.tree[node].end_token, children, next, out);
    out += ")";
}

// Used on the printed tree and on the expected text, so the tables may be spaced for reading.
// Dropping spaces makes `- -` and `--` look alike, yet nothing is lost for these tests: the
// parentheses still tell them apart, as in `(a-(-b))`.
[[nodiscard]] std::string squeezed(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c != ' ') out += c;
    }
    return out;
}

[[nodiscard]] std::string grouped(const Syntax& s, NodeIndex node) {
    std::string out;
    group_into(s, node, out);
    return squeezed(out);
}

[[nodiscard]] std::string grouped(const Syntax& s) {
    return grouped(s, s.root);
}

// Each row pairs a source text with the same text fully parenthesized by the shape of its tree.
// Operators that group to the left give `((a-b)-c)` and those that group to the right give
// `(a=(b=c))`. The `as` rows also check that a following `<=` or `<<=` is taken as an operator and
// not as the start of generic arguments.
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
        // One float token, two fields, one postfix link over the float.
        {"x.0.1", "(x.0.1)"},
        {"|x| x + 1", "(|x| (x + 1))"},
        {"a = |x| x = 1", "(a = (|x| (x = 1)))"},
        {"if let A = b && c {}", "(if ((let A = b) && c) {})"},
        {"if let A = b == c || d {}", "(if ((let A = (b == c)) || d) {})"},
    };
    for (const Case& c : cases) {
        // A wrong grouping is only recorded and the loop goes on, but a text that does not parse
        // makes `expr_of` throw and ends the test at that row.
        EXPECT_EQ(grouped(expr_of(c.text)), squeezed(c.grouped)) << c.text;
    }
}

TEST(ExprStructure, StructLiteralsAreNotTakenInConditions) {
    // In a condition `S {}` is the path `S` and then the body.
    EXPECT_EQ(grouped(expr_of("if x == S {}")), "(if(x==S){})");
    // The scrutinee is the path `S` alone and the braces hold the arms. Were `S { ... }` taken as
    // a struct literal, the match would have no body left.
    EXPECT_EQ(grouped(expr_of("match S { _ => 1 }")), "(matchS{_=>1})");
    EXPECT_EQ(grouped(expr_of("while a < b { x }")), "(while(a<b){x})");
    // Only `v` is an expression operand here. The loop variable is a pattern, so it is copied as a
    // token, and the outer parentheses come from `v` alone.
    EXPECT_EQ(grouped(expr_of("for x in v {}")), "(forxinv{})");
    // Inside parentheses, brackets and blocks a struct literal is allowed again.
    EXPECT_EQ(grouped(expr_of("if x == (S {}) {}")), "(if(x==((S{}))){})");
    // An open range in a condition ends before the body.
    EXPECT_EQ(grouped(expr_of("for i in 0.. {}")), "(foriin(0..){})");
    // Elsewhere `S {}` is a struct literal: one operand.
    EXPECT_EQ(grouped(expr_of("x == S {}")), "(x==S{})");
    // The grouped text cannot settle this case by itself, because tokens outside any child are
    // copied verbatim and would also print as `S{}`. The dump shows the braces inside the node of
    // the right operand, next to its path.
    EXPECT_EQ(velk_test::dump_tree(expr_of("x == S {}")),
              "(Expr (Expr (Expr (ExprPath (Path (PathSegment x)))) = = (Expr (Expr (Path "
              "(PathSegment S)) { }))))");
}

// Labels, types and lifetimes must be nodes the walks reach: every lifetime
// and every type node, outermost first.
void collect(const Syntax& s, NodeIndex node, std::vector<std::string>& seen) {
    // A node is recorded before its children are visited, which gives the outermost-first order
    // the test expects: `&'a u8` comes before `'a` and `u8`.
    const NodeKind kind = s.tree[node].kind;
    const std::string_view name = velk::syntax::node_kind_name(kind);
    if (kind == NodeKind::Lifetime) {
        // A lifetime is two tokens, the quote and then the name, so the name is at `first_token +
        // 1` and the quote is put back by hand.
        seen.push_back("'" + std::string(s.tokens.text(s.tree[node].first_token + 1)));
    } else if (name.substr(0, 4) == "Type" && kind != NodeKind::TypeParam &&
               kind != NodeKind::TypePredicate) {
        seen.push_back("type " + velk::to_string(velk::syntax::print(s, node)));
    }
    for (const NodeIndex child : velk_test::children(s.tree, node)) collect(s, child, seen);
}

TEST(ExprStructure, LabelsAreLifetimesAndEveryTypeIsATypeNode) {
    const Syntax e = expr_of(
        "'outer: loop { let x: &'a u8 = f::<Vec<T>>(y as u16); "
        "let c = |p: P| -> R { <Q as Tr>::C }; "
        "break 'outer S::<W> { v: 1 }; continue 'outer }");
    std::vector<std::string> seen;
    collect(e, e.root, seen);
    // The list follows source order. `Tr` and `S` are absent because a trait in a qualified path
    // and the path of a struct literal are not type nodes, while their neighbours `Q` and `W` are.
    // The label appears three times: where it is declared, at `break` and at `continue`.
    const std::vector<std::string> expected = {
        "'outer", "type & 'a u8", "'a",     "type u8", "type Vec < T >", "type T", "type u16",
        "type P", "type R",       "type Q", "'outer",  "type W",         "'outer"};
    EXPECT_EQ(seen, expected);
}

TEST(ExprStructure, AFloatAfterADotIsTwoTupleIndices) {
    const Syntax e = expr_of("x.0.1");
    // Printed as `x . 0 . 1`: five tokens that the compiler reads back the same.
    const TokenStream printed = velk::syntax::print(e, e.root);
    // Has to be an `ASSERT`, since the lines below index tokens 2 to 4 and dereference the literal
    // and punctuation pointers they return. With fewer tokens those reads would be out of bounds.
    ASSERT_EQ(printed.size(), 5u);
    EXPECT_EQ(velk::to_string(printed), "x . 0 . 1");
    const velk::Literal& first = *printed.trees[2].literal();
    const velk::Punct& dot = *printed.trees[3].punct();
    const velk::Literal& second = *printed.trees[4].literal();
    // The pieces point at their own columns, and no longer at the compiler's
    // float token.
    EXPECT_EQ(first.span.start.column, 2u);
    // Columns and offsets count from 0 and the end is exclusive. In `x.0.1` the first index covers
    // offset 2 up to 3, the dot inside the float is at column 3, and the second index is at column
    // 4.
    EXPECT_EQ(first.span.end_offset, 3u);
    EXPECT_EQ(dot.span.start.column, 3u);
    EXPECT_EQ(second.span.start.column, 4u);
    EXPECT_EQ(first.origin, velk::kNoOrigin);
    EXPECT_EQ(second.origin, velk::kNoOrigin);
}

TEST(ExprStructure, AnEmptyClosureParameterListIsTwoBars) {
    // A closure's parameters are its pattern children.
    const auto parameters = [](const Syntax& e) {
        const NodeIndex closure = unwrapped(e, e.root);
        std::size_t count = 0;
        // Only direct children are counted, and each comparison adds 0 or 1. In `|| || 1` the
        // inner closure is the body of the outer one, so nothing it holds could be counted for the
        // outer.
        for (const NodeIndex c : velk_test::children(e.tree, closure)) count += e.tree[c].kind == NodeKind::Pat;
        return count;
    };
    for (const char* text : {"|| 1", "move || 1", "async || 1", "|| || 1"}) {
        EXPECT_EQ(parameters(expr_of(text)), 0u) << text;
    }
    // Three and not five: `(b, c)` is one parameter whose inner patterns lie a level deeper, and
    // its type `(u8, u8)` is not a pattern node.
    EXPECT_EQ(parameters(expr_of("|a, (b, c): (u8, u8), _| a")), 3u);
    // `a || b` is still the operator.
    EXPECT_EQ(grouped(expr_of("a || b")), "(a||b)");
}

// The statements of the block a parse read.
std::vector<NodeIndex> statements(const Syntax& s) {
    // Removing wrappers first makes this work both for a root that is the block itself and for one
    // that is an expression around it.
    const NodeIndex block = unwrapped(s, s.root);
    return velk_test::children(s.tree, block);
}

// Whatever is not a `let`, an item or a macro statement is called `expr`, including a lone `;`. A
// new kind of statement node would land there too, so it needs its own case before tests can tell
// it apart.
std::string statement_kind(const Syntax& s, NodeIndex stmt) {
    switch (s.tree[stmt].kind) {
        case NodeKind::Local:
            return "let";
        case NodeKind::Item:
            return "item";
        case NodeKind::MacroStmt:
            return "macro";
        default:
            return "expr";
    }
}

TEST(ExprStructure, StatementsEndWhereRustEndsThem) {
    const Syntax block = value_or_fail(
        parse_all(lex_or_fail("{ fn f() -> [u8; 3] { [0; 3] } const X: usize = { 3 }; "
                              "use a::{b, c}; macro_rules! m { () => {} } m! {} m!(); "
                              "if a {} - 1; ; x }"),
                  parse_block_all),
        "block");
    std::vector<std::string> kinds;
    for (const NodeIndex stmt : statements(block)) {
        kinds.push_back(statement_kind(block, stmt) + ": " + velk::to_string(velk::syntax::print(block, stmt)));
    }
    // The text beside each kind pins where the statement ends. `if a {} - 1;` is two statements,
    // because an `if` at the start of a statement ends at its brace, so the minus is a sign and
    // not a subtraction. A semicolon belongs to the statement it closes, and the extra one is a
    // statement of its own.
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

// Joins the kinds with single spaces so that a whole block compares with one short string. A block
// without statements gives an empty string.
std::string statement_kinds(const Syntax& block) {
    std::string kinds;
    for (const NodeIndex stmt : statements(block)) {
        kinds += (kinds.empty() ? "" : " ") + statement_kind(block, stmt);
    }
    return kinds;
}

TEST(ExprStructure, ItemsAreToldFromExpressionsThatStartAlike) {
    struct Case {
        const char* block;
        const char* kinds;
    };
    // Each row puts look-alikes side by side, so a decision based on the first word alone would
    // fail. `m! {}` is a macro statement on its own but an expression once `.len()` or `?`
    // follows, and a final `m!()` without a semicolon is the block's value, hence `expr`. Likewise
    // `union` is a plain name until another name and a brace follow.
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
        const Syntax block =
            value_or_fail(parse_all(lex_or_fail(c.block), parse_block_all), c.block);
        EXPECT_EQ(statement_kinds(block), c.kinds) << c.block;
    }
}

TEST(ExprStructure, MatchArmsWithBlockBodiesNeedNoComma) {
    const Syntax e =
        expr_of("match x { A => {} B => if c { 1 } else { 2 } C => loop {} D => 1, E => m! {}, }");
    std::vector<std::string> arms;
    for (const NodeIndex c : velk_test::children(e.tree, unwrapped(e, e.root))) {
        // The matched expression is also a child of the `match` node, so the arms are picked out
        // by kind.
        if (e.tree[c].kind == NodeKind::Arm) arms.push_back(velk::to_string(velk::syntax::print(e, c)));
    }
    // A comma belongs to the arm before it, so `D` and `E` print with theirs. `A`, `B` and `C` end
    // at their closing brace, and the next arm starts right there.
    const std::vector<std::string> expected = {"A => {}", "B => if c { 1 } else { 2 }",
                                               "C => loop {}", "D => 1 ,", "E => m ! {} ,"};
    EXPECT_EQ(arms, expected);
}

TEST(ExprStructure, PatternsTakeTheirShapes) {
    const auto pat_tree = [](std::string_view text) {
        return velk_test::dump_tree(
            value_or_fail(parse_all(lex_or_fail(text), parse_pat_all), text));
    };
    // The dump writes each punctuation character apart, so `..=` appears as `. . =`, and a
    // pattern's root is an `Expr` around the `Pat`. In the struct pattern the shorthand `ref mut
    // a` is loose tokens of the outer `Pat`, while the `_` after `b:` is a `Pat` of its own.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"x", "(Expr (Pat x))"},
        {"a::B", "(Expr (Pat (ExprPath (Path (PathSegment a) : : (PathSegment B)))))"},
        {"(a)", "(Expr (Pat ( (Pat a) )))"},
        {"(a,)", "(Expr (Pat ( (Pat a) , )))"},
        {"(..)", "(Expr (Pat ( (Pat . .) )))"},
        {"-1", "(Expr (Pat - 1))"},
        {"..=5", "(Expr (Pat . . = (Expr 5)))"},
        {"box x", "(Expr (Pat box x))"},
        {"| A | B", "(Expr (Pat | (Pat A) | (Pat B)))"},
        // `&&p` is a reference to a reference.
        {"&&x", "(Expr (Pat & (Pat & (Pat x))))"},
        {"S { ref mut a, b: _, .. }",
         "(Expr (Pat (Path (PathSegment S)) { ref mut a , b : (Pat _) , . . }))"},
        // In a range pattern both ends are expressions.
        {"-5..=X::MAX",
         "(Expr (Pat - 5 . . = (ExprPath (Path (PathSegment X) : : (PathSegment MAX)))))"},
    };
    for (const auto& [text, tree] : cases) EXPECT_EQ(pat_tree(text), tree) << text;
}

TEST(ExprStructure, ConstArgumentsTakeTheirFewForms) {
    // A const argument is read where a generic argument list holds one.
    const auto argument = [](std::string_view text) {
        // The text is placed between `F<` and `>` and read as a type, so the argument goes through
        // the same path as in real code. Text that does not parse throws from `value_or_fail`.
        const Syntax ty = value_or_fail(
            velk::syntax::parse_type(lex_or_fail("F<" + std::string(text) + ">")), text);
        const std::string tree = velk_test::dump_tree(ty);
        // The four parentheses close the argument list, the segment, the path and the type, so the
        // remainder ends with the last argument. The cut is right only while the argument list is
        // the last thing in the type.
        return tree.substr(0, tree.size() - 6);  // without the closing ` >))))`
    };
    EXPECT_EQ(argument("3"), "(TypePath (Path (PathSegment F (AngleArgs < (Expr 3)");
    EXPECT_EQ(argument("true"), "(TypePath (Path (PathSegment F (AngleArgs < (Expr true)");
    EXPECT_EQ(argument("-1"), "(TypePath (Path (PathSegment F (AngleArgs < (Expr - 1)");
    EXPECT_EQ(argument("{ N + 1 }"),
              "(TypePath (Path (PathSegment F (AngleArgs < (Expr (Block { (Stmt (Expr (Expr "
              "(ExprPath (Path (PathSegment N)))) + (Expr 1))) }))");
    // A name alone is a type argument; the derive tells the two apart by the
    // declaration's const parameters, never here.
    EXPECT_EQ(argument("N"),
              "(TypePath (Path (PathSegment F (AngleArgs < (TypePath (Path (PathSegment N)))");
    // A const argument stops where the generic argument list goes on.
    EXPECT_EQ(
        argument("3, T"),
        "(TypePath (Path (PathSegment F (AngleArgs < (Expr 3) , (TypePath (Path (PathSegment T)))");
}

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------

std::string error_of(std::string_view text, Parse parse) {
    // Success gives the word `parsed`, which equals none of the expected messages, so a text that
    // is wrongly accepted shows up in the comparison. The text itself must lex, since only errors
    // of the parser are looked at here.
    auto parsed = parse_all(lex_or_fail(text), parse);
    if (const auto* error = parsed.error_if()) return describe(*error);
    return "parsed";
}

TEST(ExprErrors, SayWhatWasExpectedWhereItWasMissing) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Places are line and zero-based column: in `a == b == c` the second `==` is at column 7. When
    // tokens run out inside a group, the error points at the opening delimiter, so `S { a: }`
    // gives 1:2. At the top level there is no such group, and the place is the call site.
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
    // `1..=` is refused because an inclusive range needs its upper end, while the open `5..` is
    // among the patterns that parse. It ends at the top level, so its place is the call site.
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

// Builds text, so real delimiters count against the lexer's group limit. That is why the
// parentheses cases use 150 groups. The `Vec<` case can go to 300, because angle brackets are
// plain punctuation to the lexer and form no group. Deeper groups come from `nest`.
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
    // Builds from the inside out: `k` runs from `depth - 1` down to 0, and testing before the
    // decrement keeps the unsigned counter from wrapping. With `a +`, parentheses, `a` and depth
    // 2, the first pass gives `a + (a)` and the second `a + (a + (a))`. Depth 0 returns `core`
    // unchanged.
    for (std::size_t k = depth; k-- > 0;) {
        const auto column = static_cast<std::uint32_t>(k);
        // The outermost group is at column 0 and the innermost at `depth - 1`, each one column
        // wide. Having a real span here is what lets `expect_depth_error` insist that the error is
        // not placed at the call site.
        const Span span = Span::text(0, {column, 1, column}, column + 1);
        // `inner_tokens` and `outer_tokens` are copied because each level needs them again, while
        // the contents are moved, so the growing tree is not copied once per level.
        TokenStream body = inner_tokens;
        body.append(std::move(contents));
        TokenStream level = outer_tokens;
        level.push(velk::Group{delimiter, std::move(body), span});
        contents = std::move(level);
    }
    return contents;
}

// Takes tokens instead of text, so that trees built by `nest`, which have no source text, can be
// parsed too.
std::string error_of(const TokenStream& tokens, Parse parse) {
    auto parsed = parse_all(tokens, parse);
    if (const auto* error = parsed.error_if()) return describe(*error);
    return "parsed";
}

// Checks two things: that the message is about the nesting limit, by a substring because the place
// follows it, and that the place is a real one. An error at the call site would not tell the user
// where the nesting is.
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
    // 300 levels must be refused here and 250 must pass in the next test, so the limit has to stay
    // between the two. If it is moved, these numbers and those of the chain tests move with it.
    // The negated parentheses reach the same 300 as 150 groups of two levels each.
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

    // Patterns recurse on their own path through the parser, so the limit is checked there
    // separately. `x @ ` repeated shows that it also counts nesting without any delimiters.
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
    // Close to the limit on purpose, so counting a construct twice would show as a failure: 250
    // blocks or match bodies at two levels each would come to 500. The `a +` case really has two
    // levels per group and therefore uses 125 groups.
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
    // The space in ` .0` matters: it makes the lexer see a dot and an integer each time. Written
    // without spaces, `.0.0` would lex into floats, which is the separate case at the end of this
    // test.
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
        // 120 links stay within the limit and must survive a full round trip, so the chain is
        // shown to be built correctly and not merely accepted.
        const std::string fine = c.head + repeated(c.link, 120);
        EXPECT_EQ(round_trip_problem(fine, parse_expr_all), "") << c.head << c.link;
        // 300 is just past the limit, and 100000 shows that a very long chain ends in the same
        // error instead of exhausting the stack.
        for (const std::size_t n : {std::size_t{300}, std::size_t{100000}}) {
            const std::string text = c.head + repeated(c.link, n);
            expect_depth_error(error_of(lex_or_fail(text), parse_expr_all), c.link);
        }
    }
    // `x.0.0.0.0` arrives as `x . 0.0 . 0.0`: each float is two fields deep.
    expect_depth_error(error_of(lex_or_fail("x" + repeated(".0", 300)), parse_expr_all),
                       "float indices");
    // 200 indices lex as 100 floats, and at two fields each that is 200 levels, which is allowed.
    // The 300 above are 150 floats; counted as one level each they would pass, so the pair of
    // checks fixes the count at two.
    EXPECT_EQ(error_of(lex_or_fail("x" + repeated(".0", 200)), parse_expr_all), "parsed");
}

TEST(ExprSize, LongFlatListsParse) {
    // The elements are siblings, so the tree stays shallow however many there are, and the limit
    // must not count them. This holds for `A | ` as well, since the alternatives of a pattern are
    // children of one node, unlike the operands of a long `+` chain.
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
        // The whole round trip runs on each list, so checking and printing the tree must cope with
        // this size as well as parsing. Only the first 40 characters go into the message.
        EXPECT_EQ(round_trip_problem(text, parse_expr_all), "") << text.substr(0, 40);
    }
}

TEST(ExprSpans, PrintedTokensKeepTheSpansTheyWereParsedFrom) {
    // `difference` also compares spans; this covers the forms whose tokens the
    // printer writes itself (keywords, operators, labels).
    const char* text =
        "'l: for x in 0..=9 { if let Some(y) = z { break 'l; } a <<= b as u8; v = &raw const w; }";
    // An empty result covers the tokens inside the braces too, because `difference` descends into
    // each group and compares spans at each level.
    EXPECT_EQ(round_trip_problem(text, parse_expr_all), "");
}

}  // namespace
