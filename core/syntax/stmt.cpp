/*
 * Parses the contents of a brace group into a vector of statements and prints blocks and
 * statements back as tokens. parse_block enters the group, takes its inner attributes and runs
 * parse_statements, which calls parse_stmt until the group's stream is used up. parse_stmt chooses
 * a branch by lookahead alone, and each branch appends one Stmt to the shared vector. The last
 * element of that vector then decides whether a `;` must come before another statement. Items are
 * not parsed further: their end is found and their tokens are kept.
 */
#include "syntax/stmt.hpp"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "syntax/expr_internal.hpp"
// Every node of the recursive tree must be complete where nodes are built.
#include "syntax/syntax.hpp"

namespace velk {

namespace stmt_detail {

// `n` counts token trees from the cursor. `::` arrives as two puncts with the first one Joint, so
// `: :` does not match. The order of the tests matters: peek(n)->punct() is only reached once
// peek_punct has found a punct there.
[[nodiscard]] bool peek_joint_pair(const ParseStream& input, std::size_t n, char first,
                                   char second) {
    return input.peek_punct(first, n) && input.peek(n)->punct()->spacing == Spacing::Joint &&
           input.peek_punct(second, n + 1);
}

// ---------------------------------------------------------------------------
// Items, kept as their tokens
// ---------------------------------------------------------------------------

// How an item's tokens end: at the first top-level `;` (`use a::{b};`,
// `const X: T = { 3 };`), or at that or the first brace group outside angle
// brackets (`fn f() -> Foo<{ 3 }> { }`, `struct S;`, `struct S { }`).
enum class ItemEnd : std::uint8_t { Semicolon, SemicolonOrBody };

[[nodiscard]] bool peek_any_of(const ParseStream& input, std::size_t n,
                               std::initializer_list<std::string_view> keywords) {
    for (std::string_view k : keywords) {
        if (input.peek_ident(k, n)) return true;
    }
    return false;
}

// `name! other_name ...`: `macro_rules! m { }` and other item-defining macros.
[[nodiscard]] bool peek_item_macro(const ParseStream& input, std::size_t n) {
    // The identifier after the `!` is what makes this an item. `vec![1]` has a group there and is
    // left to the expression parser.
    return peek_name(input, n) && input.peek_punct('!', n + 1) &&
           !peek_joint_pair(input, n + 1, '!', '=') && input.peek_any_ident(n + 2);
}

// `const` starts an item unless it starts a const block or a const closure.
[[nodiscard]] std::optional<ItemEnd> classify_const(const ParseStream& input, std::size_t n) {
    if (peek_any_of(input, n + 1, {"fn", "unsafe", "extern"})) return ItemEnd::SemicolonOrBody;
    // `async` alone does not decide: `const async fn f() { }` is an item, while `const async || x`
    // falls through to nullopt.
    if (input.peek_ident("async", n + 1) && peek_any_of(input, n + 2, {"fn", "unsafe", "extern"})) {
        return ItemEnd::SemicolonOrBody;
    }
    if (input.peek_ident("_", n + 1) ||
        (peek_name(input, n + 1) && !input.peek_ident("async", n + 1))) {
        // The value may hold braces, as in `const X: T = T { a: 1 };`, so a brace group must not
        // end the item.
        return ItemEnd::Semicolon;
    }
    return std::nullopt;
}

// `static` starts an item unless it starts a static closure (`static || ..`).
[[nodiscard]] std::optional<ItemEnd> classify_static(const ParseStream& input, std::size_t n) {
    if (input.peek_ident("mut", n + 1)) return ItemEnd::Semicolon;
    if (peek_name(input, n + 1) && !input.peek_ident("async", n + 1)) return ItemEnd::Semicolon;
    return std::nullopt;
}

// The item keyword at `n`, after any visibility.
[[nodiscard]] std::optional<ItemEnd> classify_item_keyword(const ParseStream& input,
                                                           std::size_t n) {
    if (peek_any_of(input, n, {"use", "type"})) return ItemEnd::Semicolon;
    if (input.peek_ident("extern", n)) {
        // `extern crate a;` has no body, while `extern "C" { }` and `extern "C" fn f() { }` end at
        // theirs.
        return input.peek_ident("crate", n + 1) ? ItemEnd::Semicolon : ItemEnd::SemicolonOrBody;
    }
    if (input.peek_ident("const", n)) return classify_const(input, n);
    if (input.peek_ident("static", n)) return classify_static(input, n);
    if (peek_any_of(input, n, {"fn", "mod", "struct", "enum", "trait", "impl", "macro"})) {
        return ItemEnd::SemicolonOrBody;
    }
    // These words start an item only when the next token confirms it. `unsafe { }` is a block
    // expression, and `union = 3;` assigns to a variable, while `union U { }` is an item.
    const bool qualified =
        (input.peek_ident("unsafe", n) && !input.peek_group(Delimiter::Brace, n + 1)) ||
        (input.peek_ident("async", n) && peek_any_of(input, n + 1, {"fn", "unsafe", "extern"})) ||
        (input.peek_ident("union", n) && peek_name(input, n + 1)) ||
        (input.peek_ident("auto", n) && input.peek_ident("trait", n + 1)) ||
        (input.peek_ident("default", n) && peek_any_of(input, n + 1, {"impl", "unsafe"})) ||
        peek_item_macro(input, n);
    if (qualified) return ItemEnd::SemicolonOrBody;
    return std::nullopt;
}

// Whether an item starts at the cursor (after its outer attributes).
[[nodiscard]] std::optional<ItemEnd> peek_item(const ParseStream& input) {
    if (!input.peek_ident("pub")) return classify_item_keyword(input, 0);
    // The item keyword is at 2 in `pub(crate) fn f() { }` and at 1 in `pub fn f() { }`.
    const std::size_t n = input.peek_group(Delimiter::Parenthesis, 1) ? 2 : 1;
    // Only items take a visibility.
    return classify_item_keyword(input, n).value_or(ItemEnd::SemicolonOrBody);
}

// Moves the cursor past one item, its final `;` or body included, so that parse_stmt can collect
// everything since its mark. If no such end turns up, the item runs to the end of the stream.
void skip_item(ParseStream& input, ItemEnd end) {
    std::size_t angle_depth = 0;
    bool after_joint_minus_or_eq = false;  // a `>` then closes `->` or `=>`, not an angle
    while (!input.at_end()) {
        // A group is one token tree here, so the `;` in `[u8; 3]` or inside a body is never seen
        // by this loop.
        const TokenTree& t = input.advance();
        if (const Punct* p = t.punct()) {
            // Angle depth is ignored for Semicolon items because `<` may be an operator in their
            // value. `const X: bool = A < B;` reaches its `;` at depth 1 and would otherwise run
            // on into the next statement.
            if (p->ch == ';' && (end == ItemEnd::Semicolon || angle_depth == 0)) return;
            if (p->ch == '<') ++angle_depth;
            // In `struct S<F: Fn() -> u8, const N: usize = { 3 }> { }` the first `<` gives depth 1
            // and the `>` of `->` is passed over, so `{ 3 }` is still at depth 1. The last `>`
            // gives 0 and the next braces end the item. Counting the arrow would end it at `{ 3
            // }`. The test for a depth above 0 keeps the unsigned count from wrapping.
            if (p->ch == '>' && !after_joint_minus_or_eq && angle_depth > 0) --angle_depth;
            // Updated after the `>` test, so that test sees the state left by the token before it.
            after_joint_minus_or_eq =
                (p->ch == '-' || p->ch == '=') && p->spacing == Spacing::Joint;
            continue;
        }
        after_joint_minus_or_eq = false;
        const Group* g = t.group();
        // Only braces count as a body, so `struct S(u8);` passes its parentheses and ends at the
        // `;`.
        if (end == ItemEnd::SemicolonOrBody && angle_depth == 0 && g != nullptr &&
            g->delimiter == Delimiter::Brace) {
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Statements
// ---------------------------------------------------------------------------

// `path! { ... }` not continued by `.method()` or `?`: a statement macro.
[[nodiscard]] bool peek_brace_macro_statement(const ParseStream& input) {
    // For `::a::b! { }`, n starts at 2, is 3 after `a`, 5 after the second `::` and 6 after `b`.
    // The `!` is then looked for at 6, the braces at 7 and a continuation at 8.
    std::size_t n = peek_joint_pair(input, 0, ':', ':') ? 2 : 0;
    for (;;) {
        if (!input.peek_any_ident(n)) return false;
        ++n;
        if (!peek_joint_pair(input, n, ':', ':')) break;
        n += 2;
    }
    if (!input.peek_punct('!', n) || peek_joint_pair(input, n, '!', '=')) return false;
    if (!input.peek_group(Delimiter::Brace, n + 1)) return false;
    // `m! { }.len()` and `m! { }?` go to the expression parser, which needs the macro as an
    // operand. A `..` after the braces is no method call, so the macro still ends as a statement
    // there.
    const bool continued =
        (input.peek_punct('.', n + 2) && !peek_joint_pair(input, n + 2, '.', '.')) ||
        input.peek_punct('?', n + 2);
    return !continued;
}

// Leaves the cursor alone when there is no `;`. The empty result is kept in the statement, where
// printing and needs_semicolon_before_next read it.
[[nodiscard]] std::optional<Span> take_semicolon(ParseStream& input) {
    if (!input.peek_punct(';')) return std::nullopt;
    return input.advance().punct()->span;
}

// As in expr.cpp, the recursive parsers hold only boxes and small parts; the
// out-of-line `push_*` functions assemble the statements.

[[gnu::noinline]] void parse_brace_macro_statement(ParseStream& input,
                                                   std::vector<Attribute>& attrs,
                                                   std::vector<Stmt>& stmts) {
    // peek_brace_macro_statement must have matched first. A `;` after the braces joins this
    // statement, so `m! { };` does not yield a separate empty one.
    Path path = parse_path(input, PathStyle::Mod);
    Macro mac = parse_macro_rest(input, std::move(path));
    const std::optional<Span> semi = take_semicolon(input);
    stmts.push_back(Stmt{StmtMacro{std::move(attrs), std::move(mac), semi}});
}

// The Type by value takes up room only in this frame, which is gone by the time parse_local goes
// on to the initializer.
[[gnu::noinline]] Box<Type> parse_type_boxed(ParseStream& input) {
    return Box<Type>(parse_type(input));
}

// LocalInit keeps its diverging part as an expression, so the block is wrapped in one. The
// caller's block is moved from.
[[gnu::noinline]] Box<Expr> build_diverging_block(Block& block) {
    return Box<Expr>(Expr{ExprBlock{{}, std::nullopt, std::move(block)}});
}

// Expects the cursor on `=`. In `let Some(x) = f() else { return };` the expression is `f()`, and
// the `else` after it starts the diverging block. else_token and diverge are set together or both
// stay empty.
[[nodiscard]] LocalInit parse_local_init(ParseStream& input) {
    const Span eq = input.expect_punct('=');
    Box<Expr> init = parse_expr_boxed(input);
    std::optional<Span> else_token;
    OptionalBox<Expr> diverge;
    if (input.peek_ident("else")) {
        else_token = input.advance().ident()->span;
        Block block = parse_block(input);
        diverge = build_diverging_block(block);
    }
    return LocalInit{eq, std::move(init), else_token, std::move(diverge)};
}

// Moves out of `attrs` and `init` although they come by reference, so the caller must not use them
// afterwards.
[[gnu::noinline]] void push_local(std::vector<Stmt>& stmts, std::vector<Attribute>& attrs,
                                  Span let_token, Box<Pat> pat, std::optional<Span> colon,
                                  OptionalBox<Type> ty, std::optional<LocalInit>& init,
                                  Span semi) {
    stmts.push_back(Stmt{Local{std::move(attrs), let_token, std::move(pat), colon, std::move(ty),
                               std::move(init), semi}});
}

// Reads the parts strictly in source order; the type and the initializer may each be missing, but
// the `;` may not, even at the end of a block.
void parse_local(ParseStream& input, std::vector<Attribute>& attrs, std::vector<Stmt>& stmts) {
    const Span let_token = input.expect_keyword("let");
    Box<Pat> pat = parse_pat_single_boxed(input);
    std::optional<Span> colon;
    OptionalBox<Type> ty;
    // A `::` here does not start a type. It is left in place, and the parse goes on to expect a
    // `;`.
    if (input.peek_punct(':') && !input.peek_op("::")) {
        colon = input.advance().punct()->span;
        ty = parse_type_boxed(input);
    }
    std::optional<LocalInit> init;
    if (input.peek_punct('=') && !input.peek_op("==")) init = parse_local_init(input);
    const Span semi = input.expect_punct(';');
    push_local(stmts, attrs, let_token, std::move(pat), colon, std::move(ty), init, semi);
}

[[gnu::noinline]] void push_expr_statement(std::vector<Stmt>& stmts, Box<Expr> e,
                                           std::optional<Span> semi) {
    // `vec![1];` is read as an expression but stored as a macro statement, with its attributes and
    // macro moved out of `e`. `vec![1]` without a `;` stays an expression, since it may be the
    // value of the block.
    if (auto* mac = get_node_if<ExprMacro>(&e->value)) {
        if (semi || mac->mac.body.delimiter == Delimiter::Brace) {
            stmts.push_back(Stmt{StmtMacro{std::move(mac->attrs), std::move(mac->mac), semi}});
            return;
        }
    }
    stmts.push_back(Stmt{StmtExpr{std::move(e), semi}});
}

void parse_expr_statement(ParseStream& input, std::vector<Attribute>& attrs,
                          std::vector<Stmt>& stmts) {
    // The attributes are handed to the expression, because StmtExpr has no place for them.
    Box<Expr> e = parse_expr_early(input, std::move(attrs));
    const std::optional<Span> semi = take_semicolon(input);
    push_expr_statement(stmts, std::move(e), semi);
}

[[gnu::noinline]] void push_item(std::vector<Stmt>& stmts, TokenStream tokens) {
    stmts.push_back(Stmt{StmtItem{std::move(tokens)}});
}

void parse_stmt(ParseStream& input, std::vector<Stmt>& stmts) {
    // Marked before the attributes are read, so that the tokens kept for `#[inline] fn f() { }`
    // include `#[inline]`. The parsed `attrs` are not used for an item.
    const std::size_t begin = input.mark();
    std::vector<Attribute> attrs = parse_outer_attributes(input);
    // The tests from here on only peek, so when one fails the next still starts right after the
    // attributes. The expression parser is the fallback and comes last.
    if (peek_brace_macro_statement(input)) return parse_brace_macro_statement(input, attrs, stmts);
    if (input.peek_ident("let")) return parse_local(input, attrs, stmts);
    if (const std::optional<ItemEnd> end = peek_item(input)) {
        skip_item(input, *end);
        return push_item(stmts, input.tokens_since(begin));
    }
    parse_expr_statement(input, attrs, stmts);
}

// Whether another statement may follow `stmt` only after a `;`.
[[nodiscard]] bool needs_semicolon_before_next(const Stmt& stmt) {
    if (const auto* e = std::get_if<StmtExpr>(&stmt.value)) {
        return !e->semi_token && requires_semi_to_be_stmt(*e->expr);
    }
    if (const auto* m = get_node_if<StmtMacro>(&stmt.value)) {
        return !m->semi_token && m->mac.body.delimiter != Delimiter::Brace;
    }
    // A `let` has already taken its own `;`, and an item ends by itself.
    return false;
}

// `;` alone: written as an empty expression statement.
[[gnu::noinline]] void push_empty_statement(std::vector<Stmt>& stmts, Span semi) {
    // Keeps the semicolon's span, so a repeated `;` is still there when the block is printed.
    stmts.push_back(Stmt{StmtExpr{Box<Expr>(Expr{ExprVerbatim{}}), semi}});
}

void parse_statements(ParseStream& contents, std::vector<Stmt>& stmts) {
    for (;;) {
        // In `a;; b` parse_stmt takes `a;`, this loop turns the second `;` into an empty
        // statement, and `b` is read next.
        while (contents.peek_punct(';'))
            push_empty_statement(stmts, contents.advance().punct()->span);
        if (contents.at_end()) return;
        parse_stmt(contents, stmts);
        // Tested before asking for a `;`, since the last expression of a block may go without one:
        // `{ a }` is accepted, while `{ a b }` is reported at `b`. stmts.back() exists because
        // parse_stmt has just appended to it.
        if (contents.at_end()) return;
        if (needs_semicolon_before_next(stmts.back())) contents.expected("`;`");
    }
}

// Writes the parts in the order parse_local reads them, each token with its stored span.
void print_local(const Local& local, Printer& out) {
    print(local.attrs, out);
    out.keyword("let", local.let_token);
    print(*local.pat, out);
    if (local.colon_token) out.punct(':', *local.colon_token);
    if (local.ty) print(*local.ty, out);
    if (local.init) {
        out.punct('=', local.init->eq_token);
        print(*local.init->expr, out);
        if (local.init->else_token) out.keyword("else", *local.init->else_token);
        if (local.init->diverge) print(*local.init->diverge, out);
    }
    out.punct(';', local.semi_token);
}

}  // namespace stmt_detail

Block parse_block(ParseStream& input) {
    // Must live until the statements are parsed: nested blocks come back into this function
    // through expressions and `let ... else`.
    DepthGuard guard(input);
    Block block;
    ParseStream contents = input.enter_group(Delimiter::Brace, block.brace_token);
    // Inner attributes have to be taken first, because parse_stmt reads only outer ones.
    block.inner_attrs = parse_inner_attributes(contents);
    stmt_detail::parse_statements(contents, block.stmts);
    return block;
}

void print(const Block& block, Printer& out) {
    out.group(Delimiter::Brace, block.brace_token, [&block](Printer& p) {
        print(block.inner_attrs, p);
        for (const Stmt& stmt : block.stmts) print(stmt, p);
    });
}

void print(const Stmt& stmt, Printer& out) {
    // The visitor is handed the node itself, not its Box, so the boxed Local is compared as plain
    // Local. The last branch is left with StmtMacro.
    visit_node(
        [&out](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, Local>) {
                stmt_detail::print_local(s, out);
            } else if constexpr (std::is_same_v<T, StmtItem>) {
                out.tokens(s.tokens);
            } else if constexpr (std::is_same_v<T, StmtExpr>) {
                print(*s.expr, out);
                if (s.semi_token) out.punct(';', *s.semi_token);
            } else {
                print(s.attrs, out);
                print(s.mac, out);
                if (s.semi_token) out.punct(';', *s.semi_token);
            }
        },
        stmt.value);
}

}  // namespace velk
