/*
 * Parses Rust patterns into boxed `Pat` nodes and prints them back as tokens.
 * `parse_pat_multi_boxed` reads alternatives joined by `|` and hands each one to
 * `parse_pat_single_boxed`, which picks a form from the next few tokens and calls its parser;
 * nested patterns come back through these two. The order of the tests in that choice matters,
 * since several forms begin with the same token. Each node keeps the spans of its punctuation and
 * keywords, and `print` writes them out again in source order. Forms without a node of their own
 * are checked, then kept as raw tokens.
 */
#include "syntax/pat.hpp"

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "syntax/expr_internal.hpp"
// Every node of the recursive tree must be complete where nodes are built.
#include "syntax/syntax.hpp"

namespace velk {

namespace pat_detail {

// As in expr.cpp, the recursive parsers hold only boxes and small parts; the
// out-of-line `build_*` functions assemble the nodes.
using BoxedPat = Box<Pat>;

// `||` and `|=` start with the same character but are operators of their own, so neither separates
// two alternatives.
[[nodiscard]] bool peek_alternative_bar(const ParseStream& input) {
    return input.peek_punct('|') && !input.peek_op("||") && !input.peek_op("|=");
}

// An identifier that starts a path rather than binding a name: `A::B`,
// `m!()`, `S { .. }`, `S(..)`, `A..=B`, and `Self`, `super`, `crate`.
[[nodiscard]] bool peek_path_pattern(const ParseStream& input) {
    // A leading `::` or the `<` of a qualified path can begin no other pattern, so nothing further
    // needs to be looked at.
    if (input.peek_op("::") || input.peek_punct('<')) return true;
    const TokenTree* t = input.peek();
    if (t == nullptr || t->ident() == nullptr) return false;
    const std::string_view text = t->ident()->text;
    // These three cannot name a binding and count as paths even when nothing follows them. `self`
    // is left out, as it may also be a binding.
    if (text == "Self" || text == "super" || text == "crate") return true;
    if (!is_name(text) && text != "self") return false;
    const TokenTree* next = input.peek(1);
    // A lone name is not treated as a path: `None` at the end of the input becomes a binding,
    // because syntax alone cannot tell a constant or unit variant from a new variable.
    if (next == nullptr) return false;
    if (const Punct* p = next->punct()) {
        // Only the double forms make a path: `x: T` leaves `x` a binding while `x::T` does not. In
        // the same way `m!` is a macro but `m !=` is not, and one dot is not a range.
        if (p->ch == ':') return p->spacing == Spacing::Joint && input.peek_punct(':', 2);
        if (p->ch == '!') return !(p->spacing == Spacing::Joint && input.peek_punct('=', 2));
        if (p->ch == '.') return p->spacing == Spacing::Joint && input.peek_punct('.', 2);
        return false;
    }
    const Group* g = next->group();
    // `self` may start a path such as `self::A`, but a group after it does not make it a struct or
    // tuple struct pattern.
    return text != "self" && g != nullptr &&
           (g->delimiter == Delimiter::Brace || g->delimiter == Delimiter::Parenthesis);
}

[[gnu::noinline]] Box<Expr> build_lit_expr(Lit lit) {
    return Box<Expr>(Expr{ExprLit{{}, std::move(lit)}});
}

// `1`, `-1`, `'a'`, `b"x"`, `true`
[[gnu::noinline]] Box<Expr> parse_literal_bound(ParseStream& input) {
    // A negative number is kept as a unary minus around a literal: `-1` becomes ExprUnary holding
    // ExprLit 1, with the span of the minus on the operator.
    if (input.peek_punct('-')) {
        const Span minus = input.advance().punct()->span;
        return Box<Expr>(Expr{ExprUnary{{}, UnOp{'-', minus}, build_lit_expr(parse_lit(input))}});
    }
    return build_lit_expr(parse_lit(input));
}

// Moves out of both references, so the caller must not use `qself` or `path` afterwards. The same
// holds for the other `build_*` functions that take their parts by reference.
[[gnu::noinline]] Box<Expr> build_path_bound(OptionalBox<QSelf>& qself, Path& path) {
    return Box<Expr>(Expr{ExprPath{{}, std::move(qself), std::move(path)}});
}

[[nodiscard]] Box<Expr> parse_path_bound(ParseStream& input) {
    OptionalBox<QSelf> qself;
    Path path;
    parse_qpath(input, PathStyle::Expr, qself, path);
    return build_path_bound(qself, path);
}

[[gnu::noinline]] Box<Expr> build_const_bound(ExprConst& block) {
    return Box<Expr>(Expr{std::move(block)});
}

[[nodiscard]] Box<Expr> parse_const_bound(ParseStream& input) {
    ExprConst block = parse_const_block(input);
    return build_const_bound(block);
}

// Where a range's upper end may be left out (`5..`).
[[nodiscard]] bool at_range_bound_end(const ParseStream& input) {
    // These are the tokens that may follow a finished pattern, so the range has no end when one of
    // them comes next. The test for `=` also covers the `=>` of a match arm, as in `5.. => x`.
    if (input.at_end() || input.peek_punct('|') || input.peek_punct('=') || input.peek_punct(',') ||
        input.peek_punct(';') || input.peek_ident("if")) {
        return true;
    }
    // A single `:` starts a type annotation, but `::` starts a path, which is a valid bound.
    return input.peek_punct(':') && !input.peek_op("::");
}

[[nodiscard]] bool peek_literal_start(const ParseStream& input) {
    // `true` and `false` arrive as identifiers, not literals, so they are tested by name. A minus
    // counts only with a literal right after it.
    return input.peek_literal() || (input.peek_punct('-') && input.peek_literal(1)) ||
           input.peek_ident("true") || input.peek_ident("false");
}

[[nodiscard]] OptionalBox<Expr> parse_range_bound(ParseStream& input) {
    // Must come first: in `5.. if x` the `if` is an identifier too and would otherwise be read as
    // a path by the last test.
    if (at_range_bound_end(input)) return std::nullopt;
    if (peek_literal_start(input)) return parse_literal_bound(input);
    if (input.peek_ident("const") && input.peek_group(Delimiter::Brace, 1))
        return parse_const_bound(input);
    // `const` without a brace after it also ends up here, since any identifier is passed on to the
    // path parser.
    if (input.peek_op("::") || input.peek_punct('<') || input.peek_any_ident())
        return parse_path_bound(input);
    input.expected("range bound");
}

[[gnu::noinline]] BoxedPat build_range(OptionalBox<Expr> start, const RangeLimits& limits,
                                       OptionalBox<Expr> end) {
    return BoxedPat(Pat{PatRange{{}, std::move(start), limits, std::move(end)}});
}

[[nodiscard]] BoxedPat finish_range(ParseStream& input, OptionalBox<Expr> start) {
    // The cursor must be at the range operator, with the start, if there is one, already read.
    // `1..=9` arrives here with 1 in `start` and reads `..=` and 9.
    const RangeLimits limits = parse_range_limits(input);
    OptionalBox<Expr> end = parse_range_bound(input);
    // Only `..` may go without an upper bound: `5..` is a complete pattern, `5..=` is an error.
    if (!end && limits.kind != RangeLimits::Kind::HalfOpen)
        input.error("expected range upper bound");
    return build_range(std::move(start), limits, std::move(end));
}

[[gnu::noinline]] BoxedPat build_rest(Span2 dots) {
    return BoxedPat(Pat{PatRest{{}, dots}});
}

// `..` alone is a rest pattern; with an end it is a range `..=5`.
[[nodiscard]] BoxedPat parse_rest_or_open_range(ParseStream& input) {
    // What follows the operator decides between the two readings, so it is read once to look past
    // it and then undone. In `[a, .., b]` the `..` meets a comma and is a rest pattern; in `..5` a
    // bound follows, and `finish_range` reads the operator again.
    const std::size_t mark = input.mark();
    const RangeLimits limits = parse_range_limits(input);
    const bool bare_rest = limits.kind == RangeLimits::Kind::HalfOpen && at_range_bound_end(input);
    input.rewind(mark);
    if (bare_rest) return build_rest(input.expect_op2(".."));
    // A lone `..=` also comes this way, so that the missing upper bound is reported in one place.
    return finish_range(input, std::nullopt);
}

[[gnu::noinline]] BoxedPat build_lit(Box<Expr> literal) {
    return BoxedPat(Pat{PatLit{{}, std::move(literal)}});
}

[[nodiscard]] BoxedPat parse_literal_or_range(ParseStream& input) {
    // The literal is built as an expression at once, because it serves unchanged as a literal
    // pattern or as the start of a range.
    Box<Expr> start = parse_literal_bound(input);
    if (peek_range_limits(input)) return finish_range(input, std::move(start));
    return build_lit(std::move(start));
}

[[gnu::noinline]] BoxedPat build_const(ExprConst& block) {
    // Takes the block out of the expression node and keeps it with the `const` span in a pattern
    // node.
    return BoxedPat(Pat{PatConst{{}, block.const_token, std::move(block.block)}});
}

[[nodiscard]] BoxedPat parse_const_or_range(ParseStream& input) {
    ExprConst block = parse_const_block(input);
    // Each of the two builders empties `block`, so exactly one of them may run.
    if (peek_range_limits(input)) return finish_range(input, build_const_bound(block));
    return build_const(block);
}

// Patterns separated by commas up to the end of a group.
[[nodiscard]] Punctuated<Pat> parse_pattern_list(ParseStream& contents) {
    // Commas are kept next to the items, which preserves a trailing one: `a, b` gives two items
    // and one comma, `a, b,` two of each. An empty group gives an empty list.
    // `build_paren_or_tuple` depends on this difference.
    Punctuated<Pat> list;
    while (!contents.at_end()) {
        list.items.push_back(std::move(*parse_pat_multi_boxed(contents)));
        if (contents.at_end()) break;
        list.puncts.push_back(contents.expect_punct(','));
    }
    return list;
}

[[nodiscard]] std::optional<Span> take_keyword_if(ParseStream& input, std::string_view keyword) {
    // Leaves the cursor alone when the keyword is absent; otherwise the span returned doubles as
    // the flag that it was there.
    if (!input.peek_ident(keyword)) return std::nullopt;
    return input.advance().ident()->span;
}

// `ref mut name` without a subpattern: a struct pattern's shorthand field.
[[nodiscard]] PatIdent parse_binding(ParseStream& input) {
    PatIdent binding;
    // `ref` must be tried before `mut`, the order in which Rust writes them. `self` is taken
    // directly, without going through `parse_name`.
    binding.by_ref = take_keyword_if(input, "ref");
    binding.mutability = take_keyword_if(input, "mut");
    binding.ident = input.peek_ident("self") ? *input.advance().ident() : parse_name(input);
    return binding;
}

[[gnu::noinline]] BoxedPat build_ident(PatIdent& binding) {
    return BoxedPat(Pat{std::move(binding)});
}

[[nodiscard]] BoxedPat parse_pat_ident(ParseStream& input) {
    PatIdent binding = parse_binding(input);
    if (input.peek_punct('@')) {
        binding.at_token = input.advance().punct()->span;
        // The subpattern is a single one, so `x @ 1 | 2` reads as `x @ 1` or `2`; covering both
        // takes parentheses, `x @ (1 | 2)`.
        binding.subpat = parse_pat_single_boxed(input);
    }
    return build_ident(binding);
}

[[gnu::noinline]] void push_shorthand_field(Punctuated<FieldPat>& fields,
                                            std::vector<Attribute>& attrs, PatIdent& binding) {
    // The name is copied before `build_ident` moves the binding away, as the field needs it both
    // as its member and inside its pattern. The absent colon is what tells `print_field_pat` that
    // this is a shorthand.
    std::variant<Ident, Literal> member = binding.ident;
    fields.items.push_back(
        FieldPat{std::move(attrs), std::move(member), std::nullopt, build_ident(binding)});
}

void parse_field_pat(ParseStream& contents, std::vector<Attribute> attrs,
                     Punctuated<FieldPat>& fields) {
    // A field is named when one `:` follows the identifier, as in `x: p`. In `ref x` another
    // identifier follows, and `x::y` has a joint second colon. The test on token 1 must stay ahead
    // of the dereference, since it ensures that the token exists and is punctuation.
    const bool named =
        contents.peek_any_ident() && contents.peek_punct(':', 1) &&
        !(contents.peek(1)->punct()->spacing == Spacing::Joint && contents.peek_punct(':', 2));
    // A literal is a member by position, as in `S { 0: a }`. It has no shorthand, so it goes on to
    // the branch that requires a colon.
    if (!contents.peek_literal() && !named) {
        PatIdent binding = parse_binding(contents);
        push_shorthand_field(fields, attrs, binding);
        return;
    }
    std::variant<Ident, Literal> member;
    if (contents.peek_literal()) {
        member = contents.expect_literal();
    } else {
        member = parse_name(contents);
    }
    const Span colon = contents.expect_punct(':');
    fields.items.push_back(
        FieldPat{std::move(attrs), std::move(member), colon, parse_pat_multi_boxed(contents)});
}

[[gnu::noinline]] BoxedPat build_struct(OptionalBox<QSelf>& qself, Path& path, Span brace,
                                        Punctuated<FieldPat>& fields,
                                        std::optional<PatRest>& rest) {
    return BoxedPat(Pat{PatStruct{
        {}, std::move(qself), std::move(path), brace, std::move(fields), std::move(rest)}});
}

[[nodiscard]] BoxedPat parse_struct_pattern(ParseStream& input, OptionalBox<QSelf>& qself,
                                            Path& path) {
    Span brace;
    ParseStream contents = input.enter_group(Delimiter::Brace, brace);
    Punctuated<FieldPat> fields;
    std::optional<PatRest> rest;
    while (!contents.at_end()) {
        // Attributes are read before the choice, because they may stand in front of a field or of
        // the closing `..`.
        std::vector<Attribute> attrs = parse_outer_attributes(contents);
        if (contents.peek_op("..")) {
            rest = PatRest{std::move(attrs), contents.expect_op2("..")};
            // `..` must be the last thing in the braces, so even a comma after it is refused. For
            // `S { a, .. }` the result is one field, one comma and the rest.
            contents.expect_end();
            break;
        }
        parse_field_pat(contents, std::move(attrs), fields);
        if (contents.at_end()) break;
        fields.puncts.push_back(contents.expect_punct(','));
    }
    return build_struct(qself, path, brace, fields, rest);
}

[[nodiscard]] bool path_has_arguments(const Path& path) {
    for (const PathSegment& seg : path.segments.items) {
        // A segment without generic or parenthesized arguments holds `monostate`.
        if (!std::holds_alternative<std::monostate>(seg.arguments)) return true;
    }
    return false;
}

[[gnu::noinline]] BoxedPat parse_macro_pattern(ParseStream& input, Path& path) {
    return BoxedPat(Pat{PatMacro{{}, parse_macro_rest(input, std::move(path))}});
}

[[gnu::noinline]] BoxedPat build_tuple_struct(OptionalBox<QSelf>& qself, Path& path, Span paren,
                                              Punctuated<Pat>& elems) {
    return BoxedPat(
        Pat{PatTupleStruct{{}, std::move(qself), std::move(path), paren, std::move(elems)}});
}

[[gnu::noinline]] BoxedPat build_path(OptionalBox<QSelf>& qself, Path& path) {
    return BoxedPat(Pat{PatPath{{}, std::move(qself), std::move(path)}});
}

[[nodiscard]] BoxedPat parse_path_pattern(ParseStream& input) {
    OptionalBox<QSelf> qself;
    Path path;
    parse_qpath(input, PathStyle::Expr, qself, path);
    // A macro's name is a plain path, so `<T>::m!` and a path with arguments are not read as macro
    // calls. `!=` is an operator and leaves the path as it is.
    if (!qself && input.peek_punct('!') && !input.peek_op("!=") && !path_has_arguments(path)) {
        return parse_macro_pattern(input, path);
    }
    // From here the token after the path decides: braces make a struct pattern, parentheses a
    // tuple struct, a range operator makes the path a lower bound, and anything else leaves a path
    // alone. The branches move `qself` and `path` away, so each must return.
    if (input.peek_group(Delimiter::Brace)) return parse_struct_pattern(input, qself, path);
    if (input.peek_group(Delimiter::Parenthesis)) {
        Span paren;
        ParseStream contents = input.enter_group(Delimiter::Parenthesis, paren);
        Punctuated<Pat> elems = parse_pattern_list(contents);
        return build_tuple_struct(qself, path, paren, elems);
    }
    if (peek_range_limits(input)) return finish_range(input, build_path_bound(qself, path));
    return build_path(qself, path);
}

[[gnu::noinline]] BoxedPat build_reference(Span and_token, std::optional<Span> mutability,
                                           BoxedPat referent) {
    return BoxedPat(Pat{PatReference{{}, and_token, mutability, std::move(referent)}});
}

[[nodiscard]] BoxedPat parse_reference(ParseStream& input) {
    // One `&` at a time: `&&p` is a reference to a reference.
    const Span and_token = input.expect_punct('&');
    // A `mut` here belongs to the reference, not to the binding: `&mut x` is a mutable reference
    // to `x`. As the referent is a single pattern, `&a | b` means `&a` or `b`.
    const std::optional<Span> mutability = take_keyword_if(input, "mut");
    return build_reference(and_token, mutability, parse_pat_single_boxed(input));
}

[[gnu::noinline]] BoxedPat build_paren_or_tuple(Span paren, Punctuated<Pat>& elems) {
    // Parentheses only group when they hold one pattern with no comma after it. `(a)` is a
    // PatParen, while `(a,)`, `()` and `(..)` are tuples. The size is tested first, so that
    // `items[0]` exists when it is read.
    const bool parenthesized = elems.size() == 1 && !elems.trailing_punct() &&
                               !std::holds_alternative<PatRest>(elems.items[0].value);
    if (parenthesized)
        return BoxedPat(Pat{PatParen{{}, paren, BoxedPat(std::move(elems.items[0]))}});
    return BoxedPat(Pat{PatTuple{{}, paren, std::move(elems)}});
}

[[nodiscard]] BoxedPat parse_paren_or_tuple(ParseStream& input) {
    Span paren;
    ParseStream contents = input.enter_group(Delimiter::Parenthesis, paren);
    Punctuated<Pat> elems = parse_pattern_list(contents);
    return build_paren_or_tuple(paren, elems);
}

[[gnu::noinline]] BoxedPat build_slice(Span bracket, Punctuated<Pat>& elems) {
    return BoxedPat(Pat{PatSlice{{}, bracket, std::move(elems)}});
}

[[nodiscard]] BoxedPat parse_slice(ParseStream& input) {
    Span bracket;
    ParseStream contents = input.enter_group(Delimiter::Bracket, bracket);
    // A rest needs no special case: in `[a, .., b]` the `..` is simply the second of three
    // elements.
    Punctuated<Pat> elems = parse_pattern_list(contents);
    return build_slice(bracket, elems);
}

[[gnu::noinline]] BoxedPat build_verbatim(TokenStream tokens) {
    return BoxedPat(Pat{PatVerbatim{std::move(tokens)}});
}

// `box p` is unstable: kept as its tokens.
[[nodiscard]] BoxedPat parse_box(ParseStream& input) {
    // The mark is set before `box` is taken, so the saved tokens include the keyword. The inner
    // pattern is parsed only to report errors and to find where it ends.
    const std::size_t mark = input.mark();
    input.advance();
    (void)parse_pat_single_boxed(input);
    return build_verbatim(input.tokens_since(mark));
}

// A macro's `$p:pat` arrives in an invisible group. It is checked, then kept
// as received so that it prints back with its group.
[[nodiscard]] BoxedPat parse_invisible_group(ParseStream& input) {
    const std::size_t mark = input.mark();
    Span group_span;
    // Entering moves `input` past the entire group, so the tokens since the mark are the group
    // itself with its delimiters. `expect_end` makes sure that it held a single pattern and
    // nothing more.
    ParseStream contents = input.enter_group(Delimiter::None, group_span);
    (void)parse_pat_multi_boxed(contents);
    contents.expect_end();
    return build_verbatim(input.tokens_since(mark));
}

[[gnu::noinline]] BoxedPat build_wild(Span underscore) {
    return BoxedPat(Pat{PatWild{{}, underscore}});
}

[[gnu::noinline]] BoxedPat build_or(std::optional<Span> leading_vert, Punctuated<Pat>& cases) {
    return BoxedPat(Pat{PatOr{{}, leading_vert, std::move(cases)}});
}

void print_pat_list(const Punctuated<Pat>& list, Printer& out) {
    // `print` has several overloads and cannot be passed by name alone; the lambda picks the one
    // for patterns.
    out.punctuated(list, ',', [](const Pat& p, Printer& q) { print(p, q); });
}

void print_field_pat(const FieldPat& field, Printer& out) {
    print(field.attrs, out);
    // In a shorthand field the pattern already contains the name, so writing the member too would
    // print it twice.
    if (!field.colon_token) {
        print(*field.pat, out);
        return;
    }
    if (const auto* name = std::get_if<Ident>(&field.member)) {
        out.ident(*name);
    } else {
        out.literal(std::get<Literal>(field.member));
    }
    out.punct(':', *field.colon_token);
    print(*field.pat, out);
}

void print_pat_ident(const PatIdent& p, Printer& out) {
    // The parts go out in the order `parse_binding` and `parse_pat_ident` read them, so that the
    // result parses again: `ref mut x @ p`.
    if (p.by_ref) out.keyword("ref", *p.by_ref);
    if (p.mutability) out.keyword("mut", *p.mutability);
    out.ident(p.ident);
    if (p.at_token) out.punct('@', *p.at_token);
    if (p.subpat) print(*p.subpat, out);
}

void print_pat_struct(const PatStruct& p, Printer& out) {
    print_qpath(p.qself, p.path, out);
    out.group(Delimiter::Brace, p.brace_token, [&p](Printer& q) {
        // The comma between the last field and `..` comes from the field list, where the parser
        // stored it; nothing is added for it here.
        q.punctuated(p.fields, ',', print_field_pat);
        if (!p.rest) return;
        print(p.rest->attrs, q);
        q.op("..", p.rest->dot2_token);
    });
}

void print_pat_range(const PatRange& p, Printer& out) {
    // Either bound may be absent, as in `..=5` or `5..`; only the limits are always written.
    if (p.start) print(*p.start, out);
    print(p.limits, out);
    if (p.end) print(*p.end, out);
}

}  // namespace pat_detail

Box<Pat> parse_pat_multi_boxed(ParseStream& input) {
    using namespace pat_detail;
    std::optional<Span> leading_vert;
    // A bar in front of the first case is allowed and its span kept, so that it can be printed
    // again.
    if (peek_alternative_bar(input)) leading_vert = input.advance().punct()->span;
    BoxedPat first = parse_pat_single_boxed(input);
    // A pattern without any bar is returned as it is, not wrapped. With a leading bar there is
    // always a PatOr, so `| a` gives one with a single case, while `a | b` gives two cases and one
    // separator.
    if (!leading_vert && !peek_alternative_bar(input)) return first;
    Punctuated<Pat> cases;
    cases.items.push_back(std::move(*first));
    while (peek_alternative_bar(input)) {
        cases.puncts.push_back(input.advance().punct()->span);
        cases.items.push_back(std::move(*parse_pat_single_boxed(input)));
    }
    return build_or(leading_vert, cases);
}

Box<Pat> parse_pat_single_boxed(ParseStream& input) {
    using namespace pat_detail;
    // Nested patterns of every form are read through this function, so one guard here counts each
    // level of the recursion.
    DepthGuard guard(input);
    if (input.peek_group(Delimiter::None)) return parse_invisible_group(input);
    // `_` arrives as an identifier token, so it is looked for by name, ahead of the tests for
    // paths and bindings.
    if (input.peek_ident("_")) return build_wild(input.advance().ident()->span);
    if (input.peek_ident("box")) return parse_box(input);
    // Comes before the path and binding tests, because `true` and `false` are identifiers to the
    // token stream.
    if (peek_literal_start(input)) return parse_literal_or_range(input);
    if (input.peek_ident("const") && input.peek_group(Delimiter::Brace, 1))
        return parse_const_or_range(input);
    // Paths must be tried before bindings: both start with a name, and a binding would take only
    // the `A` of `A::B`.
    if (peek_path_pattern(input)) return parse_path_pattern(input);
    if (input.peek_ident("ref") || input.peek_ident("mut") || input.peek_ident("self") ||
        peek_name(input)) {
        return parse_pat_ident(input);
    }
    if (input.peek_punct('&')) return parse_reference(input);
    if (input.peek_group(Delimiter::Parenthesis)) return parse_paren_or_tuple(input);
    if (input.peek_group(Delimiter::Bracket)) return parse_slice(input);
    // A range with a start was already dealt with by the literal, const or path branch, so an
    // operator found here has nothing before it.
    if (peek_range_limits(input)) return parse_rest_or_open_range(input);
    input.expected("pattern");
}

Pat parse_pat_multi(ParseStream& input) {
    // The node is moved out of its box, for callers that want the pattern by value; the recursive
    // parsers use the boxed form.
    return std::move(*parse_pat_multi_boxed(input));
}

Pat parse_pat_single(ParseStream& input) {
    return std::move(*parse_pat_single_boxed(input));
}

void print(const Pat& pat, Printer& out) {
    using namespace pat_detail;
    visit_node(
        [&out](const auto& p) {
            using T = std::decay_t<decltype(p)>;
            // Attributes stand in front of every form. PatVerbatim is excluded at compile time, as
            // it is built from its tokens alone. The chain below has no final else, so a new node
            // type needs its own branch here; without one only its attributes would be printed.
            if constexpr (!std::is_same_v<T, PatVerbatim>) print(p.attrs, out);
            if constexpr (std::is_same_v<T, PatVerbatim>) {
                out.tokens(p.tokens);
            } else if constexpr (std::is_same_v<T, PatConst>) {
                out.keyword("const", p.const_token);
                print(p.block, out);
            } else if constexpr (std::is_same_v<T, PatIdent>) {
                print_pat_ident(p, out);
            } else if constexpr (std::is_same_v<T, PatLit>) {
                print(*p.expr, out);
            } else if constexpr (std::is_same_v<T, PatMacro>) {
                print(p.mac, out);
            } else if constexpr (std::is_same_v<T, PatOr>) {
                // The leading bar is written separately, because the separators in the list stand
                // only after cases.
                if (p.leading_vert) out.punct('|', *p.leading_vert);
                out.punctuated(p.cases, '|', [](const Pat& c, Printer& q) { print(c, q); });
            } else if constexpr (std::is_same_v<T, PatParen>) {
                out.group(Delimiter::Parenthesis, p.paren_token,
                          [&p](Printer& q) { print(*p.pat, q); });
            } else if constexpr (std::is_same_v<T, PatPath>) {
                print_qpath(p.qself, p.path, out);
            } else if constexpr (std::is_same_v<T, PatRange>) {
                print_pat_range(p, out);
            } else if constexpr (std::is_same_v<T, PatReference>) {
                // Only this reference's own `&` is written; for `&&p` the second one comes from
                // printing the inner pattern.
                out.punct('&', p.and_token);
                if (p.mutability) out.keyword("mut", *p.mutability);
                print(*p.pat, out);
            } else if constexpr (std::is_same_v<T, PatRest>) {
                out.op("..", p.dot2_token);
            } else if constexpr (std::is_same_v<T, PatSlice>) {
                out.group(Delimiter::Bracket, p.bracket_token,
                          [&p](Printer& q) { print_pat_list(p.elems, q); });
            } else if constexpr (std::is_same_v<T, PatStruct>) {
                print_pat_struct(p, out);
            } else if constexpr (std::is_same_v<T, PatTuple>) {
                out.group(Delimiter::Parenthesis, p.paren_token,
                          [&p](Printer& q) { print_pat_list(p.elems, q); });
            } else if constexpr (std::is_same_v<T, PatTupleStruct>) {
                print_qpath(p.qself, p.path, out);
                out.group(Delimiter::Parenthesis, p.paren_token,
                          [&p](Printer& q) { print_pat_list(p.elems, q); });
            } else if constexpr (std::is_same_v<T, PatWild>) {
                out.keyword("_", p.underscore_token);
            }
        },
        pat.value);
}

}  // namespace velk
