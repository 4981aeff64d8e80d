/*
 * Turns attributes in a token stream into Attribute values and writes them back as tokens. Each of
 * the two list parsers loops while a peek recognises its style, and passes every attribute to one
 * shared routine, which takes the `#`, the `!` of an inner one and the bracket group. The group's
 * contents then decide between a bare path, a delimited argument list and a `=` value. Printing
 * emits the same parts in the same order under their stored spans.
 */
#include "syntax/attr.hpp"

// The syntax tree is one recursive family of types: every node must be
// complete where any of them is built or destroyed.
#include "syntax/syntax.hpp"

namespace velk {

namespace attr_detail {

// Looks ahead without consuming. In `#![x]` the token after `#` is `!`, not a bracket group, so an
// inner attribute ends a run of outer ones.
[[nodiscard]] bool peek_outer(const ParseStream& input) {
    return input.peek_punct('#') && input.peek_group(Delimiter::Bracket, 1);
}

[[nodiscard]] bool peek_inner(const ParseStream& input) {
    return input.peek_punct('#') && input.peek_punct('!', 1) &&
           input.peek_group(Delimiter::Bracket, 2);
}

// An attribute's path takes any identifier, keywords included
// (`#[unsafe(no_mangle)]`, `#[r#type]`), and never generic arguments.
[[nodiscard]] Path parse_attribute_path(ParseStream& input) {
    Path path;
    if (input.peek_op("::")) path.leading_colon = input.expect_op2("::");
    for (;;) {
        // After each `::` the loop comes back here for another identifier, so the path holds one
        // separator fewer than segments: `a::b::c` gives three items and two puncts.
        path.segments.items.push_back(PathSegment{input.expect_any_ident(), std::monostate{}});
        if (!input.peek_op("::")) return path;
        path.segments.puncts.push_back(input.expect_op2("::"));
    }
}

[[nodiscard]] bool peek_argument_group(const ParseStream& input) {
    return input.peek_group(Delimiter::Parenthesis) || input.peek_group(Delimiter::Bracket) ||
           input.peek_group(Delimiter::Brace);
}

// Every form reads its stream to the end: a bare path is already there, a list checks for it, and
// a value takes all that is left. That is why the callers make no end check of their own.
void parse_meta(ParseStream& input, Attribute& attr) {
    attr.path = parse_attribute_path(input);
    if (input.at_end()) {
        attr.meta = MetaPath{};
        return;
    }
    if (peek_argument_group(input)) {
        attr.meta = MetaList{*input.advance().group()};
        input.expect_end();
        return;
    }
    if (!input.peek_punct('='))
        input.expected("one of: `::`, `=`, parentheses, square brackets, curly braces");
    MetaNameValue nv;
    nv.eq_token = input.advance().punct()->span;
    if (input.at_end()) input.expected("an expression");
    // The mark is set after the `=` and after the check for emptiness, so the saved value has at
    // least one token and leaves out the `=`.
    const std::size_t start = input.mark();
    while (!input.at_end()) input.advance();
    nv.value = input.tokens_since(start);
    attr.meta = std::move(nv);
}

// A macro's `#[$m]` hands the attribute over wrapped in an invisible group.
void parse_bracket_contents(ParseStream& contents, Attribute& attr) {
    const TokenTree* only = contents.peek();
    // Unwraps only when the invisible group is the sole token; with anything after it, the
    // contents go to parse_meta as they stand.
    if (only != nullptr && contents.peek(1) == nullptr && contents.peek_group(Delimiter::None)) {
        // This span is not kept, so the attribute prints without the invisible group.
        Span group_span;
        ParseStream inner = contents.enter_group(Delimiter::None, group_span);
        parse_meta(inner, attr);
        return;
    }
    parse_meta(contents, attr);
}

[[nodiscard]] Attribute parse_attribute(ParseStream& input, Attribute::Style style) {
    Attribute attr;
    attr.style = style;
    attr.pound_token = input.expect_punct('#');
    if (style == Attribute::Style::Inner) attr.bang_token = input.expect_punct('!');
    ParseStream contents = input.enter_group(Delimiter::Bracket, attr.bracket_token);
    parse_bracket_contents(contents, attr);
    return attr;
}

// A bare MetaPath matches neither branch, since the path is then all there is to write.
void print_meta(const Attribute& attr, Printer& out) {
    print(attr.path, out);
    if (const auto* list = std::get_if<MetaList>(&attr.meta)) {
        out.tree(list->group);
    } else if (const auto* nv = std::get_if<MetaNameValue>(&attr.meta)) {
        out.punct('=', nv->eq_token);
        out.tokens(nv->value);
    }
}

}  // namespace attr_detail

std::vector<Attribute> parse_outer_attributes(ParseStream& input) {
    std::vector<Attribute> attrs;
    while (attr_detail::peek_outer(input)) {
        attrs.push_back(attr_detail::parse_attribute(input, Attribute::Style::Outer));
    }
    return attrs;
}

std::vector<Attribute> parse_inner_attributes(ParseStream& input) {
    std::vector<Attribute> attrs;
    while (attr_detail::peek_inner(input)) {
        attrs.push_back(attr_detail::parse_attribute(input, Attribute::Style::Inner));
    }
    return attrs;
}

void print(const Attribute& attr, Printer& out) {
    out.punct('#', attr.pound_token);
    if (attr.style == Attribute::Style::Inner) out.punct('!', attr.bang_token);
    out.group(Delimiter::Bracket, attr.bracket_token,
              [&attr](Printer& p) { attr_detail::print_meta(attr, p); });
}

void print(const std::vector<Attribute>& attrs, Printer& out) {
    for (const Attribute& attr : attrs) print(attr, out);
}

}  // namespace velk
