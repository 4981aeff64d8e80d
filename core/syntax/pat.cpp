#include "syntax/pat.hpp"

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "syntax/expr_internal.hpp"
// Every node of the recursive tree must be complete where nodes are built.
#include "syntax/syntax.hpp"

namespace velk {

namespace pat_detail {

[[nodiscard]] bool peek_alternative_bar(const ParseStream& input) {
    return input.peek_punct('|') && !input.peek_op("||") && !input.peek_op("|=");
}

[[nodiscard]] Box<Expr> boxed_expr(Expr e) { return Box<Expr>(std::move(e)); }

[[nodiscard]] bool is_path_keyword(std::string_view text) {
    return text == "self" || text == "Self" || text == "super" || text == "crate";
}

// An identifier that starts a path rather than binding a name: `A::B`,
// `m!()`, `S { .. }`, `S(..)`, `A..=B`, and `Self`, `super`, `crate`.
[[nodiscard]] bool peek_path_pattern(const ParseStream& input) {
    if (input.peek_op("::") || input.peek_punct('<')) return true;
    const TokenTree* t = input.peek();
    if (t == nullptr || t->ident() == nullptr) return false;
    const std::string_view text = t->ident()->text;
    if (text == "Self" || text == "super" || text == "crate") return true;
    if (!is_name(text) && text != "self") return false;
    const TokenTree* next = input.peek(1);
    if (next == nullptr) return false;
    if (const Punct* p = next->punct()) {
        if (p->ch == ':') return p->spacing == Spacing::Joint && input.peek_punct(':', 2);
        if (p->ch == '!') return !(p->spacing == Spacing::Joint && input.peek_punct('=', 2));
        if (p->ch == '.') return p->spacing == Spacing::Joint && input.peek_punct('.', 2);
        return false;
    }
    const Group* g = next->group();
    return text != "self" && g != nullptr &&
           (g->delimiter == Delimiter::Brace || g->delimiter == Delimiter::Parenthesis);
}

// `1`, `-1`, `'a'`, `b"x"`, `true`
[[nodiscard]] Expr parse_literal_bound(ParseStream& input) {
    if (input.peek_punct('-')) {
        const Span minus = input.advance().punct()->span;
        return Expr{ExprUnary{{}, UnOp{'-', minus}, boxed_expr(Expr{ExprLit{{}, parse_lit(input)}})}};
    }
    return Expr{ExprLit{{}, parse_lit(input)}};
}

[[nodiscard]] Expr parse_path_bound(ParseStream& input) {
    ExprPath path;
    parse_qpath(input, PathStyle::Expr, path.qself, path.path);
    return Expr{std::move(path)};
}

// Where a range's upper end may be left out (`5..`).
[[nodiscard]] bool at_range_bound_end(const ParseStream& input) {
    if (input.at_end() || input.peek_punct('|') || input.peek_punct('=') || input.peek_punct(',') ||
        input.peek_punct(';') || input.peek_ident("if")) {
        return true;
    }
    return input.peek_punct(':') && !input.peek_op("::");
}

[[nodiscard]] std::optional<Expr> parse_range_bound(ParseStream& input) {
    if (at_range_bound_end(input)) return std::nullopt;
    if (input.peek_literal() || input.peek_punct('-') || input.peek_ident("true") || input.peek_ident("false")) {
        return parse_literal_bound(input);
    }
    if (input.peek_ident("const") && input.peek_group(Delimiter::Brace, 1)) return Expr{parse_const_block(input)};
    if (input.peek_op("::") || input.peek_punct('<') || input.peek_any_ident()) return parse_path_bound(input);
    input.expected("range bound");
}

[[nodiscard]] Pat finish_range(ParseStream& input, std::optional<Expr> start) {
    PatRange range;
    if (start) range.start = boxed_expr(std::move(*start));
    range.limits = parse_range_limits(input);
    std::optional<Expr> end = parse_range_bound(input);
    if (end) {
        range.end = boxed_expr(std::move(*end));
    } else if (range.limits.kind != RangeLimits::Kind::HalfOpen) {
        input.error("expected range upper bound");
    }
    return Pat{std::move(range)};
}

// `..` alone is a rest pattern; with an end it is a range `..=5`.
[[nodiscard]] Pat parse_rest_or_open_range(ParseStream& input) {
    const std::size_t mark = input.mark();
    const RangeLimits limits = parse_range_limits(input);
    const bool bare_rest = limits.kind == RangeLimits::Kind::HalfOpen && at_range_bound_end(input);
    input.rewind(mark);
    if (bare_rest) return Pat{PatRest{{}, input.expect_op2("..")}};
    return finish_range(input, std::nullopt);
}

[[nodiscard]] Pat parse_literal_or_range(ParseStream& input) {
    Expr start = parse_literal_bound(input);
    if (peek_range_limits(input)) return finish_range(input, std::move(start));
    return Pat{PatLit{{}, boxed_expr(std::move(start))}};
}

[[nodiscard]] Pat parse_const_or_range(ParseStream& input) {
    ExprConst block = parse_const_block(input);
    if (peek_range_limits(input)) return finish_range(input, Expr{std::move(block)});
    return Pat{PatConst{{}, block.const_token, std::move(block.block)}};
}

// Patterns separated by commas up to the end of a group.
[[nodiscard]] Punctuated<Pat> parse_pattern_list(ParseStream& contents) {
    Punctuated<Pat> list;
    while (!contents.at_end()) {
        list.items.push_back(parse_pat_multi(contents));
        if (contents.at_end()) break;
        list.puncts.push_back(contents.expect_punct(','));
    }
    return list;
}

[[nodiscard]] std::optional<Span> take_keyword_if(ParseStream& input, std::string_view keyword) {
    if (!input.peek_ident(keyword)) return std::nullopt;
    return input.advance().ident()->span;
}

// `ref mut name` without a subpattern: a struct pattern's shorthand field.
[[nodiscard]] PatIdent parse_binding(ParseStream& input) {
    PatIdent binding;
    binding.by_ref = take_keyword_if(input, "ref");
    binding.mutability = take_keyword_if(input, "mut");
    binding.ident = input.peek_ident("self") ? *input.advance().ident() : parse_name(input);
    return binding;
}

[[nodiscard]] Pat parse_pat_ident(ParseStream& input) {
    PatIdent binding = parse_binding(input);
    if (input.peek_punct('@')) {
        binding.at_token = input.advance().punct()->span;
        binding.subpat = Box<Pat>(parse_pat_single(input));
    }
    return Pat{std::move(binding)};
}

[[nodiscard]] FieldPat parse_field_pat(ParseStream& contents, std::vector<Attribute> attrs) {
    FieldPat field{std::move(attrs), Ident{}, std::nullopt, Box<Pat>(Pat{})};
    const bool named = contents.peek_any_ident() && contents.peek_punct(':', 1) &&
                       !(contents.peek(1)->punct()->spacing == Spacing::Joint && contents.peek_punct(':', 2));
    if (contents.peek_literal() || named) {
        if (contents.peek_literal()) {
            field.member = contents.expect_literal();
        } else {
            field.member = parse_name(contents);
        }
        field.colon_token = contents.expect_punct(':');
        field.pat = Box<Pat>(parse_pat_multi(contents));
        return field;
    }
    PatIdent binding = parse_binding(contents);
    field.member = binding.ident;
    field.pat = Box<Pat>(Pat{std::move(binding)});
    return field;
}

[[nodiscard]] Pat parse_struct_pattern(ParseStream& input, std::optional<QSelf> qself, Path path) {
    PatStruct s;
    s.qself = std::move(qself);
    s.path = std::move(path);
    ParseStream contents = input.enter_group(Delimiter::Brace, s.brace_token);
    while (!contents.at_end()) {
        std::vector<Attribute> attrs = parse_outer_attributes(contents);
        if (contents.peek_op("..")) {
            s.rest = PatRest{std::move(attrs), contents.expect_op2("..")};
            contents.expect_end();
            break;
        }
        s.fields.items.push_back(parse_field_pat(contents, std::move(attrs)));
        if (contents.at_end()) break;
        s.fields.puncts.push_back(contents.expect_punct(','));
    }
    return Pat{std::move(s)};
}

[[nodiscard]] bool path_has_arguments(const Path& path) {
    for (const PathSegment& seg : path.segments.items) {
        if (!std::holds_alternative<std::monostate>(seg.arguments)) return true;
    }
    return false;
}

[[nodiscard]] Pat parse_path_pattern(ParseStream& input) {
    std::optional<QSelf> qself;
    Path path;
    parse_qpath(input, PathStyle::Expr, qself, path);
    if (!qself && input.peek_punct('!') && !input.peek_op("!=") && !path_has_arguments(path)) {
        return Pat{PatMacro{{}, parse_macro_rest(input, std::move(path))}};
    }
    if (input.peek_group(Delimiter::Brace)) return parse_struct_pattern(input, std::move(qself), std::move(path));
    if (input.peek_group(Delimiter::Parenthesis)) {
        PatTupleStruct t;
        t.qself = std::move(qself);
        t.path = std::move(path);
        ParseStream contents = input.enter_group(Delimiter::Parenthesis, t.paren_token);
        t.elems = parse_pattern_list(contents);
        return Pat{std::move(t)};
    }
    if (peek_range_limits(input)) {
        return finish_range(input, Expr{ExprPath{{}, std::move(qself), std::move(path)}});
    }
    return Pat{PatPath{{}, std::move(qself), std::move(path)}};
}

[[nodiscard]] Pat parse_reference(ParseStream& input) {
    // One `&` at a time: `&&p` is a reference to a reference.
    PatReference ref{{}, input.expect_punct('&'), std::nullopt, Box<Pat>(Pat{})};
    ref.mutability = take_keyword_if(input, "mut");
    ref.pat = Box<Pat>(parse_pat_single(input));
    return Pat{std::move(ref)};
}

[[nodiscard]] Pat parse_paren_or_tuple(ParseStream& input) {
    Span paren;
    ParseStream contents = input.enter_group(Delimiter::Parenthesis, paren);
    Punctuated<Pat> elems = parse_pattern_list(contents);
    const bool parenthesized = elems.size() == 1 && !elems.trailing_punct() &&
                               !std::holds_alternative<PatRest>(elems.items[0].value);
    if (parenthesized) return Pat{PatParen{{}, paren, Box<Pat>(std::move(elems.items[0]))}};
    return Pat{PatTuple{{}, paren, std::move(elems)}};
}

[[nodiscard]] Pat parse_slice(ParseStream& input) {
    PatSlice slice;
    ParseStream contents = input.enter_group(Delimiter::Bracket, slice.bracket_token);
    slice.elems = parse_pattern_list(contents);
    return Pat{std::move(slice)};
}

// `box p` is unstable: kept as its tokens.
[[nodiscard]] Pat parse_box(ParseStream& input) {
    const std::size_t mark = input.mark();
    input.advance();
    (void)parse_pat_single(input);
    return Pat{PatVerbatim{input.tokens_since(mark)}};
}

// A macro's `$p:pat` arrives in an invisible group. It is checked, then kept
// as received so that it prints back with its group.
[[nodiscard]] Pat parse_invisible_group(ParseStream& input) {
    const std::size_t mark = input.mark();
    Span group_span;
    ParseStream contents = input.enter_group(Delimiter::None, group_span);
    (void)parse_pat_multi(contents);
    contents.expect_end();
    return Pat{PatVerbatim{input.tokens_since(mark)}};
}

[[nodiscard]] bool peek_literal_start(const ParseStream& input) {
    return input.peek_literal() || (input.peek_punct('-') && input.peek_literal(1)) || input.peek_ident("true") ||
           input.peek_ident("false");
}

void print_pat_list(const Punctuated<Pat>& list, Printer& out) {
    out.punctuated(list, ',', [](const Pat& p, Printer& q) { print(p, q); });
}

void print_field_pat(const FieldPat& field, Printer& out) {
    print(field.attrs, out);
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
    if (p.by_ref) out.keyword("ref", *p.by_ref);
    if (p.mutability) out.keyword("mut", *p.mutability);
    out.ident(p.ident);
    if (p.at_token) out.punct('@', *p.at_token);
    if (p.subpat) print(**p.subpat, out);
}

void print_pat_struct(const PatStruct& p, Printer& out) {
    print_qpath(p.qself, p.path, out);
    out.group(Delimiter::Brace, p.brace_token, [&p](Printer& q) {
        q.punctuated(p.fields, ',', print_field_pat);
        if (!p.rest) return;
        print(p.rest->attrs, q);
        q.op("..", p.rest->dot2_token);
    });
}

void print_pat_range(const PatRange& p, Printer& out) {
    if (p.start) print(**p.start, out);
    print(p.limits, out);
    if (p.end) print(**p.end, out);
}

}  // namespace pat_detail

Pat parse_pat_multi(ParseStream& input) {
    std::optional<Span> leading_vert;
    if (pat_detail::peek_alternative_bar(input)) leading_vert = input.advance().punct()->span;
    Pat first = parse_pat_single(input);
    if (!leading_vert && !pat_detail::peek_alternative_bar(input)) return first;
    PatOr alternatives;
    alternatives.leading_vert = leading_vert;
    alternatives.cases.items.push_back(std::move(first));
    while (pat_detail::peek_alternative_bar(input)) {
        alternatives.cases.puncts.push_back(input.advance().punct()->span);
        alternatives.cases.items.push_back(parse_pat_single(input));
    }
    return Pat{std::move(alternatives)};
}

Pat parse_pat_single(ParseStream& input) {
    using namespace pat_detail;
    DepthGuard guard(input);
    if (input.peek_group(Delimiter::None)) return parse_invisible_group(input);
    if (input.peek_ident("_")) return Pat{PatWild{{}, input.advance().ident()->span}};
    if (input.peek_ident("box")) return parse_box(input);
    if (peek_literal_start(input)) return parse_literal_or_range(input);
    if (input.peek_ident("const") && input.peek_group(Delimiter::Brace, 1)) return parse_const_or_range(input);
    if (peek_path_pattern(input)) return parse_path_pattern(input);
    if (input.peek_ident("ref") || input.peek_ident("mut") || input.peek_ident("self") ||
        peek_name(input)) {
        return parse_pat_ident(input);
    }
    if (input.peek_punct('&')) return parse_reference(input);
    if (input.peek_group(Delimiter::Parenthesis)) return parse_paren_or_tuple(input);
    if (input.peek_group(Delimiter::Bracket)) return parse_slice(input);
    if (peek_range_limits(input)) return parse_rest_or_open_range(input);
    input.expected("pattern");
}

void print(const Pat& pat, Printer& out) {
    using namespace pat_detail;
    std::visit(
        [&out](const auto& p) {
            using T = std::decay_t<decltype(p)>;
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
                if (p.leading_vert) out.punct('|', *p.leading_vert);
                out.punctuated(p.cases, '|', [](const Pat& c, Printer& q) { print(c, q); });
            } else if constexpr (std::is_same_v<T, PatParen>) {
                out.group(Delimiter::Parenthesis, p.paren_token, [&p](Printer& q) { print(*p.pat, q); });
            } else if constexpr (std::is_same_v<T, PatPath>) {
                print_qpath(p.qself, p.path, out);
            } else if constexpr (std::is_same_v<T, PatRange>) {
                print_pat_range(p, out);
            } else if constexpr (std::is_same_v<T, PatReference>) {
                out.punct('&', p.and_token);
                if (p.mutability) out.keyword("mut", *p.mutability);
                print(*p.pat, out);
            } else if constexpr (std::is_same_v<T, PatRest>) {
                out.op("..", p.dot2_token);
            } else if constexpr (std::is_same_v<T, PatSlice>) {
                out.group(Delimiter::Bracket, p.bracket_token, [&p](Printer& q) { print_pat_list(p.elems, q); });
            } else if constexpr (std::is_same_v<T, PatStruct>) {
                print_pat_struct(p, out);
            } else if constexpr (std::is_same_v<T, PatTuple>) {
                out.group(Delimiter::Parenthesis, p.paren_token, [&p](Printer& q) { print_pat_list(p.elems, q); });
            } else if constexpr (std::is_same_v<T, PatTupleStruct>) {
                print_qpath(p.qself, p.path, out);
                out.group(Delimiter::Parenthesis, p.paren_token, [&p](Printer& q) { print_pat_list(p.elems, q); });
            } else if constexpr (std::is_same_v<T, PatWild>) {
                out.keyword("_", p.underscore_token);
            }
        },
        pat.value);
}

}  // namespace velk
