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

struct BinaryOperator {
    std::string_view text;
    Prec prec;
};

// Longest first, so that `<<` is not read as `<` and `&&` not as `&`.
inline constexpr std::array<BinaryOperator, 18> kBinaryOperators = {{
    {"&&", Prec::And},      {"||", Prec::Or},       {"<<", Prec::Shift},    {">>", Prec::Shift},
    {"==", Prec::Compare},  {"!=", Prec::Compare},  {"<=", Prec::Compare},  {">=", Prec::Compare},
    {"+", Prec::Sum},       {"-", Prec::Sum},       {"*", Prec::Product},   {"/", Prec::Product},
    {"%", Prec::Product},   {"^", Prec::BitXor},    {"&", Prec::BitAnd},    {"|", Prec::BitOr},
    {"<", Prec::Compare},   {">", Prec::Compare},
}};

inline constexpr std::array<std::string_view, 10> kCompoundAssignments = {
    "<<=", ">>=", "+=", "-=", "*=", "/=", "%=", "^=", "&=", "|="};

[[nodiscard]] std::optional<std::string_view> peek_compound_assignment(const ParseStream& input) {
    for (std::string_view op : kCompoundAssignments) {
        if (input.peek_op(op)) return op;
    }
    return std::nullopt;
}

[[nodiscard]] bool peek_plain_assignment(const ParseStream& input) {
    return input.peek_punct('=') && !input.peek_op("==") && !input.peek_op("=>");
}

[[nodiscard]] std::optional<BinaryOperator> peek_binary_operator(const ParseStream& input) {
    if (peek_compound_assignment(input) || input.peek_op("->")) return std::nullopt;
    for (const BinaryOperator& op : kBinaryOperators) {
        if (input.peek_op(op.text)) return op;
    }
    return std::nullopt;
}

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
    if (const Ident* i = t->ident()) return i->text != "as" && i->text != "else";
    if (t->literal() != nullptr) return true;
    if (const Group* g = t->group()) return g->delimiter != Delimiter::Brace || allow_struct;
    switch (t->punct()->ch) {
        case '!': return !input.peek_op("!=");
        case '-': return !input.peek_op("-=") && !input.peek_op("->");
        case '*': return !input.peek_op("*=");
        case '|': return !input.peek_op("|=");
        case '&': return !input.peek_op("&=");
        case '<': return !input.peek_op("<=") && !input.peek_op("<<=");
        case '.': return input.peek_op("..");
        case ':': return input.peek_op("::");
        case '#': return true;
        case '\'': return input.peek_lifetime();
        default: return false;
    }
}

// `'label:` in front of a loop or a block.
[[nodiscard]] bool peek_label(const ParseStream& input) {
    return input.peek_lifetime() && input.peek_punct(':', 2);
}

[[nodiscard]] Label parse_label(ParseStream& input) {
    Label label;
    label.name = parse_lifetime(input);
    label.colon_token = input.expect_punct(':');
    return label;
}

[[nodiscard]] Box<Expr> boxed(Expr e) { return Box<Expr>(std::move(e)); }

// ---------------------------------------------------------------------------
// Layers: assignment (right-associative) over ranges (not associative) over
// the binary operators (a precedence-climbing loop with explicit stacks, so a
// long chain costs no stack) over prefix operators over postfix forms.
// ---------------------------------------------------------------------------

// The first operand of a layer: either still to be parsed, with attributes
// the caller already took, or parsed already (a statement's block-like head).
struct FirstOperand {
    std::vector<Attribute> attrs;
    std::optional<Expr> ready;
};

[[nodiscard]] Expr parse_unary(ParseStream& input, bool allow_struct, std::vector<Attribute> attrs);
[[nodiscard]] Expr parse_atom(ParseStream& input, bool allow_struct);
[[nodiscard]] Expr parse_postfix(ParseStream& input, Expr base);
[[nodiscard]] Expr parse_full(ParseStream& input, bool allow_struct);
[[nodiscard]] Expr parse_binary(ParseStream& input, bool allow_struct, Prec min, FirstOperand first);

[[nodiscard]] Expr take_first_operand(ParseStream& input, bool allow_struct, FirstOperand first) {
    if (first.ready) return std::move(*first.ready);
    return parse_unary(input, allow_struct, std::move(first.attrs));
}

void apply_cast(ParseStream& input, std::vector<Expr>& operands) {
    const Span as_token = input.expect_keyword("as");
    Type ty = parse_type_no_plus(input);
    ExprCast cast{{}, boxed(std::move(operands.back())), as_token, Box<Type>(std::move(ty))};
    operands.back() = Expr{std::move(cast)};
}

struct PendingOperator {
    BinOp op;
    Prec prec;
};

void reduce_top(std::vector<Expr>& operands, std::vector<PendingOperator>& ops) {
    Expr right = std::move(operands.back());
    operands.pop_back();
    ExprBinary binary{{}, boxed(std::move(operands.back())), ops.back().op, boxed(std::move(right))};
    operands.back() = Expr{std::move(binary)};
    ops.pop_back();
}

Expr parse_binary(ParseStream& input, bool allow_struct, Prec min, FirstOperand first) {
    std::vector<Expr> operands;
    std::vector<PendingOperator> ops;
    operands.push_back(take_first_operand(input, allow_struct, std::move(first)));
    for (;;) {
        // `as` binds tighter than every binary operator: it takes the operand
        // just parsed.
        if (input.peek_ident("as")) {
            apply_cast(input, operands);
            continue;
        }
        const std::optional<BinaryOperator> next = peek_binary_operator(input);
        if (!next || next->prec < min) break;
        while (!ops.empty() && ops.back().prec >= next->prec) {
            if (next->prec == Prec::Compare && ops.back().prec == Prec::Compare) {
                input.error("comparison operators cannot be chained");
            }
            reduce_top(operands, ops);
        }
        ops.push_back(PendingOperator{take_operator(input, next->text), next->prec});
        operands.push_back(parse_unary(input, allow_struct, {}));
    }
    while (!ops.empty()) reduce_top(operands, ops);
    return std::move(operands.back());
}

[[nodiscard]] std::optional<Box<Expr>> parse_range_end(ParseStream& input, bool allow_struct,
                                                       const RangeLimits& limits) {
    const bool end_required = limits.kind != RangeLimits::Kind::HalfOpen;
    if (!end_required && (!can_begin_expr(input, allow_struct) || peek_range_limits(input))) {
        return std::nullopt;
    }
    return boxed(parse_binary(input, allow_struct, Prec::Or, {}));
}

// `..`, `..end`, `..=end`
[[nodiscard]] Expr parse_prefix_range(ParseStream& input, bool allow_struct) {
    ExprRange range;
    range.limits = parse_range_limits(input);
    range.end = parse_range_end(input, allow_struct, range.limits);
    return Expr{std::move(range)};
}

[[nodiscard]] Expr parse_range(ParseStream& input, bool allow_struct, FirstOperand first) {
    if (!first.ready && peek_range_limits(input)) {
        Expr range = parse_prefix_range(input, allow_struct);
        prepend_attrs(range, std::move(first.attrs));
        return range;
    }
    Expr start = parse_binary(input, allow_struct, Prec::Or, std::move(first));
    if (!peek_range_limits(input)) return start;
    ExprRange range;
    range.start = boxed(std::move(start));
    range.limits = parse_range_limits(input);
    range.end = parse_range_end(input, allow_struct, range.limits);
    return Expr{std::move(range)};
}

// `=` or a compound assignment, waiting for its right-hand side.
struct PendingAssignment {
    std::optional<Span> eq_token;  // `=`; otherwise `op` is a compound assignment
    BinOp op;
};

[[nodiscard]] std::optional<PendingAssignment> take_assignment(ParseStream& input) {
    if (peek_plain_assignment(input)) return PendingAssignment{input.expect_punct('='), BinOp{}};
    if (const auto op = peek_compound_assignment(input)) {
        return PendingAssignment{std::nullopt, take_operator(input, *op)};
    }
    return std::nullopt;
}

[[nodiscard]] Expr join_assignment(Expr left, const PendingAssignment& link, Expr right) {
    if (link.eq_token) {
        return Expr{ExprAssign{{}, boxed(std::move(left)), *link.eq_token, boxed(std::move(right))}};
    }
    return Expr{ExprBinary{{}, boxed(std::move(left)), link.op, boxed(std::move(right))}};
}

[[nodiscard]] bool peek_assignment(const ParseStream& input) {
    return peek_plain_assignment(input) || peek_compound_assignment(input);
}

[[nodiscard]] Expr parse_assign(ParseStream& input, bool allow_struct, FirstOperand first) {
    std::vector<Expr> operands;
    std::vector<PendingAssignment> links;
    // Each assignment nests the rest of the chain one level deeper in the
    // tree, which everything walking the tree recurses through.
    std::vector<std::unique_ptr<DepthGuard>> nesting;
    operands.push_back(parse_range(input, allow_struct, std::move(first)));
    while (peek_assignment(input)) {
        nesting.push_back(std::make_unique<DepthGuard>(input));
        links.push_back(*take_assignment(input));
        operands.push_back(parse_range(input, allow_struct, {}));
    }
    // `a = b = c` is `a = (b = c)`: fold from the right.
    Expr result = std::move(operands.back());
    for (std::size_t k = links.size(); k-- > 0;) {
        result = join_assignment(std::move(operands[k]), links[k], std::move(result));
    }
    return result;
}

// The depth guard is taken per operand (in `parse_unary`), which every
// nested expression passes through.
Expr parse_full(ParseStream& input, bool allow_struct) { return parse_assign(input, allow_struct, {}); }

// An expression filling a whole group (parentheses, brackets, an invisible group).
[[nodiscard]] Expr parse_group_contents(ParseStream& contents) {
    Expr e = parse_full(contents, true);
    contents.expect_end();
    return e;
}

// ---------------------------------------------------------------------------
// Prefix operators
// ---------------------------------------------------------------------------

[[nodiscard]] Expr parse_reference(ParseStream& input, bool allow_struct) {
    const Span and_token = input.expect_punct('&');
    if (input.peek_ident("raw") && (input.peek_ident("const", 1) || input.peek_ident("mut", 1))) {
        const Span raw_token = input.advance().ident()->span;
        const bool mutable_ = input.peek_ident("mut");
        const Span const_or_mut = input.advance().ident()->span;
        return Expr{ExprRawAddr{{}, and_token, raw_token, mutable_, const_or_mut,
                                boxed(parse_unary(input, allow_struct, {}))}};
    }
    std::optional<Span> mut_token;
    if (input.peek_ident("mut")) mut_token = input.advance().ident()->span;
    return Expr{ExprReference{{}, and_token, mut_token, boxed(parse_unary(input, allow_struct, {}))}};
}

[[nodiscard]] bool peek_unary_operator(const ParseStream& input) {
    return input.peek_punct('*') || input.peek_punct('!') || input.peek_punct('-');
}

Expr parse_unary(ParseStream& input, bool allow_struct, std::vector<Attribute> attrs) {
    DepthGuard guard(input);
    for (Attribute& a : parse_outer_attributes(input)) attrs.push_back(std::move(a));
    Expr e = [&]() -> Expr {
        if (input.peek_punct('&')) return parse_reference(input, allow_struct);
        if (peek_unary_operator(input)) {
            const Punct& p = *input.advance().punct();
            return Expr{ExprUnary{{}, UnOp{p.ch, p.span}, boxed(parse_unary(input, allow_struct, {}))}};
        }
        return parse_postfix(input, parse_atom(input, allow_struct));
    }();
    prepend_attrs(e, std::move(attrs));
    return e;
}

// ---------------------------------------------------------------------------
// Postfix forms
// ---------------------------------------------------------------------------

[[nodiscard]] Punctuated<Expr> parse_comma_separated(ParseStream& contents) {
    Punctuated<Expr> list;
    while (!contents.at_end()) {
        list.items.push_back(parse_full(contents, true));
        if (contents.at_end()) break;
        list.puncts.push_back(contents.expect_punct(','));
    }
    return list;
}

[[nodiscard]] bool is_decimal_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Columns `from..to` of a one-line span of lexed text; other spans cannot be
// divided and are kept whole.
[[nodiscard]] Span sub_span(Span span, std::uint32_t from, std::uint32_t to) {
    if (span.origin != Span::Origin::Text || span.start.line != span.end.line) return span;
    Span s = span;
    s.start.offset += from;
    s.start.column += from;
    s.end = s.start;
    s.end.offset += to - from;
    s.end.column += to - from;
    return s;
}

// A piece of a divided literal is no longer the token the compiler handed
// over, so it must not point back to it.
[[nodiscard]] Literal literal_piece(const Literal& whole, std::uint32_t from, std::uint32_t to) {
    return Literal{whole.text.substr(from, to - from), sub_span(whole.span, from, to), kNoOrigin};
}

// `base.0`, and `base.0.1`, which arrives as the float literal `0.1`.
[[nodiscard]] Expr parse_tuple_index(ParseStream& input, Expr base, Span dot) {
    const Literal lit = input.expect_literal();
    if (is_decimal_digits(lit.text)) return Expr{ExprField{{}, boxed(std::move(base)), dot, Member{lit}}};
    const std::size_t point = lit.text.find('.');
    if (point == std::string::npos || !is_decimal_digits(lit.text.substr(0, point)) ||
        !is_decimal_digits(lit.text.substr(point + 1))) {
        input.error_at(lit.span, "expected unsuffixed integer");
    }
    const auto p = static_cast<std::uint32_t>(point);
    const auto n = static_cast<std::uint32_t>(lit.text.size());
    Expr first{ExprField{{}, boxed(std::move(base)), dot, Member{literal_piece(lit, 0, p)}}};
    return Expr{ExprField{{}, boxed(std::move(first)), sub_span(lit.span, p, p + 1),
                          Member{literal_piece(lit, p + 1, n)}}};
}

[[nodiscard]] Expr parse_method_or_field(ParseStream& input, Expr base, Span dot) {
    Ident name = parse_name(input);
    std::optional<AngleBracketedGenericArguments> turbofish;
    if (input.peek_op("::")) {
        const Span2 colon2 = input.expect_op2("::");
        turbofish = parse_angle_bracketed(input);
        turbofish->colon2_token = colon2;
        if (!input.peek_group(Delimiter::Parenthesis)) input.expected("parentheses");
    }
    if (!input.peek_group(Delimiter::Parenthesis)) {
        return Expr{ExprField{{}, boxed(std::move(base)), dot, Member{std::move(name)}}};
    }
    ExprMethodCall call{{}, boxed(std::move(base)), dot, std::move(name), std::move(turbofish), Span{}, {}};
    ParseStream args = input.enter_group(Delimiter::Parenthesis, call.paren_token);
    call.args = parse_comma_separated(args);
    return Expr{std::move(call)};
}

[[nodiscard]] Expr parse_dot_suffix(ParseStream& input, Expr base) {
    const Span dot = input.expect_punct('.');
    if (input.peek_ident("await")) {
        return Expr{ExprAwait{{}, boxed(std::move(base)), dot, input.advance().ident()->span}};
    }
    if (input.peek_literal()) return parse_tuple_index(input, std::move(base), dot);
    return parse_method_or_field(input, std::move(base), dot);
}

[[nodiscard]] Expr parse_call(ParseStream& input, Expr func) {
    ExprCall call{{}, boxed(std::move(func)), Span{}, {}};
    ParseStream args = input.enter_group(Delimiter::Parenthesis, call.paren_token);
    call.args = parse_comma_separated(args);
    return Expr{std::move(call)};
}

[[nodiscard]] Expr parse_index(ParseStream& input, Expr base) {
    ExprIndex index{{}, boxed(std::move(base)), Span{}, boxed(Expr{})};
    ParseStream contents = input.enter_group(Delimiter::Bracket, index.bracket_token);
    index.index = boxed(parse_group_contents(contents));
    return Expr{std::move(index)};
}

Expr parse_postfix(ParseStream& input, Expr e) {
    for (;;) {
        if (input.peek_group(Delimiter::Parenthesis)) {
            e = parse_call(input, std::move(e));
        } else if (input.peek_punct('.') && !input.peek_op("..")) {
            e = parse_dot_suffix(input, std::move(e));
        } else if (input.peek_group(Delimiter::Bracket)) {
            e = parse_index(input, std::move(e));
        } else if (input.peek_punct('?')) {
            e = Expr{ExprTry{{}, boxed(std::move(e)), input.advance().punct()->span}};
        } else {
            return e;
        }
    }
}

// ---------------------------------------------------------------------------
// Atoms
// ---------------------------------------------------------------------------

[[nodiscard]] Expr parse_paren_or_tuple(ParseStream& input) {
    Span paren;
    ParseStream contents = input.enter_group(Delimiter::Parenthesis, paren);
    if (contents.at_end()) return Expr{ExprTuple{{}, paren, {}}};
    Expr first = parse_full(contents, true);
    if (contents.at_end()) return Expr{ExprParen{{}, paren, boxed(std::move(first))}};
    ExprTuple tuple;
    tuple.paren_token = paren;
    tuple.elems.items.push_back(std::move(first));
    tuple.elems.puncts.push_back(contents.expect_punct(','));
    Punctuated<Expr> rest = parse_comma_separated(contents);
    for (Expr& e : rest.items) tuple.elems.items.push_back(std::move(e));
    for (Span s : rest.puncts) tuple.elems.puncts.push_back(s);
    return Expr{std::move(tuple)};
}

[[nodiscard]] Expr parse_array_or_repeat(ParseStream& input) {
    Span bracket;
    ParseStream contents = input.enter_group(Delimiter::Bracket, bracket);
    if (contents.at_end()) return Expr{ExprArray{{}, bracket, {}}};
    Expr first = parse_full(contents, true);
    if (contents.peek_punct(';')) {
        const Span semi = contents.advance().punct()->span;
        Expr len = parse_group_contents(contents);
        return Expr{ExprRepeat{{}, bracket, boxed(std::move(first)), semi, boxed(std::move(len))}};
    }
    ExprArray array;
    array.bracket_token = bracket;
    array.elems.items.push_back(std::move(first));
    if (!contents.at_end()) {
        if (!contents.peek_punct(',')) contents.expected("one of: `,`, `;`");
        array.elems.puncts.push_back(contents.advance().punct()->span);
        Punctuated<Expr> rest = parse_comma_separated(contents);
        for (Expr& e : rest.items) array.elems.items.push_back(std::move(e));
        for (Span s : rest.puncts) array.elems.puncts.push_back(s);
    }
    return Expr{std::move(array)};
}

[[nodiscard]] Expr parse_invisible_group(ParseStream& input) {
    Span group_token;
    ParseStream contents = input.enter_group(Delimiter::None, group_token);
    return Expr{ExprGroup{{}, group_token, boxed(parse_group_contents(contents))}};
}

[[nodiscard]] Member parse_member(ParseStream& input) {
    if (input.peek_literal()) {
        Literal index = input.expect_literal();
        if (!is_decimal_digits(index.text)) input.error_at(index.span, "expected unsuffixed integer");
        return Member{std::move(index)};
    }
    return Member{parse_name(input)};
}

[[nodiscard]] FieldValue parse_field_value(ParseStream& contents) {
    FieldValue field{parse_outer_attributes(contents), Member{}, std::nullopt, boxed(Expr{})};
    field.member = parse_member(contents);
    if (contents.peek_punct(':') && !contents.peek_op("::")) {
        field.colon_token = contents.advance().punct()->span;
        field.expr = boxed(parse_full(contents, true));
        return field;
    }
    const Ident* name = std::get_if<Ident>(&field.member);
    if (name == nullptr) contents.expected("`:`");
    Path path;
    path.segments.push(PathSegment{*name, std::monostate{}});
    field.expr = boxed(Expr{ExprPath{{}, std::nullopt, std::move(path)}});
    return field;
}

// `{ a, b: 1, ..base }` after a struct literal's path.
[[nodiscard]] Expr parse_struct_body(ParseStream& input, std::optional<QSelf> qself, Path path) {
    ExprStruct s;
    s.qself = std::move(qself);
    s.path = std::move(path);
    ParseStream contents = input.enter_group(Delimiter::Brace, s.brace_token);
    while (!contents.at_end()) {
        if (contents.peek_op("..")) {
            s.dot2_token = contents.expect_op2("..");
            if (!contents.at_end()) s.rest = boxed(parse_full(contents, true));
            contents.expect_end();
            break;
        }
        s.fields.items.push_back(parse_field_value(contents));
        if (contents.at_end()) break;
        s.fields.puncts.push_back(contents.expect_punct(','));
    }
    return Expr{std::move(s)};
}

[[nodiscard]] bool path_has_arguments(const Path& path) {
    for (const PathSegment& seg : path.segments.items) {
        if (!std::holds_alternative<std::monostate>(seg.arguments)) return true;
    }
    return false;
}

// A path, then maybe `!(...)` (a macro) or `{ ... }` (a struct literal).
[[nodiscard]] Expr parse_path_expr(ParseStream& input, bool allow_struct) {
    std::optional<QSelf> qself;
    Path path;
    parse_qpath(input, PathStyle::Expr, qself, path);
    if (!qself && input.peek_punct('!') && !input.peek_op("!=") && !path_has_arguments(path)) {
        return Expr{ExprMacro{{}, parse_macro_rest(input, std::move(path))}};
    }
    if (allow_struct && input.peek_group(Delimiter::Brace)) {
        return parse_struct_body(input, std::move(qself), std::move(path));
    }
    return Expr{ExprPath{{}, std::move(qself), std::move(path)}};
}

// `else if ...` chains are collected and then linked from the last one.
struct IfLink {
    Span if_token{};
    Expr cond;
    Block then_branch;
    std::optional<Span> else_token;
};

[[nodiscard]] IfLink parse_if_link(ParseStream& input) {
    IfLink link;
    link.if_token = input.expect_keyword("if");
    link.cond = parse_full(input, false);
    link.then_branch = parse_block(input);
    if (input.peek_ident("else")) link.else_token = input.advance().ident()->span;
    return link;
}

[[nodiscard]] Expr parse_if(ParseStream& input) {
    std::vector<IfLink> links;
    // Each `else if` nests the rest of the chain one level deeper in the tree.
    std::vector<std::unique_ptr<DepthGuard>> nesting;
    links.push_back(parse_if_link(input));
    while (links.back().else_token && input.peek_ident("if")) {
        nesting.push_back(std::make_unique<DepthGuard>(input));
        links.push_back(parse_if_link(input));
    }
    std::optional<Box<Expr>> tail;
    if (links.back().else_token) {
        if (!input.peek_group(Delimiter::Brace)) input.expected("one of: `if`, curly braces");
        tail = boxed(Expr{ExprBlock{{}, std::nullopt, parse_block(input)}});
    }
    for (std::size_t k = links.size(); k-- > 0;) {
        IfLink& link = links[k];
        ExprIf e{{}, link.if_token, boxed(std::move(link.cond)), std::move(link.then_branch),
                 link.else_token, std::move(tail)};
        tail = boxed(Expr{std::move(e)});
    }
    return std::move(**tail);
}

[[nodiscard]] Expr parse_while(ParseStream& input, std::optional<Label> label) {
    ExprWhile w{{}, std::move(label), input.expect_keyword("while"), boxed(Expr{}), Block{}};
    w.cond = boxed(parse_full(input, false));
    w.body = parse_block(input);
    return Expr{std::move(w)};
}

[[nodiscard]] Expr parse_for(ParseStream& input, std::optional<Label> label) {
    ExprForLoop f{{}, std::move(label), input.expect_keyword("for"), Box<Pat>(Pat{}), Span{},
                  boxed(Expr{}), Block{}};
    f.pat = Box<Pat>(parse_pat_multi(input));
    f.in_token = input.expect_keyword("in");
    f.expr = boxed(parse_full(input, false));
    f.body = parse_block(input);
    return Expr{std::move(f)};
}

[[nodiscard]] Expr parse_loop(ParseStream& input, std::optional<Label> label) {
    ExprLoop l{{}, std::move(label), input.expect_keyword("loop"), Block{}};
    l.body = parse_block(input);
    return Expr{std::move(l)};
}

[[nodiscard]] Arm parse_arm(ParseStream& contents) {
    Arm arm{parse_outer_attributes(contents), Pat{}, std::nullopt, std::nullopt, Span2{}, boxed(Expr{}),
            std::nullopt};
    arm.pat = parse_pat_multi(contents);
    if (contents.peek_ident("if")) {
        arm.if_token = contents.advance().ident()->span;
        arm.guard = boxed(parse_full(contents, true));
    }
    arm.fat_arrow_token = contents.expect_op2("=>");
    arm.body = boxed(parse_expr_early(contents, {}));
    if (contents.peek_punct(',')) {
        arm.comma = contents.advance().punct()->span;
    } else if (!contents.at_end() && requires_comma_to_be_match_arm(*arm.body)) {
        contents.expected("`,`");
    }
    return arm;
}

[[nodiscard]] Expr parse_match(ParseStream& input) {
    // Arms' bodies reach the next `match` without passing an operand.
    DepthGuard guard(input);
    const Span match_token = input.expect_keyword("match");
    ExprMatch m{{}, match_token, boxed(parse_full(input, false)), Span{}, {}, {}};
    ParseStream contents = input.enter_group(Delimiter::Brace, m.brace_token);
    m.inner_attrs = parse_inner_attributes(contents);
    while (!contents.at_end()) m.arms.push_back(parse_arm(contents));
    return Expr{std::move(m)};
}

[[nodiscard]] Expr parse_labeled(ParseStream& input) {
    Label label = parse_label(input);
    if (input.peek_ident("loop")) return parse_loop(input, std::move(label));
    if (input.peek_ident("while")) return parse_while(input, std::move(label));
    if (input.peek_ident("for")) return parse_for(input, std::move(label));
    if (input.peek_group(Delimiter::Brace)) return Expr{ExprBlock{{}, std::move(label), parse_block(input)}};
    input.expected("one of: `loop`, `while`, `for`, curly braces");
}

[[nodiscard]] Expr parse_let(ParseStream& input, bool allow_struct) {
    ExprLet let{{}, input.expect_keyword("let"), Box<Pat>(Pat{}), Span{}, boxed(Expr{})};
    let.pat = Box<Pat>(parse_pat_multi(input));
    let.eq_token = input.expect_punct('=');
    // `let p = a && b` is `(let p = a) && b`: the scrutinee stops before `&&`.
    let.expr = boxed(parse_binary(input, allow_struct, Prec::Compare, {}));
    return Expr{std::move(let)};
}

[[nodiscard]] std::optional<Box<Expr>> parse_optional_operand(ParseStream& input, bool allow_struct) {
    if (!can_begin_expr(input, allow_struct)) return std::nullopt;
    return boxed(parse_full(input, allow_struct));
}

[[nodiscard]] Expr parse_break(ParseStream& input, bool allow_struct) {
    ExprBreak b;
    b.break_token = input.expect_keyword("break");
    if (input.peek_lifetime()) {
        if (peek_label(input)) {
            input.error("parentheses required around a labeled expression after `break`");
        }
        b.label = parse_lifetime(input);
    }
    b.expr = parse_optional_operand(input, allow_struct);
    return Expr{std::move(b)};
}

[[nodiscard]] Expr parse_continue(ParseStream& input) {
    ExprContinue c;
    c.continue_token = input.expect_keyword("continue");
    if (input.peek_lifetime()) c.label = parse_lifetime(input);
    return Expr{std::move(c)};
}

[[nodiscard]] Expr parse_return(ParseStream& input, bool allow_struct) {
    ExprReturn r;
    r.return_token = input.expect_keyword("return");
    r.expr = parse_optional_operand(input, allow_struct);
    return Expr{std::move(r)};
}

[[nodiscard]] Expr parse_yield(ParseStream& input, bool allow_struct) {
    ExprYield y;
    y.yield_token = input.expect_keyword("yield");
    y.expr = parse_optional_operand(input, allow_struct);
    return Expr{std::move(y)};
}

// Closures: `|a, b: T| body`, `move || body`, `async move |x| body`,
// `for<'a> |x: &'a u8| -> R { ... }`, `static ||`, `const ||`.
[[nodiscard]] bool peek_closure_start(const ParseStream& input) {
    std::size_t n = 0;
    if (input.peek_ident("for")) {
        if (!input.peek_punct('<', 1)) return false;
        return input.peek_punct('>', 2) || input.peek_lifetime(2);
    }
    if (input.peek_ident("const", n) && !input.peek_group(Delimiter::Brace, n + 1)) ++n;
    if (input.peek_ident("static", n)) ++n;
    if (input.peek_ident("async", n)) ++n;
    if (input.peek_ident("move", n)) ++n;
    return input.peek_punct('|', n);
}

[[nodiscard]] ClosureParam parse_closure_param(ParseStream& input) {
    ClosureParam param{parse_outer_attributes(input), Pat{}, std::nullopt, std::nullopt};
    param.pat = parse_pat_single(input);
    if (input.peek_punct(':') && !input.peek_op("::")) {
        param.colon_token = input.advance().punct()->span;
        param.ty = parse_type(input);
    }
    return param;
}

[[nodiscard]] std::optional<Span> take_keyword_if(ParseStream& input, std::string_view keyword) {
    if (!input.peek_ident(keyword)) return std::nullopt;
    return input.advance().ident()->span;
}

[[nodiscard]] Expr parse_closure(ParseStream& input, bool allow_struct) {
    ExprClosure c{{}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, Span{}, {},
                  Span{}, ReturnType{}, boxed(Expr{})};
    if (input.peek_ident("for")) c.lifetimes = parse_bound_lifetimes(input);
    c.const_token = take_keyword_if(input, "const");
    c.static_token = take_keyword_if(input, "static");
    c.async_token = take_keyword_if(input, "async");
    c.move_token = take_keyword_if(input, "move");
    // Each `|` is taken alone: `||` is an empty parameter list.
    c.or1_token = input.expect_punct('|');
    while (!input.peek_punct('|')) {
        c.inputs.items.push_back(parse_closure_param(input));
        if (input.peek_punct('|')) break;
        if (!input.peek_punct(',')) input.expected("one of: `,`, `|`");
        c.inputs.puncts.push_back(input.advance().punct()->span);
    }
    c.or2_token = input.expect_punct('|');
    if (input.peek_op("->")) {
        // With a return type the body must be a block.
        c.output.arrow = input.expect_op2("->");
        c.output.ty = Box<Type>(parse_type_no_plus(input));
        c.body = boxed(Expr{ExprBlock{{}, std::nullopt, parse_block(input)}});
    } else {
        c.body = boxed(parse_full(input, allow_struct));
    }
    return Expr{std::move(c)};
}

[[nodiscard]] Expr parse_async_block(ParseStream& input) {
    ExprAsync a;
    a.async_token = input.expect_keyword("async");
    a.move_token = take_keyword_if(input, "move");
    a.block = parse_block(input);
    return Expr{std::move(a)};
}

[[nodiscard]] bool peek_async_block(const ParseStream& input) {
    if (!input.peek_ident("async")) return false;
    const std::size_t n = input.peek_ident("move", 1) ? 2 : 1;
    return input.peek_group(Delimiter::Brace, n);
}

[[nodiscard]] bool peek_keyword_block(const ParseStream& input, std::string_view keyword) {
    return input.peek_ident(keyword) && input.peek_group(Delimiter::Brace, 1);
}

[[nodiscard]] Expr parse_literal_atom(ParseStream& input) { return Expr{ExprLit{{}, parse_lit(input)}}; }

[[nodiscard]] bool peek_path_start(const ParseStream& input) {
    if (input.peek_op("::") || input.peek_punct('<')) return true;
    const TokenTree* t = input.peek();
    if (t == nullptr || t->ident() == nullptr) return false;
    const std::string_view text = t->ident()->text;
    return is_name(text) || text == "self" || text == "Self" || text == "super" || text == "crate";
}

// Atoms that begin with a keyword.
[[nodiscard]] std::optional<Expr> parse_keyword_atom(ParseStream& input, bool allow_struct) {
    if (peek_closure_start(input)) return parse_closure(input, allow_struct);
    if (peek_async_block(input)) return parse_async_block(input);
    if (peek_keyword_block(input, "const")) return Expr{parse_const_block(input)};
    if (peek_keyword_block(input, "unsafe")) {
        const Span unsafe_token = input.advance().ident()->span;
        return Expr{ExprUnsafe{{}, unsafe_token, parse_block(input)}};
    }
    if (peek_keyword_block(input, "try")) {
        const Span try_token = input.advance().ident()->span;
        return Expr{ExprTryBlock{{}, try_token, parse_block(input)}};
    }
    const TokenTree* t = input.peek();
    const std::string_view word = t != nullptr && t->ident() != nullptr ? std::string_view(t->ident()->text)
                                                                        : std::string_view();
    if (word == "true" || word == "false") return parse_literal_atom(input);
    if (word == "_") return Expr{ExprInfer{{}, input.advance().ident()->span}};
    if (word == "if") return parse_if(input);
    if (word == "match") return parse_match(input);
    if (word == "loop") return parse_loop(input, std::nullopt);
    if (word == "while") return parse_while(input, std::nullopt);
    if (word == "for") return parse_for(input, std::nullopt);
    if (word == "let") return parse_let(input, allow_struct);
    if (word == "break") return parse_break(input, allow_struct);
    if (word == "continue") return parse_continue(input);
    if (word == "return") return parse_return(input, allow_struct);
    if (word == "yield") return parse_yield(input, allow_struct);
    return std::nullopt;
}

Expr parse_atom(ParseStream& input, bool allow_struct) {
    if (input.peek_literal()) return parse_literal_atom(input);
    if (input.peek_group(Delimiter::Parenthesis)) return parse_paren_or_tuple(input);
    if (input.peek_group(Delimiter::Bracket)) return parse_array_or_repeat(input);
    if (input.peek_group(Delimiter::Brace)) return Expr{ExprBlock{{}, std::nullopt, parse_block(input)}};
    if (input.peek_group(Delimiter::None)) return parse_invisible_group(input);
    if (peek_label(input)) return parse_labeled(input);
    if (peek_range_limits(input)) return parse_prefix_range(input, allow_struct);
    if (input.peek_punct('|')) return parse_closure(input, allow_struct);
    if (std::optional<Expr> e = parse_keyword_atom(input, allow_struct)) return std::move(*e);
    if (peek_path_start(input)) return parse_path_expr(input, allow_struct);
    input.expected("an expression");
}

// A statement's leading block-like expression: `{}`, `if`, `match`, loops,
// `unsafe {}`, `const {}`, `try {}`, and labeled blocks and loops.
[[nodiscard]] bool peek_block_like(const ParseStream& input) {
    if (input.peek_group(Delimiter::Brace) || peek_label(input)) return true;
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

void print_optional_keyword(const std::optional<Span>& span, std::string_view keyword, Printer& out) {
    if (span) out.keyword(keyword, *span);
}

void print_comma_list(const Punctuated<Expr>& list, Printer& out) {
    out.punctuated(list, ',', [](const Expr& e, Printer& p) { print(e, p); });
}

void print_member(const Member& member, Printer& out) {
    if (const auto* ident = std::get_if<Ident>(&member)) {
        out.ident(*ident);
    } else {
        out.literal(std::get<Literal>(member));
    }
}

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
    return std::visit(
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
                return e.start ? &**e.start : nullptr;
            } else {
                return nullptr;
            }
        },
        expr.value);
}

void print_after_left(const Expr& expr, Printer& out) {
    std::visit(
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
                out.group(Delimiter::Bracket, e.bracket_token, [&e](Printer& p) { print(*e.index, p); });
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
                out.group(Delimiter::Parenthesis, e.paren_token, [&e](Printer& p) { print_comma_list(e.args, p); });
            } else if constexpr (std::is_same_v<T, ExprCall>) {
                out.group(Delimiter::Parenthesis, e.paren_token, [&e](Printer& p) { print_comma_list(e.args, p); });
            } else if constexpr (std::is_same_v<T, ExprRange>) {
                print(e.limits, out);
                if (e.end) print(**e.end, out);
            }
        },
        expr.value);
}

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
    if (e.else_branch) print(**e.else_branch, out);
}

void print_struct(const ExprStruct& e, Printer& out) {
    print_qpath(e.qself, e.path, out);
    out.group(Delimiter::Brace, e.brace_token, [&e](Printer& p) {
        p.punctuated(e.fields, ',', [](const FieldValue& field, Printer& q) {
            print(field.attrs, q);
            print_member(field.member, q);
            if (!field.colon_token) return;
            q.punct(':', *field.colon_token);
            print(*field.expr, q);
        });
        if (e.dot2_token) p.op("..", *e.dot2_token);
        if (e.rest) print(**e.rest, p);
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
    std::visit(
        [&out](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, ExprVerbatim>) {
                out.tokens(e.tokens);
            } else if constexpr (std::is_same_v<T, ExprArray>) {
                out.group(Delimiter::Bracket, e.bracket_token, [&e](Printer& p) { print_comma_list(e.elems, p); });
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
                if (e.expr) print(**e.expr, out);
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
                out.group(Delimiter::Parenthesis, e.paren_token, [&e](Printer& p) { print(*e.expr, p); });
            } else if constexpr (std::is_same_v<T, ExprPath>) {
                print_qpath(e.qself, e.path, out);
            } else if constexpr (std::is_same_v<T, ExprRange>) {
                // Only without a start; with one it is left-recursive.
                print(e.limits, out);
                if (e.end) print(**e.end, out);
            } else if constexpr (std::is_same_v<T, ExprRawAddr>) {
                out.punct('&', e.and_token);
                out.keyword("raw", e.raw_token);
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
                if (e.expr) print(**e.expr, out);
            } else if constexpr (std::is_same_v<T, ExprStruct>) {
                print_struct(e, out);
            } else if constexpr (std::is_same_v<T, ExprTryBlock>) {
                out.keyword("try", e.try_token);
                print(e.block, out);
            } else if constexpr (std::is_same_v<T, ExprTuple>) {
                out.group(Delimiter::Parenthesis, e.paren_token, [&e](Printer& p) { print_comma_list(e.elems, p); });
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
                if (e.expr) print(**e.expr, out);
            }
        },
        expr.value);
}

void print_own_attrs(const Expr& expr, Printer& out) {
    std::visit(
        [&out](const auto& e) {
            if constexpr (requires { e.attrs; }) print(e.attrs, out);
        },
        expr.value);
}

}  // namespace expr_detail

// ---------------------------------------------------------------------------
// Shared with the pattern and statement parsers
// ---------------------------------------------------------------------------

std::vector<Attribute>* expr_attrs(Expr& expr) {
    return std::visit(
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
    if (attrs.empty()) return;
    if (std::vector<Attribute>* own = expr_attrs(expr)) {
        for (Attribute& a : *own) attrs.push_back(std::move(a));
        *own = std::move(attrs);
        return;
    }
    auto& verbatim = std::get<ExprVerbatim>(expr.value);
    Printer printer;
    print(attrs, printer);
    printer.tokens(verbatim.tokens);
    verbatim.tokens = std::move(printer).finish();
}

bool peek_range_limits(const ParseStream& input) { return input.peek_op(".."); }

RangeLimits parse_range_limits(ParseStream& input) {
    RangeLimits limits;
    if (input.peek_op("..=") || input.peek_op("...")) {
        limits.kind = input.peek_op("..=") ? RangeLimits::Kind::Closed : RangeLimits::Kind::Dots3;
        limits.spans = input.expect_op3(limits.kind == RangeLimits::Kind::Closed ? "..=" : "...");
        return limits;
    }
    const Span2 dots = input.expect_op2("..");
    limits.spans = Span3{dots[0], dots[1], Span{}};
    return limits;
}

void print(const RangeLimits& limits, Printer& out) {
    switch (limits.kind) {
        case RangeLimits::Kind::HalfOpen: out.op("..", Span2{limits.spans[0], limits.spans[1]}); return;
        case RangeLimits::Kind::Closed: out.op("..=", limits.spans); return;
        case RangeLimits::Kind::Dots3: out.op("...", limits.spans); return;
    }
}

ExprConst parse_const_block(ParseStream& input) {
    ExprConst c;
    c.const_token = input.expect_keyword("const");
    c.block = parse_block(input);
    return c;
}

Expr parse_expr_early(ParseStream& input, std::vector<Attribute> attrs) {
    using namespace expr_detail;
    if (!peek_block_like(input)) return parse_assign(input, true, FirstOperand{std::move(attrs), std::nullopt});
    Expr head = parse_atom(input, true);
    prepend_attrs(head, std::move(attrs));
    const bool continues = (input.peek_punct('.') && !input.peek_op("..")) || input.peek_punct('?');
    if (!continues) return head;
    return parse_assign(input, true, FirstOperand{{}, parse_postfix(input, std::move(head))});
}

bool requires_comma_to_be_match_arm(const Expr& expr) {
    return !(std::holds_alternative<ExprIf>(expr.value) || std::holds_alternative<ExprMatch>(expr.value) ||
             std::holds_alternative<ExprBlock>(expr.value) || std::holds_alternative<ExprUnsafe>(expr.value) ||
             std::holds_alternative<ExprWhile>(expr.value) || std::holds_alternative<ExprLoop>(expr.value) ||
             std::holds_alternative<ExprForLoop>(expr.value) ||
             std::holds_alternative<ExprTryBlock>(expr.value) || std::holds_alternative<ExprConst>(expr.value));
}

bool requires_semi_to_be_stmt(const Expr& expr) {
    if (const auto* mac = std::get_if<ExprMacro>(&expr.value)) {
        return mac->mac.body.delimiter != Delimiter::Brace;
    }
    return requires_comma_to_be_match_arm(expr);
}

// ---------------------------------------------------------------------------
// Entries
// ---------------------------------------------------------------------------

Expr parse_expr(ParseStream& input) { return expr_detail::parse_full(input, true); }

Expr parse_expr_no_struct(ParseStream& input) { return expr_detail::parse_full(input, false); }

Lit parse_lit(ParseStream& input) {
    if (input.peek_literal()) return Lit{input.expect_literal()};
    if (input.peek_ident("true") || input.peek_ident("false")) return Lit{*input.advance().ident()};
    input.expected("literal");
}

Expr parse_const_argument(ParseStream& input) {
    if (input.peek_literal() || input.peek_ident("true") || input.peek_ident("false")) {
        return Expr{ExprLit{{}, parse_lit(input)}};
    }
    if (input.peek_punct('-') && input.peek_literal(1)) {
        const Span minus = input.advance().punct()->span;
        return Expr{ExprUnary{{}, UnOp{'-', minus}, expr_detail::boxed(Expr{ExprLit{{}, parse_lit(input)}})}};
    }
    if (input.peek_group(Delimiter::Brace)) return Expr{ExprBlock{{}, std::nullopt, parse_block(input)}};
    if (input.peek_group(Delimiter::None)) return expr_detail::parse_invisible_group(input);
    if (expr_detail::peek_path_start(input) && !input.peek_punct('<')) {
        return Expr{ExprPath{{}, std::nullopt, parse_path(input, PathStyle::Expr)}};
    }
    input.expected("one of: literal, `-`, curly braces, identifier");
}

void print(const Lit& lit, Printer& out) {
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
    if (arm.guard) print(**arm.guard, out);
    out.op("=>", arm.fat_arrow_token);
    print(*arm.body, out);
    if (arm.comma) out.punct(',', *arm.comma);
}

void print(const Expr& expr, Printer& out) {
    using namespace expr_detail;
    // Walk down the left spine first: attributes of the outer forms come
    // before their left operand, the rest of each form after it.
    std::vector<const Expr*> spine;
    const Expr* leftmost = &expr;
    while (const Expr* left = left_operand(*leftmost)) {
        print_own_attrs(*leftmost, out);
        spine.push_back(leftmost);
        leftmost = left;
    }
    print_own_attrs(*leftmost, out);
    print_expr_node(*leftmost, out);
    for (std::size_t k = spine.size(); k-- > 0;) print_after_left(*spine[k], out);
}

}  // namespace velk
