/*
 * Parses Rust expressions into a tree of boxed nodes and prints that tree back as tokens. Control
 * descends from assignment through ranges, binary operators and prefix operators to an atom and
 * its postfix forms, and each layer wraps what the one below returns. The `allow_struct` flag goes
 * down with it: it is false in the head of `if`, `while`, `for` and `match`, where `{` must open
 * the body, and true again inside delimiters. Depth guards count nested operands and the links of
 * long chains. Printing loops down the left spine of a tree and recurses into the other parts.
 */
#include "syntax/expr.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "syntax/expr_internal.hpp"
// Every node of the recursive tree must be complete where nodes are built.
#include "syntax/syntax.hpp"

namespace velk {

namespace expr_detail {

// ---------------------------------------------------------------------------
// Operators
// ---------------------------------------------------------------------------

// Binding strength of the binary operators, weakest first. Assignment and
// ranges bind weaker still and have layers of their own; prefix operators and
// the postfix forms bind tighter than all of these.
enum class Prec : std::uint8_t { Or, And, Compare, BitOr, BitXor, BitAnd, Shift, Sum, Product };

// One row of the table below. `text` views a string literal, so a row can be copied out and used
// after the cursor has moved.
struct BinaryOperator {
    std::string_view text;
    Prec prec;
};

// Longest first, so that `<<` is not read as `<` and `&&` not as `&`.
inline constexpr std::array<BinaryOperator, 18> kBinaryOperators = {{
    {"&&", Prec::And},
    {"||", Prec::Or},
    {"<<", Prec::Shift},
    {">>", Prec::Shift},
    {"==", Prec::Compare},
    {"!=", Prec::Compare},
    {"<=", Prec::Compare},
    {">=", Prec::Compare},
    {"+", Prec::Sum},
    {"-", Prec::Sum},
    {"*", Prec::Product},
    {"/", Prec::Product},
    {"%", Prec::Product},
    {"^", Prec::BitXor},
    {"&", Prec::BitAnd},
    {"|", Prec::BitOr},
    {"<", Prec::Compare},
    {">", Prec::Compare},
}};

// No entry is a prefix of another, so the order in which they are tried does not matter here,
// unlike in the table of binary operators.
inline constexpr std::array<std::string_view, 10> kCompoundAssignments = {
    "<<=", ">>=", "+=", "-=", "*=", "/=", "%=", "^=", "&=", "|="};

// The returned view points into the static table and stays valid while the operator's tokens are
// consumed.
[[nodiscard]] std::optional<std::string_view> peek_compound_assignment(const ParseStream& input) {
    for (std::string_view op : kCompoundAssignments) {
        if (input.peek_op(op)) return op;
    }
    return std::nullopt;
}

[[nodiscard]] bool peek_plain_assignment(const ParseStream& input) {
    // `==` is a comparison and `=>` ends a match guard. Without the second test, the guard in `x
    // if a => b` would run on as an assignment to `a`.
    return input.peek_punct('=') && !input.peek_op("==") && !input.peek_op("=>");
}

[[nodiscard]] std::optional<BinaryOperator> peek_binary_operator(const ParseStream& input) {
    // These begin with characters that are operators themselves: `a += b` would otherwise be read
    // as `a + ...`, and `->` as a minus.
    if (peek_compound_assignment(input) || input.peek_op("->")) return std::nullopt;
    for (const BinaryOperator& op : kBinaryOperators) {
        if (input.peek_op(op.text)) return op;
    }
    return std::nullopt;
}

// Takes one punctuation token per character, so `<<=` advances three times and fills three spans.
// The caller must have peeked `text` at the cursor, because the tokens are dereferenced as
// punctuation without a check.
[[nodiscard]] BinOp take_operator(ParseStream& input, std::string_view text) {
    BinOp op{text, {}};
    for (std::size_t k = 0; k < text.size(); ++k) op.spans[k] = input.advance().punct()->span;
    return op;
}

// Whether an expression can start at the cursor: decides whether `return`,
// `break`, `yield` and `a..` take an operand.
[[nodiscard]] bool can_begin_expr(const ParseStream& input, bool allow_struct) {
    const TokenTree* t = input.peek();
    if (t == nullptr) return false;
    // Other identifiers count even when they are keywords, since many keywords open an expression.
    // `as` continues an expression and `else` follows one, so neither can be an operand.
    if (const Ident* i = t->ident()) return i->text != "as" && i->text != "else";
    if (t->literal() != nullptr) return true;
    // In `while break { }` the brace is the loop's body, not the operand of `break`, because the
    // condition is parsed with struct literals off.
    if (const Group* g = t->group()) return g->delimiter != Delimiter::Brace || allow_struct;
    // The remaining starts are single characters that may also open a longer operator, so most
    // cases rule that operator out: `-` starts a negation, `-=` and `->` do not.
    switch (t->punct()->ch) {
        case '!':
            return !input.peek_op("!=");
        case '-':
            return !input.peek_op("-=") && !input.peek_op("->");
        case '*':
            return !input.peek_op("*=");
        case '|':
            return !input.peek_op("|=");
        case '&':
            return !input.peek_op("&=");
        case '<':
            // `<` opens a qualified path such as `<T as Trait>::f`. `<<` is not ruled out, since
            // such a path can begin with another one.
            return !input.peek_op("<=") && !input.peek_op("<<=");
        case '.':
            // `..` opens a range without a start; a lone dot opens nothing.
            return input.peek_op("..");
        case ':':
            return input.peek_op("::");
        case '#':
            return true;
        case '\'':
            // A lifetime here is the label of a loop or block.
            return input.peek_lifetime();
        default:
            return false;
    }
}

// `'label:` in front of a loop or a block.
[[nodiscard]] bool peek_label(const ParseStream& input) {
    // A lifetime takes two tokens, the quote and the name, so the colon is looked for at offset 2.
    return input.peek_lifetime() && input.peek_punct(':', 2);
}

[[nodiscard]] Label parse_label(ParseStream& input) {
    Label label;
    label.name = parse_lifetime(input);
    label.colon_token = input.expect_punct(':');
    return label;
}

// ---------------------------------------------------------------------------
// Layers: assignment (right-associative) over ranges (not associative) over
// the binary operators (a precedence-climbing loop with explicit stacks, so a
// long chain costs no stack) over prefix operators over postfix forms.
//
// Nesting is bounded by the depth guard, and the 256 levels it allows must
// fit the stack of an unoptimised or sanitised build although an expression
// node is large. So the functions that recurse hold only boxes and small
// parts, and the `build_*` functions, kept out of line, assemble the nodes:
// their temporaries take stack only while a node is built, not across the
// recursion.
// ---------------------------------------------------------------------------

using BoxedExpr = Box<Expr>;

// The empty first initialiser in the builders leaves the node without attributes; `prepend_attrs`
// adds them once the node exists.
[[gnu::noinline]] BoxedExpr build_lit(Lit lit) {
    return BoxedExpr(Expr{ExprLit{{}, std::move(lit)}});
}

[[gnu::noinline]] BoxedExpr build_unary(UnOp op, BoxedExpr operand) {
    return BoxedExpr(Expr{ExprUnary{{}, op, std::move(operand)}});
}

// Compound assignments become binary nodes too, by way of `join_assignment`, so the operator text
// can be `+=` as well as `+`.
[[gnu::noinline]] BoxedExpr build_binary(BoxedExpr left, const BinOp& op, BoxedExpr right) {
    return BoxedExpr(Expr{ExprBinary{{}, std::move(left), op, std::move(right)}});
}

[[gnu::noinline]] BoxedExpr build_assign(BoxedExpr left, Span eq, BoxedExpr right) {
    return BoxedExpr(Expr{ExprAssign{{}, std::move(left), eq, std::move(right)}});
}

[[gnu::noinline]] BoxedExpr build_range(std::optional<BoxedExpr> start, const RangeLimits& limits,
                                        std::optional<BoxedExpr> end) {
    return BoxedExpr(Expr{ExprRange{{}, std::move(start), limits, std::move(end)}});
}

[[gnu::noinline]] Box<Type> parse_type_boxed(ParseStream& input) {
    return Box<Type>(parse_type(input));
}

// Used for cast targets and closure return types. After a cast, a `+` has to stay in the stream
// for the operator loop: `x as u8 + 1` is a sum.
[[gnu::noinline]] Box<Type> parse_type_no_plus_boxed(ParseStream& input) {
    return Box<Type>(parse_type_no_plus(input));
}

// The first operand of a layer: either still to be parsed, with attributes
// the caller already took, or parsed already (a statement's block-like head).
struct FirstOperand {
    // Read only while `ready` is empty. A caller that sets `ready` must attach the attributes to
    // that expression itself, as `parse_expr_early` does.
    std::vector<Attribute> attrs;
    std::optional<BoxedExpr> ready;
};

[[nodiscard]] BoxedExpr parse_unary(ParseStream& input, bool allow_struct,
                                    std::vector<Attribute> attrs);
[[nodiscard]] BoxedExpr parse_atom(ParseStream& input, bool allow_struct);
[[nodiscard]] BoxedExpr parse_postfix(ParseStream& input, BoxedExpr base);
[[nodiscard]] BoxedExpr parse_full(ParseStream& input, bool allow_struct);
[[nodiscard]] BoxedExpr parse_binary(ParseStream& input, bool allow_struct, Prec min,
                                     FirstOperand first);

[[nodiscard]] BoxedExpr take_first_operand(ParseStream& input, bool allow_struct,
                                           FirstOperand first) {
    if (first.ready) return std::move(*first.ready);
    return parse_unary(input, allow_struct, std::move(first.attrs));
}

// Replaces the operand in place by a cast around it, so `a as T as U` becomes a cast of a cast,
// the first one innermost.
[[gnu::noinline]] void apply_cast(ParseStream& input, BoxedExpr& operand) {
    const Span as_token = input.expect_keyword("as");
    Box<Type> ty = parse_type_no_plus_boxed(input);
    operand = BoxedExpr(Expr{ExprCast{{}, std::move(operand), as_token, std::move(ty)}});
}

// An operator already read whose right operand may still grow, because a tighter operator can
// follow it.
struct PendingOperator {
    BinOp op;
    Prec prec;
};

// Joins the top two operands with the top operator and leaves the result in place of both. It
// needs at least one pending operator and keeps the rule that there is one operand more than there
// are operators.
void reduce_top(std::vector<BoxedExpr>& operands, std::vector<PendingOperator>& ops) {
    BoxedExpr right = std::move(operands.back());
    operands.pop_back();
    operands.back() = build_binary(std::move(operands.back()), ops.back().op, std::move(right));
    ops.pop_back();
}

// A chain of operators or postfix forms (`1 + 1 + ...`, `x.a.b...`) is read
// by a loop, but its tree is as deep as the chain is long, and everything that
// walks the tree recurses through it: each link counts as a level of nesting.
using ChainDepth = std::vector<std::unique_ptr<DepthGuard>>;

// The guard lives as long as the caller's `chain`, so links already read still count while later
// operands are being parsed.
void count_link(ParseStream& input, ChainDepth& chain) {
    chain.push_back(std::make_unique<DepthGuard>(input));
}

// In `a + b * c - d`, `+` waits with `a` and `b` on the stack. `*` binds tighter, so it is pushed
// on top and `c` follows. `-` is weaker than `*` and equal to `+`, so both are reduced, giving `a
// + (b * c)`; then `-` and `d` are pushed and the last loop joins them. `first` lets a caller hand
// in a leading operand it has parsed already.
BoxedExpr parse_binary(ParseStream& input, bool allow_struct, Prec min, FirstOperand first) {
    std::vector<BoxedExpr> operands;
    std::vector<PendingOperator> ops;
    ChainDepth chain;
    operands.push_back(take_first_operand(input, allow_struct, std::move(first)));
    for (;;) {
        // `as` binds tighter than every binary operator: it takes the operand
        // just parsed.
        if (input.peek_ident("as")) {
            // Prefix operators are already part of the operand, so `-x as u8` casts `-x`, while `a
            // * b as u8` casts only `b`.
            count_link(input, chain);
            apply_cast(input, operands.back());
            continue;
        }
        const std::optional<BinaryOperator> next = peek_binary_operator(input);
        // An operator weaker than `min` stays unread for the caller. `Prec::Or` lets every binary
        // operator through; `parse_let` passes `Prec::Compare` and so stops before `&&` and `||`.
        if (!next || next->prec < min) break;
        count_link(input, chain);
        // Reducing on equal strength groups to the left: `a - b - c` is `(a - b) - c`.
        while (!ops.empty() && ops.back().prec >= next->prec) {
            // Tighter operators have been reduced by the time this matches, so `a < b + c < d` is
            // refused at the second `<`. Parentheses form a single operand, so `(a < b) == c`
            // passes.
            if (next->prec == Prec::Compare && ops.back().prec == Prec::Compare) {
                input.error("comparison operators cannot be chained");
            }
            reduce_top(operands, ops);
        }
        ops.push_back(PendingOperator{take_operator(input, next->text), next->prec});
        operands.push_back(parse_unary(input, allow_struct, {}));
    }
    while (!ops.empty()) reduce_top(operands, ops);
    // With no operator pending, exactly one operand is left.
    return std::move(operands.back());
}

[[nodiscard]] std::optional<BoxedExpr> parse_range_end(ParseStream& input, bool allow_struct,
                                                       const RangeLimits& limits) {
    // `..=` and `...` need an end, so for them the operand is parsed unconditionally and its
    // absence is an error.
    const bool end_required = limits.kind != RangeLimits::Kind::HalfOpen;
    // In `for i in 0.. { }` the brace cannot start an operand, so the range has no end and the
    // brace remains for the body. A second `..` is also refused as an end, although an expression
    // could begin with it.
    if (!end_required && (!can_begin_expr(input, allow_struct) || peek_range_limits(input))) {
        return std::nullopt;
    }
    // The end is read by the binary layer, so `0..n + 1` ends at `n + 1`. In `a..b..c` the second
    // `..` is left unread by this layer.
    return parse_binary(input, allow_struct, Prec::Or, {});
}

// `..`, `..end`, `..=end`
[[nodiscard]] BoxedExpr parse_prefix_range(ParseStream& input, bool allow_struct) {
    const RangeLimits limits = parse_range_limits(input);
    std::optional<BoxedExpr> end = parse_range_end(input, allow_struct, limits);
    return build_range(std::nullopt, limits, std::move(end));
}

[[nodiscard]] BoxedExpr parse_range(ParseStream& input, bool allow_struct, FirstOperand first) {
    // A range without a start has no first operand to hand to `parse_binary`. Attributes the
    // caller has already read belong to the range node itself.
    if (!first.ready && peek_range_limits(input)) {
        BoxedExpr range = parse_prefix_range(input, allow_struct);
        prepend_attrs(*range, std::move(first.attrs));
        return range;
    }
    BoxedExpr start = parse_binary(input, allow_struct, Prec::Or, std::move(first));
    // Most expressions are not ranges and pass through unchanged, without a node for this layer.
    if (!peek_range_limits(input)) return start;
    const RangeLimits limits = parse_range_limits(input);
    std::optional<BoxedExpr> end = parse_range_end(input, allow_struct, limits);
    return build_range(std::move(start), limits, std::move(end));
}

// `=` or a compound assignment, waiting for its right-hand side.
struct PendingAssignment {
    std::optional<Span> eq_token;  // `=`; otherwise `op` is a compound assignment
    BinOp op;
};

[[nodiscard]] bool peek_assignment(const ParseStream& input) {
    return peek_plain_assignment(input) || peek_compound_assignment(input);
}

// Must be called only after `peek_assignment` said yes; otherwise the empty optional in the second
// return would be dereferenced.
[[nodiscard]] PendingAssignment take_assignment(ParseStream& input) {
    if (peek_plain_assignment(input)) return PendingAssignment{input.expect_punct('='), BinOp{}};
    return PendingAssignment{std::nullopt, take_operator(input, *peek_compound_assignment(input))};
}

// Only a plain `=` gets an assignment node. `a += b` is stored as a binary node whose operator
// text is `+=`.
[[nodiscard]] BoxedExpr join_assignment(BoxedExpr left, const PendingAssignment& link,
                                        BoxedExpr right) {
    if (link.eq_token) return build_assign(std::move(left), *link.eq_token, std::move(right));
    return build_binary(std::move(left), link.op, std::move(right));
}

// Reads the whole chain in a loop before building anything. For `a = b += c` the operands are `a`,
// `b`, `c` and the links `=`, `+=`.
[[nodiscard]] BoxedExpr parse_assign(ParseStream& input, bool allow_struct, FirstOperand first) {
    std::vector<BoxedExpr> operands;
    std::vector<PendingAssignment> links;
    ChainDepth chain;
    operands.push_back(parse_range(input, allow_struct, std::move(first)));
    while (peek_assignment(input)) {
        // The loop spares the stack while parsing, but the finished tree nests one level per link,
        // so each link is counted.
        count_link(input, chain);
        links.push_back(take_assignment(input));
        operands.push_back(parse_range(input, allow_struct, {}));
    }
    // `a = b = c` is `a = (b = c)`: fold from the right.
    BoxedExpr result = std::move(operands.back());
    // Link `k` joins operand `k` with everything to its right. With `a = b += c`, `k` = 1 gives `b
    // += c` and `k` = 0 gives `a = (b += c)`.
    for (std::size_t k = links.size(); k-- > 0;) {
        result = join_assignment(std::move(operands[k]), links[k], std::move(result));
    }
    return result;
}

// The depth guard is taken per operand (in `parse_unary`), which every
// nested expression passes through.
BoxedExpr parse_full(ParseStream& input, bool allow_struct) {
    return parse_assign(input, allow_struct, {});
}

// An expression filling a whole group (parentheses, brackets, an invisible group).
[[nodiscard]] BoxedExpr parse_group_contents(ParseStream& contents) {
    // Inside delimiters a brace cannot be taken for the body of an enclosing `if` or loop, so
    // struct literals are allowed again: `if (S { x: 1 }) == s { }`.
    BoxedExpr e = parse_full(contents, true);
    contents.expect_end();
    return e;
}

// ---------------------------------------------------------------------------
// Prefix operators
// ---------------------------------------------------------------------------

[[gnu::noinline]] BoxedExpr build_raw_addr(Span and_token, Span raw_token, bool mutable_,
                                           Span const_or_mut, BoxedExpr place) {
    return BoxedExpr(
        Expr{ExprRawAddr{{}, and_token, raw_token, mutable_, const_or_mut, std::move(place)}});
}

[[gnu::noinline]] BoxedExpr build_reference(Span and_token, std::optional<Span> mut_token,
                                            BoxedExpr referent) {
    return BoxedExpr(Expr{ExprReference{{}, and_token, mut_token, std::move(referent)}});
}

// Takes a single `&`. For `&&x` the recursive call meets the second one, which gives a reference
// to a reference.
[[nodiscard]] BoxedExpr parse_reference(ParseStream& input, bool allow_struct) {
    const Span and_token = input.expect_punct('&');
    // `raw` is an ordinary name unless `const` or `mut` follows: `&raw` borrows a variable called
    // `raw`, `&raw const x` takes a raw address.
    if (input.peek_ident("raw") && (input.peek_ident("const", 1) || input.peek_ident("mut", 1))) {
        const Span raw_token = input.advance().ident()->span;
        // Has to be asked before the next line consumes the word.
        const bool mutable_ = input.peek_ident("mut");
        const Span const_or_mut = input.advance().ident()->span;
        return build_raw_addr(and_token, raw_token, mutable_, const_or_mut,
                              parse_unary(input, allow_struct, {}));
    }
    std::optional<Span> mut_token;
    if (input.peek_ident("mut")) mut_token = input.advance().ident()->span;
    // Only one argument of the call reads the stream. C++ leaves the evaluation order of arguments
    // open, so two reading arguments could take tokens in the wrong order.
    return build_reference(and_token, mut_token, parse_unary(input, allow_struct, {}));
}

[[nodiscard]] bool peek_unary_operator(const ParseStream& input) {
    return input.peek_punct('*') || input.peek_punct('!') || input.peek_punct('-');
}

// Since the operand of a prefix operator comes from `parse_unary` and an atom takes its postfix
// forms at once, `-a.f()` is `-(a.f())`.
[[nodiscard]] BoxedExpr parse_prefixed(ParseStream& input, bool allow_struct) {
    if (input.peek_punct('&')) return parse_reference(input, allow_struct);
    if (peek_unary_operator(input)) {
        const Punct& p = *input.advance().punct();
        // Character and span are copied before the operand moves the cursor on.
        const UnOp op{p.ch, p.span};
        return build_unary(op, parse_unary(input, allow_struct, {}));
    }
    return parse_postfix(input, parse_atom(input, allow_struct));
}

// Nested operands pass through here, so this guard is what bounds forms such as `- - - x` or
// `((x))`. It is held until the operand is complete.
BoxedExpr parse_unary(ParseStream& input, bool allow_struct, std::vector<Attribute> attrs) {
    DepthGuard guard(input);
    // Attributes handed in by the caller were written first, so those found here go behind them.
    for (Attribute& a : parse_outer_attributes(input)) attrs.push_back(std::move(a));
    BoxedExpr e = parse_prefixed(input, allow_struct);
    // The attributes go to the outermost node of the operand: in `#[a] x.f() + y` they belong to
    // the method call, neither to `x` nor to the sum.
    prepend_attrs(*e, std::move(attrs));
    return e;
}

// ---------------------------------------------------------------------------
// Postfix forms
// ---------------------------------------------------------------------------

[[nodiscard]] Punctuated<Expr> parse_comma_separated(ParseStream& contents) {
    // Reads to the end of the group. `a, b` gives two items and one comma, `a, b,` two and two,
    // and an empty group gives none. Printing relies on the recorded commas, so a trailing one is
    // not dropped here.
    Punctuated<Expr> list;
    while (!contents.at_end()) {
        // The list holds expressions by value, so each is moved out of its box.
        list.items.push_back(std::move(*parse_full(contents, true)));
        if (contents.at_end()) break;
        list.puncts.push_back(contents.expect_punct(','));
    }
    return list;
}

[[nodiscard]] bool is_decimal_digits(std::string_view text) {
    // Makes a literal such as `0.` fail when its part after the point is checked. The loop below
    // refuses suffixes and underscores too, as in `0u8` or `1_0`.
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Characters `from..to` of a literal lexed here, which spans exactly its
// text: on one line, and in ASCII as a tuple index is, they are as many bytes
// as columns. Other spans cannot be divided and are kept whole.
[[nodiscard]] Span sub_span(const Literal& whole, std::uint32_t from, std::uint32_t to) {
    const Span& span = whole.span;
    // Column arithmetic holds only for text on one line, so a literal with a line break keeps its
    // whole span.
    if (span.origin != Span::Origin::Text || whole.text.find('\n') != std::string::npos) {
        return span;
    }
    Span s = span;
    s.start.offset += from;
    s.start.column += from;
    // `s.start` has already moved, so the end is the new start plus the length. With `0.1` at
    // offset 10, the piece 2..3 starts at 12 and ends at 13.
    s.end_offset = s.start.offset + (to - from);
    return s;
}

// A piece of a divided literal is no longer the token the compiler handed
// over, so it must not point back to it.
[[nodiscard]] Literal literal_piece(const Literal& whole, std::uint32_t from, std::uint32_t to) {
    return Literal{whole.text.substr(from, to - from), sub_span(whole, from, to), kNoOrigin};
}

[[gnu::noinline]] BoxedExpr build_field(BoxedExpr base, Span dot, Member member) {
    return BoxedExpr(Expr{ExprField{{}, std::move(base), dot, std::move(member)}});
}

// `base.0`, and `base.0.1`, which arrives as the float literal `0.1`.
[[nodiscard]] BoxedExpr parse_tuple_index(ParseStream& input, BoxedExpr base, Span dot) {
    const Literal lit = input.expect_literal();
    // The common case: one index and one field access, with the literal kept as it came.
    if (is_decimal_digits(lit.text)) return build_field(std::move(base), dot, Member{lit});
    const std::size_t point = lit.text.find('.');
    // Both sides of the point must be plain digits, which refuses `1e5` (no point), `0.` (nothing
    // after it) and `0.1f32` (a suffix).
    if (point == std::string::npos || !is_decimal_digits(lit.text.substr(0, point)) ||
        !is_decimal_digits(lit.text.substr(point + 1))) {
        input.error_at(lit.span, "expected unsuffixed integer");
    }
    const auto p = static_cast<std::uint32_t>(point);
    const auto n = static_cast<std::uint32_t>(lit.text.size());
    // For `0.1` the point is at 1 and the length is 3: characters 0..1 name the inner field, 1..2
    // serve as the second dot and 2..3 name the outer field. The dot token that was really in the
    // stream goes to the inner access.
    BoxedExpr first = build_field(std::move(base), dot, Member{literal_piece(lit, 0, p)});
    return build_field(std::move(first), sub_span(lit, p, p + 1),
                       Member{literal_piece(lit, p + 1, n)});
}

// The name, turbofish and arguments come by reference and are moved from, so the caller must not
// use them afterwards.
[[gnu::noinline]] BoxedExpr build_method_call(
    BoxedExpr receiver, Span dot, Ident& name,
    std::optional<AngleBracketedGenericArguments>& turbofish, Span paren, Punctuated<Expr>& args) {
    return BoxedExpr(Expr{ExprMethodCall{{},
                                         std::move(receiver),
                                         dot,
                                         std::move(name),
                                         std::move(turbofish),
                                         paren,
                                         std::move(args)}});
}

// Told apart by what follows the name: parentheses make it a method call, anything else a field
// access. `x.f(1)` is therefore never a call of the value stored in `f`; that is written
// `(x.f)(1)`.
[[nodiscard]] BoxedExpr parse_method_or_field(ParseStream& input, BoxedExpr base, Span dot) {
    Ident name = parse_name(input);
    std::optional<AngleBracketedGenericArguments> turbofish;
    if (input.peek_op("::")) {
        const Span2 colon2 = input.expect_op2("::");
        turbofish = parse_angle_bracketed(input);
        turbofish->colon2_token = colon2;
        // A turbofish makes sense only on a call, so `x.f::<T>` without parentheses is refused
        // instead of becoming a field.
        if (!input.peek_group(Delimiter::Parenthesis)) input.expected("parentheses");
    }
    if (!input.peek_group(Delimiter::Parenthesis))
        return build_field(std::move(base), dot, Member{std::move(name)});
    Span paren;
    ParseStream contents = input.enter_group(Delimiter::Parenthesis, paren);
    Punctuated<Expr> args = parse_comma_separated(contents);
    return build_method_call(std::move(base), dot, name, turbofish, paren, args);
}

[[gnu::noinline]] BoxedExpr build_await(BoxedExpr base, Span dot, Span await_token) {
    return BoxedExpr(Expr{ExprAwait{{}, std::move(base), dot, await_token}});
}

// `await` is tested before the name parser gets to see it, and a literal after the dot is a tuple
// index.
[[nodiscard]] BoxedExpr parse_dot_suffix(ParseStream& input, BoxedExpr base) {
    const Span dot = input.expect_punct('.');
    if (input.peek_ident("await"))
        return build_await(std::move(base), dot, input.advance().ident()->span);
    if (input.peek_literal()) return parse_tuple_index(input, std::move(base), dot);
    return parse_method_or_field(input, std::move(base), dot);
}

[[gnu::noinline]] BoxedExpr build_call(BoxedExpr func, Span paren, Punctuated<Expr>& args) {
    return BoxedExpr(Expr{ExprCall{{}, std::move(func), paren, std::move(args)}});
}

[[nodiscard]] BoxedExpr parse_call(ParseStream& input, BoxedExpr func) {
    Span paren;
    ParseStream contents = input.enter_group(Delimiter::Parenthesis, paren);
    Punctuated<Expr> args = parse_comma_separated(contents);
    return build_call(std::move(func), paren, args);
}

[[gnu::noinline]] BoxedExpr build_index(BoxedExpr base, Span bracket, BoxedExpr index) {
    return BoxedExpr(Expr{ExprIndex{{}, std::move(base), bracket, std::move(index)}});
}

// Brackets hold exactly one expression: `parse_group_contents` refuses an empty pair as well as
// leftover tokens.
[[nodiscard]] BoxedExpr parse_index(ParseStream& input, BoxedExpr base) {
    Span bracket;
    ParseStream contents = input.enter_group(Delimiter::Bracket, bracket);
    return build_index(std::move(base), bracket, parse_group_contents(contents));
}

[[gnu::noinline]] BoxedExpr build_try(BoxedExpr e, Span question) {
    return BoxedExpr(Expr{ExprTry{{}, std::move(e), question}});
}

// `.0.1`: one float token, two fields.
[[nodiscard]] bool peek_divided_tuple_index(const ParseStream& input) {
    // The checks run in order, so the literal is dereferenced only once it is known to be there.
    return input.peek_punct('.') && input.peek_literal(1) &&
           input.peek(1)->literal()->text.find('.') != std::string::npos;
}

// Has to accept the same starts as the branches of `parse_postfix`; a form missing here would
// lengthen the chain without being counted.
[[nodiscard]] bool peek_postfix(const ParseStream& input) {
    return input.peek_group(Delimiter::Parenthesis) ||
           (input.peek_punct('.') && !input.peek_op("..")) ||
           input.peek_group(Delimiter::Bracket) || input.peek_punct('?');
}

// Wraps `e` once per round, so the first postfix form ends up innermost: `a.f(b)?` becomes a
// method call on `a`, then a `?` around that call.
BoxedExpr parse_postfix(ParseStream& input, BoxedExpr e) {
    ChainDepth chain;
    for (;;) {
        if (peek_postfix(input)) count_link(input, chain);
        // One round turns `.0.1` into two nested fields, so it counts a second time.
        if (peek_divided_tuple_index(input)) count_link(input, chain);
        if (input.peek_group(Delimiter::Parenthesis)) {
            e = parse_call(input, std::move(e));
        } else if (input.peek_punct('.') && !input.peek_op("..")) {
            // A dot that begins `..` ends the loop instead, which leaves `a..b` to the range
            // layer.
            e = parse_dot_suffix(input, std::move(e));
        } else if (input.peek_group(Delimiter::Bracket)) {
            e = parse_index(input, std::move(e));
        } else if (input.peek_punct('?')) {
            e = build_try(std::move(e), input.advance().punct()->span);
        } else {
            return e;
        }
    }
}

// ---------------------------------------------------------------------------
// Atoms
// ---------------------------------------------------------------------------

[[gnu::noinline]] BoxedExpr build_tuple(Span paren, Punctuated<Expr>& elems) {
    return BoxedExpr(Expr{ExprTuple{{}, paren, std::move(elems)}});
}

[[gnu::noinline]] BoxedExpr build_paren(Span paren, BoxedExpr inner) {
    return BoxedExpr(Expr{ExprParen{{}, paren, std::move(inner)}});
}

// `first, rest...` after the first element and its comma.
void append_rest(Punctuated<Expr>& list, ParseStream& contents) {
    // The caller has already stored the first element and its comma, so after appending, comma `k`
    // still follows item `k`.
    Punctuated<Expr> rest = parse_comma_separated(contents);
    for (Expr& e : rest.items) list.items.push_back(std::move(e));
    for (Span s : rest.puncts) list.puncts.push_back(s);
}

// The comma decides: `()` is an empty tuple, `(a)` a parenthesised expression, `(a,)` a tuple of
// one and `(a, b)` a tuple of two. The parentheses around a single expression stay as a node, so
// printing gives them back.
[[nodiscard]] BoxedExpr parse_paren_or_tuple(ParseStream& input) {
    Span paren;
    ParseStream contents = input.enter_group(Delimiter::Parenthesis, paren);
    Punctuated<Expr> elems;
    if (contents.at_end()) return build_tuple(paren, elems);
    BoxedExpr first = parse_full(contents, true);
    if (contents.at_end()) return build_paren(paren, std::move(first));
    elems.items.push_back(std::move(*first));
    elems.puncts.push_back(contents.expect_punct(','));
    append_rest(elems, contents);
    return build_tuple(paren, elems);
}

[[gnu::noinline]] BoxedExpr build_array(Span bracket, Punctuated<Expr>& elems) {
    return BoxedExpr(Expr{ExprArray{{}, bracket, std::move(elems)}});
}

[[gnu::noinline]] BoxedExpr build_repeat(Span bracket, BoxedExpr element, Span semi,
                                         BoxedExpr len) {
    return BoxedExpr(Expr{ExprRepeat{{}, bracket, std::move(element), semi, std::move(len)}});
}

// What follows the first element decides: `;` makes `[a; n]` a repeat, a comma or the end makes a
// list. `[]` and `[a]` are arrays with no comma.
[[nodiscard]] BoxedExpr parse_array_or_repeat(ParseStream& input) {
    Span bracket;
    ParseStream contents = input.enter_group(Delimiter::Bracket, bracket);
    Punctuated<Expr> elems;
    if (contents.at_end()) return build_array(bracket, elems);
    BoxedExpr first = parse_full(contents, true);
    if (contents.peek_punct(';')) {
        const Span semi = contents.advance().punct()->span;
        // The length takes the rest of the group, so `[a; n, b]` is refused.
        BoxedExpr len = parse_group_contents(contents);
        return build_repeat(bracket, std::move(first), semi, std::move(len));
    }
    elems.items.push_back(std::move(*first));
    if (!contents.at_end()) {
        if (!contents.peek_punct(',')) contents.expected("one of: `,`, `;`");
        elems.puncts.push_back(contents.advance().punct()->span);
        append_rest(elems, contents);
    }
    return build_array(bracket, elems);
}

[[gnu::noinline]] BoxedExpr build_group(Span group_token, BoxedExpr inner) {
    return BoxedExpr(Expr{ExprGroup{{}, group_token, std::move(inner)}});
}

// Keeps the group as a node of its own instead of unwrapping it. If an invisible group holds `1 +
// 2` and `* 3` follows, the sum stays one operand.
[[nodiscard]] BoxedExpr parse_invisible_group(ParseStream& input) {
    Span group_token;
    ParseStream contents = input.enter_group(Delimiter::None, group_token);
    return build_group(group_token, parse_group_contents(contents));
}

[[nodiscard]] Member parse_member(ParseStream& input) {
    if (input.peek_literal()) {
        Literal index = input.expect_literal();
        // Field names of a struct literal may be positions, as in `S { 0: x }`, but only plain
        // digits: `0u8` is refused.
        if (!is_decimal_digits(index.text))
            input.error_at(index.span, "expected unsuffixed integer");
        return Member{std::move(index)};
    }
    return Member{parse_name(input)};
}

[[gnu::noinline]] BoxedExpr build_path_expr(OptionalBox<QSelf>& qself, Path& path) {
    return BoxedExpr(Expr{ExprPath{{}, std::move(qself), std::move(path)}});
}

// In `S { a }` the value is the path `a`. It reuses the field's identifier, span included.
[[gnu::noinline]] BoxedExpr build_shorthand_value(const Ident& name) {
    OptionalBox<QSelf> no_qself;
    Path path;
    path.segments.push(PathSegment{name, std::monostate{}});
    return build_path_expr(no_qself, path);
}

void parse_field_value(ParseStream& contents, Punctuated<FieldValue>& fields) {
    std::vector<Attribute> attrs = parse_outer_attributes(contents);
    Member member = parse_member(contents);
    // A `::` after the name is not the separator between field and value.
    if (contents.peek_punct(':') && !contents.peek_op("::")) {
        const Span colon = contents.advance().punct()->span;
        fields.items.push_back(
            FieldValue{std::move(attrs), std::move(member), colon, parse_full(contents, true)});
        return;
    }
    // The short form needs a name that can also be read as a variable, so `S { 0 }` is an error.
    const Ident* name = std::get_if<Ident>(&member);
    if (name == nullptr) contents.expected("`:`");
    BoxedExpr value = build_shorthand_value(*name);
    // The value is filled in although it was not written, so a reader of the tree finds one in
    // either form. The absent colon records the short form, and `print_struct` relies on it.
    fields.items.push_back(
        FieldValue{std::move(attrs), std::move(member), std::nullopt, std::move(value)});
}

[[gnu::noinline]] BoxedExpr build_struct(OptionalBox<QSelf>& qself, Path& path, Span brace,
                                         Punctuated<FieldValue>& fields, std::optional<Span2> dot2,
                                         std::optional<BoxedExpr> rest) {
    return BoxedExpr(Expr{ExprStruct{
        {}, std::move(qself), std::move(path), brace, std::move(fields), dot2, std::move(rest)}});
}

// `{ a, b: 1, ..base }` after a struct literal's path.
[[nodiscard]] BoxedExpr parse_struct_body(ParseStream& input, OptionalBox<QSelf>& qself,
                                          Path& path) {
    Span brace;
    ParseStream contents = input.enter_group(Delimiter::Brace, brace);
    Punctuated<FieldValue> fields;
    std::optional<Span2> dot2;
    std::optional<BoxedExpr> rest;
    while (!contents.at_end()) {
        // The base ends the literal: nothing may follow it, not even a comma. A bare `..` is
        // accepted and leaves `rest` empty, as in the destructuring assignment `S { a, .. } = s`.
        if (contents.peek_op("..")) {
            dot2 = contents.expect_op2("..");
            if (!contents.at_end()) rest = parse_full(contents, true);
            contents.expect_end();
            break;
        }
        parse_field_value(contents, fields);
        if (contents.at_end()) break;
        fields.puncts.push_back(contents.expect_punct(','));
    }
    return build_struct(qself, path, brace, fields, dot2, std::move(rest));
}

// A segment without generic arguments holds `monostate`.
[[nodiscard]] bool path_has_arguments(const Path& path) {
    for (const PathSegment& seg : path.segments.items) {
        if (!std::holds_alternative<std::monostate>(seg.arguments)) return true;
    }
    return false;
}

[[gnu::noinline]] BoxedExpr parse_macro_expr(ParseStream& input, Path& path) {
    return BoxedExpr(Expr{ExprMacro{{}, parse_macro_rest(input, std::move(path))}});
}

// A path, then maybe `!(...)` (a macro) or `{ ... }` (a struct literal).
[[nodiscard]] BoxedExpr parse_path_expr(ParseStream& input, bool allow_struct) {
    OptionalBox<QSelf> qself;
    Path path;
    parse_qpath(input, PathStyle::Expr, qself, path);
    // `a != b` must not be read as a macro called `a`, and a path with a qualified self type or
    // generic arguments cannot name a macro. In those cases the `!` stays unread.
    if (!qself && input.peek_punct('!') && !input.peek_op("!=") && !path_has_arguments(path)) {
        return parse_macro_expr(input, path);
    }
    // With struct literals off, `if x { }` yields just the path `x` and leaves the brace for the
    // caller.
    if (allow_struct && input.peek_group(Delimiter::Brace))
        return parse_struct_body(input, qself, path);
    return build_path_expr(qself, path);
}

[[gnu::noinline]] BoxedExpr build_block(std::optional<Label> label, Block& block) {
    return BoxedExpr(Expr{ExprBlock{{}, std::move(label), std::move(block)}});
}

[[nodiscard]] BoxedExpr parse_block_expr(ParseStream& input, std::optional<Label> label) {
    Block block = parse_block(input);
    return build_block(std::move(label), block);
}

// `else if ...` chains are collected and then linked from the last one.
struct IfLink {
    // One `if cond { }` with the `else` after it, if there was one. What follows that `else` is
    // found in the next link or in the tail of `parse_if`.
    Span if_token{};
    BoxedExpr cond;
    Block then_branch;
    std::optional<Span> else_token;
};

void parse_if_link(ParseStream& input, std::vector<IfLink>& links) {
    const Span if_token = input.expect_keyword("if");
    // Struct literals are off in the condition, so the first brace after it opens the branch.
    BoxedExpr cond = parse_full(input, false);
    Block then_branch = parse_block(input);
    std::optional<Span> else_token;
    if (input.peek_ident("else")) else_token = input.advance().ident()->span;
    links.push_back(IfLink{if_token, std::move(cond), std::move(then_branch), else_token});
}

[[gnu::noinline]] BoxedExpr build_if(IfLink& link, std::optional<BoxedExpr> else_branch) {
    return BoxedExpr(Expr{ExprIf{{},
                                 link.if_token,
                                 std::move(link.cond),
                                 std::move(link.then_branch),
                                 link.else_token,
                                 std::move(else_branch)}});
}

// For `if a { } else if b { } else { }` the links are `a` and `b`, and the tail is the last block.
// Folding from the end puts the tail into `b`, then `b` into `a`. Reading the chain in a loop
// keeps its length off the call stack.
[[nodiscard]] BoxedExpr parse_if(ParseStream& input) {
    std::vector<IfLink> links;
    ChainDepth chain;
    parse_if_link(input, links);
    while (links.back().else_token && input.peek_ident("if")) {
        // The tree nests one level deeper with each `else if`, so each is counted like a link of
        // an operator chain.
        count_link(input, chain);
        parse_if_link(input, links);
    }
    std::optional<BoxedExpr> tail;
    if (links.back().else_token) {
        // The loop has already taken any `else if`, so only a block can follow this `else`.
        if (!input.peek_group(Delimiter::Brace)) input.expected("one of: `if`, curly braces");
        tail = parse_block_expr(input, std::nullopt);
    }
    // There is at least one link, so `tail` is set when the loop ends, even for a lone `if` that
    // entered it with an empty tail.
    for (std::size_t k = links.size(); k-- > 0;) tail = build_if(links[k], std::move(tail));
    return std::move(*tail);
}

[[gnu::noinline]] BoxedExpr build_while(std::optional<Label>& label, Span while_token,
                                        BoxedExpr cond, Block& body) {
    return BoxedExpr(
        Expr{ExprWhile{{}, std::move(label), while_token, std::move(cond), std::move(body)}});
}

// The label has been read by `parse_labeled`, or is empty when the loop was reached through
// `parse_keyword_atom`. The builder moves it into the node.
[[nodiscard]] BoxedExpr parse_while(ParseStream& input, std::optional<Label>& label) {
    const Span while_token = input.expect_keyword("while");
    BoxedExpr cond = parse_full(input, false);
    Block body = parse_block(input);
    return build_while(label, while_token, std::move(cond), body);
}

[[gnu::noinline]] BoxedExpr build_for(std::optional<Label>& label, Span for_token, Box<Pat> pat,
                                      Span in_token, BoxedExpr iterated, Block& body) {
    return BoxedExpr(Expr{ExprForLoop{{},
                                      std::move(label),
                                      for_token,
                                      std::move(pat),
                                      in_token,
                                      std::move(iterated),
                                      std::move(body)}});
}

[[nodiscard]] BoxedExpr parse_for(ParseStream& input, std::optional<Label>& label) {
    const Span for_token = input.expect_keyword("for");
    Box<Pat> pat = parse_pat_multi_boxed(input);
    const Span in_token = input.expect_keyword("in");
    // As in `while`, the brace after the iterated expression must open the body.
    BoxedExpr iterated = parse_full(input, false);
    Block body = parse_block(input);
    return build_for(label, for_token, std::move(pat), in_token, std::move(iterated), body);
}

[[gnu::noinline]] BoxedExpr build_loop(std::optional<Label>& label, Span loop_token, Block& body) {
    return BoxedExpr(Expr{ExprLoop{{}, std::move(label), loop_token, std::move(body)}});
}

[[nodiscard]] BoxedExpr parse_loop(ParseStream& input, std::optional<Label>& label) {
    const Span loop_token = input.expect_keyword("loop");
    Block body = parse_block(input);
    return build_loop(label, loop_token, body);
}

[[gnu::noinline]] void push_arm(std::vector<Arm>& arms, std::vector<Attribute>& attrs, Box<Pat> pat,
                                std::optional<Span> if_token, std::optional<BoxedExpr> guard,
                                Span2 fat_arrow, BoxedExpr body, std::optional<Span> comma) {
    // An arm holds its pattern by value, so the pattern leaves its box here.
    arms.push_back(Arm{std::move(attrs), std::move(*pat), if_token, std::move(guard), fat_arrow,
                       std::move(body), comma});
}

void parse_arm(ParseStream& contents, std::vector<Arm>& arms) {
    std::vector<Attribute> attrs = parse_outer_attributes(contents);
    Box<Pat> pat = parse_pat_multi_boxed(contents);
    std::optional<Span> if_token;
    std::optional<BoxedExpr> guard;
    if (contents.peek_ident("if")) {
        if_token = contents.advance().ident()->span;
        // The guard ends at `=>` rather than at a brace, so struct literals can be allowed in it.
        guard = parse_full(contents, true);
    }
    const Span2 fat_arrow = contents.expect_op2("=>");
    // A block-like body ends at its closing brace, which allows `A => { } B => 1` without a comma
    // between the arms.
    BoxedExpr body = parse_expr_early(contents, {});
    std::optional<Span> comma;
    if (contents.peek_punct(',')) {
        comma = contents.advance().punct()->span;
    } else if (!contents.at_end() && requires_comma_to_be_match_arm(*body)) {
        contents.expected("`,`");
    }
    push_arm(arms, attrs, std::move(pat), if_token, std::move(guard), fat_arrow, std::move(body),
             comma);
}

[[gnu::noinline]] BoxedExpr build_match(Span match_token, BoxedExpr scrutinee, Span brace,
                                        std::vector<Attribute>& inner_attrs,
                                        std::vector<Arm>& arms) {
    return BoxedExpr(Expr{ExprMatch{
        {}, match_token, std::move(scrutinee), brace, std::move(inner_attrs), std::move(arms)}});
}

[[nodiscard]] BoxedExpr parse_match(ParseStream& input) {
    // Arms' bodies reach the next `match` without passing an operand.
    DepthGuard guard(input);
    const Span match_token = input.expect_keyword("match");
    // Parsed without struct literals, so that the brace holding the arms is not taken as part of
    // the scrutinee.
    BoxedExpr scrutinee = parse_full(input, false);
    Span brace;
    ParseStream contents = input.enter_group(Delimiter::Brace, brace);
    std::vector<Attribute> inner_attrs = parse_inner_attributes(contents);
    std::vector<Arm> arms;
    while (!contents.at_end()) parse_arm(contents, arms);
    return build_match(match_token, std::move(scrutinee), brace, inner_attrs, arms);
}

// The label is read first and then handed to the loop or block it names. Anything else after a
// label is an error.
[[nodiscard]] BoxedExpr parse_labeled(ParseStream& input) {
    std::optional<Label> label = parse_label(input);
    if (input.peek_ident("loop")) return parse_loop(input, label);
    if (input.peek_ident("while")) return parse_while(input, label);
    if (input.peek_ident("for")) return parse_for(input, label);
    if (input.peek_group(Delimiter::Brace)) return parse_block_expr(input, std::move(label));
    input.expected("one of: `loop`, `while`, `for`, curly braces");
}

[[gnu::noinline]] BoxedExpr build_let(Span let_token, Box<Pat> pat, Span eq, BoxedExpr scrutinee) {
    return BoxedExpr(Expr{ExprLet{{}, let_token, std::move(pat), eq, std::move(scrutinee)}});
}

// A `let` condition is read as an atom. In `if let Some(x) = a && b` it returns after `a`, and the
// operator loop that asked for the operand joins it with `b`.
[[nodiscard]] BoxedExpr parse_let(ParseStream& input, bool allow_struct) {
    const Span let_token = input.expect_keyword("let");
    Box<Pat> pat = parse_pat_multi_boxed(input);
    const Span eq = input.expect_punct('=');
    // `let p = a && b` is `(let p = a) && b`: the scrutinee stops before `&&`.
    BoxedExpr scrutinee = parse_binary(input, allow_struct, Prec::Compare, {});
    return build_let(let_token, std::move(pat), eq, std::move(scrutinee));
}

[[nodiscard]] std::optional<BoxedExpr> parse_optional_operand(ParseStream& input,
                                                              bool allow_struct) {
    // In `return;` or `f(break)` nothing that could start an expression follows, so the node gets
    // no value.
    if (!can_begin_expr(input, allow_struct)) return std::nullopt;
    return parse_full(input, allow_struct);
}

[[gnu::noinline]] BoxedExpr build_break(Span break_token, std::optional<Lifetime>& label,
                                        std::optional<BoxedExpr> value) {
    return BoxedExpr(Expr{ExprBreak{{}, break_token, std::move(label), std::move(value)}});
}

[[nodiscard]] BoxedExpr parse_break(ParseStream& input, bool allow_struct) {
    const Span break_token = input.expect_keyword("break");
    std::optional<Lifetime> label;
    if (input.peek_lifetime()) {
        // After `break`, a lifetime followed by a colon would label the value: `break 'a: loop {
        // }`. That form is refused, while `break 'a 1` leaves the block labelled `'a` with the
        // value 1.
        if (peek_label(input))
            input.error("parentheses required around a labeled expression after `break`");
        label = parse_lifetime(input);
    }
    std::optional<BoxedExpr> value = parse_optional_operand(input, allow_struct);
    return build_break(break_token, label, std::move(value));
}

[[gnu::noinline]] BoxedExpr parse_continue(ParseStream& input) {
    // Unlike `break`, `continue` takes a label but no value.
    ExprContinue c;
    c.continue_token = input.expect_keyword("continue");
    if (input.peek_lifetime()) c.label = parse_lifetime(input);
    return BoxedExpr(Expr{std::move(c)});
}

[[gnu::noinline]] BoxedExpr build_return(Span return_token, std::optional<BoxedExpr> value) {
    return BoxedExpr(Expr{ExprReturn{{}, return_token, std::move(value)}});
}

[[nodiscard]] BoxedExpr parse_return(ParseStream& input, bool allow_struct) {
    const Span return_token = input.expect_keyword("return");
    return build_return(return_token, parse_optional_operand(input, allow_struct));
}

[[gnu::noinline]] BoxedExpr build_yield(Span yield_token, std::optional<BoxedExpr> value) {
    return BoxedExpr(Expr{ExprYield{{}, yield_token, std::move(value)}});
}

[[nodiscard]] BoxedExpr parse_yield(ParseStream& input, bool allow_struct) {
    const Span yield_token = input.expect_keyword("yield");
    return build_yield(yield_token, parse_optional_operand(input, allow_struct));
}

// Closures: `|a, b: T| body`, `move || body`, `async move |x| body`,
// `for<'a> |x: &'a u8| -> R { ... }`, `static ||`, `const ||`.
[[nodiscard]] bool peek_closure_start(const ParseStream& input) {
    // Looks ahead without consuming. For `async move |x|` the offset `n` goes from 0 to 2 and the
    // bar is found there; for `async move { }` a group stands at that offset and the answer is no.
    // The keywords are tried in the order in which `parse_closure_head` takes them.
    std::size_t n = 0;
    if (input.peek_ident("for")) {
        // A `for` loop may have a pattern that begins with a qualified path, `for <A as B>::C in
        // ...`. Only `<>` or a lifetime after `<` marks the binder of a closure.
        if (!input.peek_punct('<', 1)) return false;
        return input.peek_punct('>', 2) || input.peek_lifetime(2);
    }
    // `const { }` is a block, so `const` is skipped only when no brace follows.
    if (input.peek_ident("const", n) && !input.peek_group(Delimiter::Brace, n + 1)) ++n;
    if (input.peek_ident("static", n)) ++n;
    if (input.peek_ident("async", n)) ++n;
    if (input.peek_ident("move", n)) ++n;
    return input.peek_punct('|', n);
}

[[gnu::noinline]] void push_closure_param(Punctuated<ClosureParam>& inputs,
                                          std::vector<Attribute>& attrs, Box<Pat> pat,
                                          std::optional<Span> colon, OptionalBox<Type> ty) {
    inputs.items.push_back(ClosureParam{std::move(attrs), std::move(*pat), colon, std::move(ty)});
}

void parse_closure_param(ParseStream& input, Punctuated<ClosureParam>& inputs) {
    std::vector<Attribute> attrs = parse_outer_attributes(input);
    // Takes a single pattern without top-level alternatives, because the next `|` closes the
    // parameter list.
    Box<Pat> pat = parse_pat_single_boxed(input);
    std::optional<Span> colon;
    OptionalBox<Type> ty;
    // The type is optional; without a colon both fields stay empty, and printing then writes only
    // the pattern.
    if (input.peek_punct(':') && !input.peek_op("::")) {
        colon = input.advance().punct()->span;
        ty = parse_type_boxed(input);
    }
    push_closure_param(inputs, attrs, std::move(pat), colon, std::move(ty));
}

// Absence is a normal result here, unlike with `expect_keyword`.
[[nodiscard]] std::optional<Span> take_keyword_if(ParseStream& input, std::string_view keyword) {
    if (!input.peek_ident(keyword)) return std::nullopt;
    return input.advance().ident()->span;
}

// Everything of a closure but its body, gathered before the body is parsed.
struct ClosureHead {
    // The head is large, so it is kept on the heap: `parse_closure` holds just a pointer to it
    // while the body is parsed recursively.
    std::optional<BoundLifetimes> lifetimes;
    std::optional<Span> const_token;
    std::optional<Span> static_token;
    std::optional<Span> async_token;
    std::optional<Span> move_token;
    Span or1_token{};
    Punctuated<ClosureParam> inputs;
    Span or2_token{};
    ReturnType output;
};

// Returns with the cursor on the body. The caller must have seen a closure start; the first bar is
// still demanded.
[[gnu::noinline]] std::unique_ptr<ClosureHead> parse_closure_head(ParseStream& input) {
    auto head = std::make_unique<ClosureHead>();
    if (input.peek_ident("for")) head->lifetimes = parse_bound_lifetimes(input);
    head->const_token = take_keyword_if(input, "const");
    head->static_token = take_keyword_if(input, "static");
    head->async_token = take_keyword_if(input, "async");
    head->move_token = take_keyword_if(input, "move");
    // Each `|` is taken alone: `||` is an empty parameter list.
    head->or1_token = input.expect_punct('|');
    while (!input.peek_punct('|')) {
        parse_closure_param(input, head->inputs);
        // A parameter is followed by the closing bar or by a comma. After a trailing comma, as in
        // `|a, b,|`, the loop condition sees the bar and stops.
        if (input.peek_punct('|')) break;
        if (!input.peek_punct(',')) input.expected("one of: `,`, `|`");
        head->inputs.puncts.push_back(input.advance().punct()->span);
    }
    head->or2_token = input.expect_punct('|');
    if (input.peek_op("->")) {
        head->output.arrow = input.expect_op2("->");
        head->output.ty = parse_type_no_plus_boxed(input);
    }
    return head;
}

[[gnu::noinline]] BoxedExpr build_closure(ClosureHead& h, BoxedExpr body) {
    return BoxedExpr(Expr{ExprClosure{{},
                                      std::move(h.lifetimes),
                                      h.const_token,
                                      h.static_token,
                                      h.async_token,
                                      h.move_token,
                                      h.or1_token,
                                      std::move(h.inputs),
                                      h.or2_token,
                                      std::move(h.output),
                                      std::move(body)}});
}

[[nodiscard]] BoxedExpr parse_closure(ParseStream& input, bool allow_struct) {
    // Without a return type the body extends as far as an expression can: `|x| x + 1` returns the
    // sum. It inherits `allow_struct`, so in `if f(y) == |x| x { }` the brace is not pulled into
    // the body.
    std::unique_ptr<ClosureHead> head = parse_closure_head(input);
    // With a return type the body must be a block.
    BoxedExpr body = head->output.arrow ? parse_block_expr(input, std::nullopt)
                                        : parse_full(input, allow_struct);
    return build_closure(*head, std::move(body));
}

[[gnu::noinline]] BoxedExpr build_async(ExprAsync& a) {
    return BoxedExpr(Expr{std::move(a)});
}

[[nodiscard]] BoxedExpr parse_async_block(ParseStream& input) {
    ExprAsync a;
    a.async_token = input.expect_keyword("async");
    a.move_token = take_keyword_if(input, "move");
    a.block = parse_block(input);
    return build_async(a);
}

[[nodiscard]] bool peek_async_block(const ParseStream& input) {
    if (!input.peek_ident("async")) return false;
    // The brace is at offset 2 after `async move` and at offset 1 after `async` alone.
    const std::size_t n = input.peek_ident("move", 1) ? 2 : 1;
    return input.peek_group(Delimiter::Brace, n);
}

// The keyword alone is not enough: without the brace these words do not open a block expression.
[[nodiscard]] bool peek_keyword_block(const ParseStream& input, std::string_view keyword) {
    return input.peek_ident(keyword) && input.peek_group(Delimiter::Brace, 1);
}

[[gnu::noinline]] BoxedExpr build_const(ExprConst& c) {
    return BoxedExpr(Expr{std::move(c)});
}

[[gnu::noinline]] BoxedExpr build_keyword_block(bool is_try, Span keyword, Block& block) {
    if (is_try) return BoxedExpr(Expr{ExprTryBlock{{}, keyword, std::move(block)}});
    return BoxedExpr(Expr{ExprUnsafe{{}, keyword, std::move(block)}});
}

// `const {}`, `unsafe {}`, `try {}`
[[nodiscard]] BoxedExpr parse_keyword_block(ParseStream& input) {
    // Reached only after `peek_keyword_block` matched one of the three keywords, so what is
    // neither `const` nor `try` below is `unsafe`.
    if (input.peek_ident("const")) {
        ExprConst c = parse_const_block(input);
        return build_const(c);
    }
    const bool is_try = input.peek_ident("try");
    const Span keyword = input.advance().ident()->span;
    Block block = parse_block(input);
    return build_keyword_block(is_try, keyword, block);
}

[[nodiscard]] BoxedExpr parse_literal_atom(ParseStream& input) {
    return build_lit(parse_lit(input));
}

[[gnu::noinline]] BoxedExpr parse_infer(ParseStream& input) {
    return BoxedExpr(Expr{ExprInfer{{}, input.advance().ident()->span}});
}

// `::` starts a global path and `<` a qualified one. The four words listed last are accepted
// beside what `is_name` takes, so that `self.x` or `crate::f()` can begin an expression.
[[nodiscard]] bool peek_path_start(const ParseStream& input) {
    if (input.peek_op("::") || input.peek_punct('<')) return true;
    const TokenTree* t = input.peek();
    if (t == nullptr || t->ident() == nullptr) return false;
    const std::string_view text = t->ident()->text;
    return is_name(text) || text == "self" || text == "Self" || text == "super" || text == "crate";
}

// Gives an empty view when the cursor is not on an identifier, which matches none of the words it
// is compared with. The text belongs to the token and is not copied.
[[nodiscard]] std::string_view peek_word(const ParseStream& input) {
    const TokenTree* t = input.peek();
    return t != nullptr && t->ident() != nullptr ? std::string_view(t->ident()->text)
                                                 : std::string_view();
}

// Atoms that begin with a keyword; `nullopt` when none does.
[[nodiscard]] std::optional<BoxedExpr> parse_keyword_atom(ParseStream& input, bool allow_struct) {
    // Closures come first because `for`, `const` and `async` can open one as well as a loop or a
    // block, and only the longer look ahead tells them apart.
    if (peek_closure_start(input)) return parse_closure(input, allow_struct);
    if (peek_async_block(input)) return parse_async_block(input);
    if (peek_keyword_block(input, "const") || peek_keyword_block(input, "unsafe") ||
        peek_keyword_block(input, "try")) {
        return parse_keyword_block(input);
    }
    const std::string_view word = peek_word(input);
    // The Boolean literals arrive as identifiers, not as literal tokens.
    if (word == "true" || word == "false") return parse_literal_atom(input);
    if (word == "_") return parse_infer(input);
    if (word == "if") return parse_if(input);
    if (word == "match") return parse_match(input);
    std::optional<Label> no_label;
    if (word == "loop") return parse_loop(input, no_label);
    if (word == "while") return parse_while(input, no_label);
    if (word == "for") return parse_for(input, no_label);
    if (word == "let") return parse_let(input, allow_struct);
    if (word == "break") return parse_break(input, allow_struct);
    if (word == "continue") return parse_continue(input);
    if (word == "return") return parse_return(input, allow_struct);
    if (word == "yield") return parse_yield(input, allow_struct);
    // No token has been consumed at this point, so the caller can still try a path.
    return std::nullopt;
}

// The order matters in places: labels are tested before keywords, and keyword forms before paths.
// A token that fits no case ends in an error, which does not return.
BoxedExpr parse_atom(ParseStream& input, bool allow_struct) {
    if (input.peek_literal()) return parse_literal_atom(input);
    if (input.peek_group(Delimiter::Parenthesis)) return parse_paren_or_tuple(input);
    if (input.peek_group(Delimiter::Bracket)) return parse_array_or_repeat(input);
    if (input.peek_group(Delimiter::Brace)) return parse_block_expr(input, std::nullopt);
    if (input.peek_group(Delimiter::None)) return parse_invisible_group(input);
    if (peek_label(input)) return parse_labeled(input);
    // Reached when a range without a start stands as an operand, for example `&..n`; a leading one
    // is normally caught in `parse_range`.
    if (peek_range_limits(input)) return parse_prefix_range(input, allow_struct);
    if (input.peek_punct('|')) return parse_closure(input, allow_struct);
    if (std::optional<BoxedExpr> e = parse_keyword_atom(input, allow_struct)) return std::move(*e);
    if (peek_path_start(input)) return parse_path_expr(input, allow_struct);
    input.expected("an expression");
}

// A statement's leading block-like expression: `{}`, `if`, `match`, loops,
// `unsafe {}`, `const {}`, `try {}`, and labeled blocks and loops.
[[nodiscard]] bool peek_block_like(const ParseStream& input) {
    if (input.peek_group(Delimiter::Brace) || peek_label(input)) return true;
    // `for<'a> |x| ...` is a closure and not a loop, so it does not end a statement at a closing
    // brace.
    if (input.peek_ident("for")) return !peek_closure_start(input);
    return input.peek_ident("if") || input.peek_ident("match") || input.peek_ident("loop") ||
           input.peek_ident("while") || peek_keyword_block(input, "unsafe") ||
           peek_keyword_block(input, "const") || peek_keyword_block(input, "try");
}

// ---------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------

void print_expr_node(const Expr& expr, Printer& out);

void print_label(const std::optional<Label>& label, Printer& out) {
    if (label) print(*label, out);
}

void print_optional_keyword(const std::optional<Span>& span, std::string_view keyword,
                            Printer& out) {
    if (span) out.keyword(keyword, *span);
}

void print_comma_list(const Punctuated<Expr>& list, Printer& out) {
    out.punctuated(list, ',', [](const Expr& e, Printer& p) { print(e, p); });
}

// A member is either a name or the literal index of a tuple field, and each goes out as the kind
// of token it came in as.
void print_member(const Member& member, Printer& out) {
    if (const auto* ident = std::get_if<Ident>(&member)) {
        out.ident(*ident);
    } else {
        out.literal(std::get<Literal>(member));
    }
}

// The spans hold one entry per character, so a one-character operator uses just the first.
void print_op(const BinOp& op, Printer& out) {
    if (op.text.size() == 1) {
        out.punct(op.text[0], op.spans[0]);
    } else {
        out.op(op.text, op.spans);
    }
}

// The left-recursive forms (`a + b`, `a.b`, `a(b)`, `a?`, `a as T`, ...):
// `left_operand` names the operand printed first, `print_after_left` the rest.
// A long chain `a + b + c + ...` is printed with a loop down its left spine.
[[nodiscard]] const Expr* left_operand(const Expr& expr) {
    // Gives null for a form that does not begin with an operand, which is where the walk in
    // `print` stops. The kinds named here must also have a branch in `print_after_left`; otherwise
    // everything after their left operand would be missing from the output.
    return visit_node(
        [](const auto& e) -> const Expr* {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, ExprBinary> || std::is_same_v<T, ExprAssign>) {
                return &*e.left;
            } else if constexpr (std::is_same_v<T, ExprCast> || std::is_same_v<T, ExprIndex> ||
                                 std::is_same_v<T, ExprTry>) {
                return &*e.expr;
            } else if constexpr (std::is_same_v<T, ExprField> || std::is_same_v<T, ExprAwait>) {
                return &*e.base;
            } else if constexpr (std::is_same_v<T, ExprMethodCall>) {
                return &*e.receiver;
            } else if constexpr (std::is_same_v<T, ExprCall>) {
                return &*e.func;
            } else if constexpr (std::is_same_v<T, ExprRange>) {
                // A range counts as left-recursive only if it has a start; `..b` is printed by
                // `print_expr_node`.
                return e.start ? &*e.start : nullptr;
            } else {
                return nullptr;
            }
        },
        expr.value);
}

void print_after_left(const Expr& expr, Printer& out) {
    // Assumes the left operand has already been written. Right operands, arguments and indexes go
    // through `print` again, so recursion deepens only there and not along the left spine.
    visit_node(
        [&out](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, ExprBinary>) {
                print_op(e.op, out);
                print(*e.right, out);
            } else if constexpr (std::is_same_v<T, ExprAssign>) {
                out.punct('=', e.eq_token);
                print(*e.right, out);
            } else if constexpr (std::is_same_v<T, ExprCast>) {
                out.keyword("as", e.as_token);
                print(*e.ty, out);
            } else if constexpr (std::is_same_v<T, ExprIndex>) {
                out.group(Delimiter::Bracket, e.bracket_token,
                          [&e](Printer& p) { print(*e.index, p); });
            } else if constexpr (std::is_same_v<T, ExprTry>) {
                out.punct('?', e.question_token);
            } else if constexpr (std::is_same_v<T, ExprField>) {
                out.punct('.', e.dot_token);
                print_member(e.member, out);
            } else if constexpr (std::is_same_v<T, ExprAwait>) {
                out.punct('.', e.dot_token);
                out.keyword("await", e.await_token);
            } else if constexpr (std::is_same_v<T, ExprMethodCall>) {
                out.punct('.', e.dot_token);
                out.ident(e.method);
                if (e.turbofish) print(*e.turbofish, out);
                out.group(Delimiter::Parenthesis, e.paren_token,
                          [&e](Printer& p) { print_comma_list(e.args, p); });
            } else if constexpr (std::is_same_v<T, ExprCall>) {
                out.group(Delimiter::Parenthesis, e.paren_token,
                          [&e](Printer& p) { print_comma_list(e.args, p); });
            } else if constexpr (std::is_same_v<T, ExprRange>) {
                print(e.limits, out);
                if (e.end) print(*e.end, out);
            }
        },
        expr.value);
}

// The modifiers go out in the order in which `parse_closure_head` reads them, so the printed head
// parses again.
void print_closure(const ExprClosure& e, Printer& out) {
    if (e.lifetimes) print(*e.lifetimes, out);
    print_optional_keyword(e.const_token, "const", out);
    print_optional_keyword(e.static_token, "static", out);
    print_optional_keyword(e.async_token, "async", out);
    print_optional_keyword(e.move_token, "move", out);
    out.punct('|', e.or1_token);
    out.punctuated(e.inputs, ',', [](const ClosureParam& param, Printer& p) {
        print(param.attrs, p);
        print(param.pat, p);
        if (param.colon_token) p.punct(':', *param.colon_token);
        if (param.ty) print(*param.ty, p);
    });
    out.punct('|', e.or2_token);
    print(e.output, out);
    print(*e.body, out);
}

void print_if(const ExprIf& e, Printer& out) {
    out.keyword("if", e.if_token);
    print(*e.cond, out);
    print(e.then_branch, out);
    if (e.else_token) out.keyword("else", *e.else_token);
    // The branch is a block or another `if`. Printing the latter comes back here, so an `else if`
    // chain recurses once per link.
    if (e.else_branch) print(*e.else_branch, out);
}

void print_struct(const ExprStruct& e, Printer& out) {
    print_qpath(e.qself, e.path, out);
    out.group(Delimiter::Brace, e.brace_token, [&e](Printer& p) {
        p.punctuated(e.fields, ',', [](const FieldValue& field, Printer& q) {
            print(field.attrs, q);
            print_member(field.member, q);
            // Without a colon the field was written in the short form, so the value that the
            // parser filled in is not printed.
            if (!field.colon_token) return;
            q.punct(':', *field.colon_token);
            print(*field.expr, q);
        });
        if (e.dot2_token) p.op("..", *e.dot2_token);
        // Absent after a bare `..`, which is then the last token of the braces.
        if (e.rest) print(*e.rest, p);
    });
}

void print_match(const ExprMatch& e, Printer& out) {
    out.keyword("match", e.match_token);
    print(*e.expr, out);
    out.group(Delimiter::Brace, e.brace_token, [&e](Printer& p) {
        print(e.inner_attrs, p);
        for (const Arm& arm : e.arms) print(arm, p);
    });
}

// Everything but the left-recursive forms.
void print_expr_node(const Expr& expr, Printer& out) {
    // Has no branch for binary, assignment, cast, index, call, method, field, `await` or `?` nodes
    // and would print nothing for them. `print` strips these from the left first, so they do not
    // arrive here.
    visit_node(
        [&out](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, ExprVerbatim>) {
                // Nodes kept as raw tokens go out unchanged; attributes are among those tokens,
                // see `prepend_attrs`.
                out.tokens(e.tokens);
            } else if constexpr (std::is_same_v<T, ExprArray>) {
                out.group(Delimiter::Bracket, e.bracket_token,
                          [&e](Printer& p) { print_comma_list(e.elems, p); });
            } else if constexpr (std::is_same_v<T, ExprAsync>) {
                out.keyword("async", e.async_token);
                print_optional_keyword(e.move_token, "move", out);
                print(e.block, out);
            } else if constexpr (std::is_same_v<T, ExprBlock>) {
                print_label(e.label, out);
                print(e.block, out);
            } else if constexpr (std::is_same_v<T, ExprBreak>) {
                out.keyword("break", e.break_token);
                if (e.label) print(*e.label, out);
                if (e.expr) print(*e.expr, out);
            } else if constexpr (std::is_same_v<T, ExprClosure>) {
                print_closure(e, out);
            } else if constexpr (std::is_same_v<T, ExprConst>) {
                out.keyword("const", e.const_token);
                print(e.block, out);
            } else if constexpr (std::is_same_v<T, ExprContinue>) {
                out.keyword("continue", e.continue_token);
                if (e.label) print(*e.label, out);
            } else if constexpr (std::is_same_v<T, ExprForLoop>) {
                print_label(e.label, out);
                out.keyword("for", e.for_token);
                print(*e.pat, out);
                out.keyword("in", e.in_token);
                print(*e.expr, out);
                print(e.body, out);
            } else if constexpr (std::is_same_v<T, ExprGroup>) {
                out.group(Delimiter::None, e.group_token, [&e](Printer& p) { print(*e.expr, p); });
            } else if constexpr (std::is_same_v<T, ExprIf>) {
                print_if(e, out);
            } else if constexpr (std::is_same_v<T, ExprInfer>) {
                // The underscore is an identifier token on the parsing side as well, so it is
                // written as a word and not as punctuation.
                out.keyword("_", e.underscore_token);
            } else if constexpr (std::is_same_v<T, ExprLet>) {
                out.keyword("let", e.let_token);
                print(*e.pat, out);
                out.punct('=', e.eq_token);
                print(*e.expr, out);
            } else if constexpr (std::is_same_v<T, ExprLit>) {
                print(e.lit, out);
            } else if constexpr (std::is_same_v<T, ExprLoop>) {
                print_label(e.label, out);
                out.keyword("loop", e.loop_token);
                print(e.body, out);
            } else if constexpr (std::is_same_v<T, ExprMacro>) {
                print(e.mac, out);
            } else if constexpr (std::is_same_v<T, ExprMatch>) {
                print_match(e, out);
            } else if constexpr (std::is_same_v<T, ExprParen>) {
                out.group(Delimiter::Parenthesis, e.paren_token,
                          [&e](Printer& p) { print(*e.expr, p); });
            } else if constexpr (std::is_same_v<T, ExprPath>) {
                print_qpath(e.qself, e.path, out);
            } else if constexpr (std::is_same_v<T, ExprRange>) {
                // Only without a start; with one it is left-recursive.
                print(e.limits, out);
                if (e.end) print(*e.end, out);
            } else if constexpr (std::is_same_v<T, ExprRawAddr>) {
                out.punct('&', e.and_token);
                out.keyword("raw", e.raw_token);
                // One of the two words is required in a raw address, unlike the optional `mut` of
                // a reference.
                out.keyword(e.mutable_ ? "mut" : "const", e.const_or_mut_token);
                print(*e.expr, out);
            } else if constexpr (std::is_same_v<T, ExprReference>) {
                out.punct('&', e.and_token);
                print_optional_keyword(e.mut_token, "mut", out);
                print(*e.expr, out);
            } else if constexpr (std::is_same_v<T, ExprRepeat>) {
                out.group(Delimiter::Bracket, e.bracket_token, [&e](Printer& p) {
                    print(*e.expr, p);
                    p.punct(';', e.semi_token);
                    print(*e.len, p);
                });
            } else if constexpr (std::is_same_v<T, ExprReturn>) {
                out.keyword("return", e.return_token);
                if (e.expr) print(*e.expr, out);
            } else if constexpr (std::is_same_v<T, ExprStruct>) {
                print_struct(e, out);
            } else if constexpr (std::is_same_v<T, ExprTryBlock>) {
                out.keyword("try", e.try_token);
                print(e.block, out);
            } else if constexpr (std::is_same_v<T, ExprTuple>) {
                out.group(Delimiter::Parenthesis, e.paren_token,
                          [&e](Printer& p) { print_comma_list(e.elems, p); });
            } else if constexpr (std::is_same_v<T, ExprUnary>) {
                out.punct(e.op.op, e.op.span);
                print(*e.expr, out);
            } else if constexpr (std::is_same_v<T, ExprUnsafe>) {
                out.keyword("unsafe", e.unsafe_token);
                print(e.block, out);
            } else if constexpr (std::is_same_v<T, ExprWhile>) {
                print_label(e.label, out);
                out.keyword("while", e.while_token);
                print(*e.cond, out);
                print(e.body, out);
            } else if constexpr (std::is_same_v<T, ExprYield>) {
                out.keyword("yield", e.yield_token);
                if (e.expr) print(*e.expr, out);
            }
        },
        expr.value);
}

void print_own_attrs(const Expr& expr, Printer& out) {
    visit_node(
        [&out](const auto& e) {
            // Tested at compile time for each node kind, so a kind without an attribute list
            // simply prints nothing here.
            if constexpr (requires { e.attrs; }) print(e.attrs, out);
        },
        expr.value);
}

}  // namespace expr_detail

// ---------------------------------------------------------------------------
// Shared with the pattern and statement parsers
// ---------------------------------------------------------------------------

std::vector<Attribute>* expr_attrs(Expr& expr) {
    // Gives null for a node kind without an attribute list. Otherwise the pointer leads into the
    // node itself and is good only while that node stays where it is.
    return visit_node(
        [](auto& e) -> std::vector<Attribute>* {
            if constexpr (requires { e.attrs; }) {
                return &e.attrs;
            } else {
                return nullptr;
            }
        },
        expr.value);
}

void prepend_attrs(Expr& expr, std::vector<Attribute> attrs) {
    // Saves a verbatim node from being rendered again for nothing.
    if (attrs.empty()) return;
    if (std::vector<Attribute>* own = expr_attrs(expr)) {
        // The new attributes stand first: adding `#[a]` to a node that has `#[b]` gives `#[a]
        // #[b]`, the order of the source.
        for (Attribute& a : *own) attrs.push_back(std::move(a));
        *own = std::move(attrs);
        return;
    }
    // A node without an attribute list is expected to be verbatim; `std::get` throws for any other
    // kind. Its attributes become plain tokens in front of the existing ones.
    auto& verbatim = std::get<ExprVerbatim>(expr.value);
    Printer printer;
    print(attrs, printer);
    printer.tokens(verbatim.tokens);
    verbatim.tokens = std::move(printer).finish();
}

bool peek_range_limits(const ParseStream& input) {
    // Also true for `..=` and `...`, which begin with the same two dots; `parse_range_limits`
    // sorts them out.
    return input.peek_op("..");
}

RangeLimits parse_range_limits(ParseStream& input) {
    RangeLimits limits;
    // The three-character forms must be tried first, since `..` would match their beginning and
    // leave a stray `=` or dot.
    if (input.peek_op("..=") || input.peek_op("...")) {
        limits.kind = input.peek_op("..=") ? RangeLimits::Kind::Closed : RangeLimits::Kind::Dots3;
        limits.spans = input.expect_op3(limits.kind == RangeLimits::Kind::Closed ? "..=" : "...");
        return limits;
    }
    const Span2 dots = input.expect_op2("..");
    // Two dots fill two of the three spans. The last one is a filler, and printing a half-open
    // range does not use it.
    limits.spans = Span3{dots[0], dots[1], Span{}};
    return limits;
}

void print(const RangeLimits& limits, Printer& out) {
    switch (limits.kind) {
        case RangeLimits::Kind::HalfOpen:
            out.op("..", Span2{limits.spans[0], limits.spans[1]});
            return;
        case RangeLimits::Kind::Closed:
            out.op("..=", limits.spans);
            return;
        case RangeLimits::Kind::Dots3:
            out.op("...", limits.spans);
            return;
    }
}

ExprConst parse_const_block(ParseStream& input) {
    ExprConst c;
    c.const_token = input.expect_keyword("const");
    c.block = parse_block(input);
    return c;
}

Box<Expr> parse_expr_early(ParseStream& input, std::vector<Attribute> attrs) {
    using namespace expr_detail;
    // A head that is not block-like starts a normal expression, so the attributes travel down to
    // its first operand.
    if (!peek_block_like(input))
        return parse_assign(input, true, FirstOperand{std::move(attrs), std::nullopt});
    // Calls the atom parser directly, so a block-like head gets neither operators nor postfix
    // forms yet, nor the depth guard of `parse_unary`.
    BoxedExpr head = parse_atom(input, true);
    prepend_attrs(*head, std::move(attrs));
    // After a block-like head only `.` and `?` carry the expression on. In `{ } - 1`, `{ } (a)` or
    // `{ } [0]` the head is complete, and the rest is left for the caller to read as something
    // new.
    const bool continues = (input.peek_punct('.') && !input.peek_op("..")) || input.peek_punct('?');
    if (!continues) return head;
    // Once it does go on, it is an ordinary operand: `match x { }.len() + 1` is read as a sum. The
    // attributes are already on the head, so none are passed along.
    return parse_assign(input, true, FirstOperand{{}, parse_postfix(input, std::move(head))});
}

bool requires_comma_to_be_match_arm(const Expr& expr) {
    // The kinds listed end in their own closing brace. An `unsafe` block or a `match` can thus be
    // followed directly by the next arm, while a call, a literal or a closure cannot.
    return !(holds_node<ExprIf>(expr.value) ||
             holds_node<ExprMatch>(expr.value) ||
             holds_node<ExprBlock>(expr.value) ||
             holds_node<ExprUnsafe>(expr.value) ||
             holds_node<ExprWhile>(expr.value) ||
             holds_node<ExprLoop>(expr.value) ||
             holds_node<ExprForLoop>(expr.value) ||
             holds_node<ExprTryBlock>(expr.value) ||
             holds_node<ExprConst>(expr.value));
}

bool requires_semi_to_be_stmt(const Expr& expr) {
    if (const auto* mac = get_node_if<ExprMacro>(&expr.value)) {
        // `m! { }` can stand as a statement without a semicolon, `m!(...)` cannot. As the body of
        // a match arm even the braced macro needs a comma, because the function above does not
        // list macros.
        return mac->mac.body.delimiter != Delimiter::Brace;
    }
    return requires_comma_to_be_match_arm(expr);
}

// ---------------------------------------------------------------------------
// Entries
// ---------------------------------------------------------------------------

Box<Expr> parse_expr_boxed(ParseStream& input) {
    return expr_detail::parse_full(input, true);
}

Expr parse_expr(ParseStream& input) {
    // The layers work on boxes; here the node is moved out for callers that want it by value.
    return std::move(*expr_detail::parse_full(input, true));
}

Expr parse_expr_no_struct(ParseStream& input) {
    // For places where a brace after the expression belongs to the surrounding construct, like the
    // body after a condition.
    return std::move(*expr_detail::parse_full(input, false));
}

Lit parse_lit(ParseStream& input) {
    if (input.peek_literal()) return Lit{input.expect_literal()};
    // `true` and `false` are identifier tokens, so a literal may hold an identifier; the printer
    // for literals handles both kinds.
    if (input.peek_ident("true") || input.peek_ident("false")) return Lit{*input.advance().ident()};
    input.expected("literal");
}

Expr parse_const_argument(ParseStream& input) {
    using namespace expr_detail;
    // Reads a single small form instead of a full expression. In `A<1>` a general parser would
    // take the closing `>` for a comparison.
    if (input.peek_literal() || input.peek_ident("true") || input.peek_ident("false")) {
        return std::move(*parse_literal_atom(input));
    }
    // The minus is accepted only directly before a literal: `-1` passes, `-N` has to be put in
    // braces.
    if (input.peek_punct('-') && input.peek_literal(1)) {
        const Span minus = input.advance().punct()->span;
        return std::move(*build_unary(UnOp{'-', minus}, parse_literal_atom(input)));
    }
    if (input.peek_group(Delimiter::Brace))
        return std::move(*parse_block_expr(input, std::nullopt));
    if (input.peek_group(Delimiter::None)) return std::move(*parse_invisible_group(input));
    // A path starting with `<` is refused here although it can begin an expression elsewhere.
    if (peek_path_start(input) && !input.peek_punct('<')) {
        OptionalBox<QSelf> no_qself;
        Path path = parse_path(input, PathStyle::Expr);
        return std::move(*build_path_expr(no_qself, path));
    }
    input.expected("one of: literal, `-`, curly braces, identifier");
}

void print(const Lit& lit, Printer& out) {
    // Anything that is not a literal token is one of the Boolean words, stored as an identifier.
    if (const auto* literal = std::get_if<Literal>(&lit.token)) {
        out.literal(*literal);
    } else {
        out.ident(std::get<Ident>(lit.token));
    }
}

void print(const Label& label, Printer& out) {
    print(label.name, out);
    out.punct(':', label.colon_token);
}

void print(const Arm& arm, Printer& out) {
    print(arm.attrs, out);
    print(arm.pat, out);
    if (arm.if_token) out.keyword("if", *arm.if_token);
    if (arm.guard) print(*arm.guard, out);
    out.op("=>", arm.fat_arrow_token);
    print(*arm.body, out);
    // Prints the comma only if the tree records one. An arm built by hand with a body that needs a
    // separator must therefore set it.
    if (arm.comma) out.punct(',', *arm.comma);
}

void print(const Expr& expr, Printer& out) {
    using namespace expr_detail;
    // Walk down the left spine first: attributes of the outer forms come
    // before their left operand, the rest of each form after it.
    std::vector<const Expr*> spine;
    const Expr* leftmost = &expr;
    // `spine` collects the outer forms, outermost first. For `a.b + c` it holds the sum and then
    // the field access, and `leftmost` ends at `a`.
    while (const Expr* left = left_operand(*leftmost)) {
        print_own_attrs(*leftmost, out);
        spine.push_back(leftmost);
        leftmost = left;
    }
    print_own_attrs(*leftmost, out);
    print_expr_node(*leftmost, out);
    // Unwinds from the innermost form outwards: after `a` come `.b` and then `+ c`. A left-nested
    // chain of any length takes space in the vector instead of on the call stack.
    for (std::size_t k = spine.size(); k-- > 0;) print_after_left(*spine[k], out);
}

}  // namespace velk
