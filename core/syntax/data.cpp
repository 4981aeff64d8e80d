/*
 * Parses and prints the parts of a data type's body: visibilities, named and tuple fields, and
 * enum variants. A variant reads its attributes, visibility and name, then picks a field list by
 * the delimiter that follows; both kinds of list share one comma loop and differ only in the
 * function that reads a field. Visibility comes before the type in every field, so its parser must
 * decide how much of the input belongs to it and leave the rest for the type. The printers write
 * the parts back in the order they were read.
 */
#include "syntax/data.hpp"

// The syntax tree is one recursive family of types: every node must be
// complete where any of them is built or destroyed.
#include "syntax/syntax.hpp"

namespace velk {

namespace data_detail {

// `pub(...)` restricts only when the group holds `crate`, `self` or `super`
// alone or begins with `in`; otherwise, as in `struct S(pub (A, B));`, the group
// is the field's type.
[[nodiscard]] bool is_restriction(const Group& group) {
    // Counting the trees tells a restriction from a type that starts with the same word: `(crate)`
    // is one tree and restricts, while `(crate::A)` is four, as `::` is two puncts, and so is a
    // type.
    const std::vector<TokenTree>& trees = group.stream.trees;
    if (trees.empty() || trees[0].ident() == nullptr) return false;
    const std::string& first = trees[0].ident()->text;
    if (first == "in") return true;
    return trees.size() == 1 && (first == "crate" || first == "self" || first == "super");
}

// Call only once is_restriction has accepted the group: the first token is then known to be an
// identifier, which the dereference below relies on.
[[nodiscard]] VisRestricted parse_restriction(ParseStream& input, Span pub_token) {
    VisRestricted vis;
    vis.pub_token = pub_token;
    ParseStream inner = input.enter_group(Delimiter::Parenthesis, vis.paren_token);
    if (inner.peek_ident("in")) {
        vis.in_token = inner.advance().ident()->span;
        vis.path = parse_path(inner, PathStyle::Mod);
    } else {
        // A lone `crate`, `self` or `super` becomes a path of one segment with in_token left
        // unset, which is how the printer knows to write no `in`.
        vis.path.segments.push(PathSegment{*inner.advance().ident(), std::monostate{}});
    }
    inner.expect_end();
    return vis;
}

// A macro's `$vis:vis` arrives as an invisible group, empty for no visibility.
[[nodiscard]] bool peek_invisible_visibility(const ParseStream& input) {
    // An invisible group can also wrap something else, such as a tuple field's type. Only an empty
    // one or one starting with `pub` is taken as a visibility; any other stays in the input.
    if (!input.peek_group(Delimiter::None)) return false;
    const TokenStream& inner = input.peek()->group()->stream;
    return inner.empty() ||
           (inner.trees[0].ident() != nullptr && inner.trees[0].ident()->text == "pub");
}

[[nodiscard]] Field parse_named_field(ParseStream& input) {
    Field field;
    field.attrs = parse_outer_attributes(input);
    field.vis = parse_visibility(input);
    field.ident = parse_name(input);
    field.colon_token = input.expect_punct(':');
    field.ty = parse_type(input);
    return field;
}

[[nodiscard]] Field parse_unnamed_field(ParseStream& input) {
    Field field;
    field.attrs = parse_outer_attributes(input);
    field.vis = parse_visibility(input);
    field.ty = parse_type(input);
    return field;
}

// Accepts an empty list and a trailing comma. `a, b` leaves two items and one punct, `a, b,` two
// of each, so the puncts record whether a trailing comma was written.
template <class ParseField>
void parse_field_list(ParseStream& input, Punctuated<Field>& fields, ParseField parse_field) {
    while (!input.at_end()) {
        fields.push(parse_field(input));
        if (input.at_end()) break;
        fields.puncts.push_back(input.expect_punct(','));
    }
}

}  // namespace data_detail

// The pointer refers into this object's own value, so it lasts no longer than that value does. It
// is null when there is neither a brace nor a parenthesis list, unlike an empty list, which gives
// a pointer to an empty vector.
std::vector<Field> const* Fields::list() const {
    if (const auto* named = std::get_if<FieldsNamed>(&value)) return &named->named.items;
    if (const auto* unnamed = std::get_if<FieldsUnnamed>(&value)) return &unnamed->unnamed.items;
    return nullptr;
}

// Zero covers both no list and an empty one; use list() to tell them apart.
std::size_t Fields::size() const {
    const std::vector<Field>* fields = list();
    return fields != nullptr ? fields->size() : 0;
}

// Without a visibility this consumes nothing and returns the default value, so callers can call it
// unconditionally.
Visibility parse_visibility(ParseStream& input) {
    if (data_detail::peek_invisible_visibility(input)) {
        Span span;
        ParseStream inner = input.enter_group(Delimiter::None, span);
        // The recursion handles an empty group as well: no `pub` is found there, and the default
        // visibility comes back. The end check then refuses leftovers after the visibility inside
        // the group.
        Visibility vis = parse_visibility(inner);
        inner.expect_end();
        return vis;
    }
    if (!input.peek_ident("pub")) return Visibility{};
    const Span pub_token = input.advance().ident()->span;
    // A group that is no restriction is left unread. In `struct S(pub (A, B));` the field gets a
    // plain `pub`, and parse_type then reads the tuple.
    if (input.peek_group(Delimiter::Parenthesis) &&
        data_detail::is_restriction(*input.peek()->group())) {
        return Visibility{data_detail::parse_restriction(input, pub_token)};
    }
    return Visibility{VisPublic{pub_token}};
}

FieldsNamed parse_fields_named(ParseStream& input) {
    DepthGuard guard(input);
    FieldsNamed fields;
    ParseStream inner = input.enter_group(Delimiter::Brace, fields.brace_token);
    data_detail::parse_field_list(inner, fields.named, data_detail::parse_named_field);
    return fields;
}

FieldsUnnamed parse_fields_unnamed(ParseStream& input) {
    DepthGuard guard(input);
    FieldsUnnamed fields;
    ParseStream inner = input.enter_group(Delimiter::Parenthesis, fields.paren_token);
    data_detail::parse_field_list(inner, fields.unnamed, data_detail::parse_unnamed_field);
    return fields;
}

Variant parse_variant(ParseStream& input) {
    Variant variant;
    variant.attrs = parse_outer_attributes(input);
    variant.vis = parse_visibility(input);
    variant.ident = parse_name(input);
    // With neither delimiter next, fields keeps its default value and the variant has no field
    // list.
    if (input.peek_group(Delimiter::Brace)) {
        variant.fields.value = parse_fields_named(input);
    } else if (input.peek_group(Delimiter::Parenthesis)) {
        variant.fields.value = parse_fields_unnamed(input);
    }
    // The first character of `=>` is also a `=`, so the second test keeps a match arm's arrow from
    // being read as the start of a discriminant.
    if (input.peek_punct('=') && !input.peek_op("=>")) {
        variant.eq_token = input.advance().punct()->span;
        variant.discriminant = Box<Expr>(parse_expr(input));
    }
    return variant;
}

// When the value is neither form, nothing is written, which matches the empty input it was parsed
// from.
void print(const Visibility& vis, Printer& out) {
    if (const auto* pub = std::get_if<VisPublic>(&vis.value)) {
        out.keyword("pub", pub->pub_token);
    } else if (const auto* restricted = get_node_if<VisRestricted>(&vis.value)) {
        out.keyword("pub", restricted->pub_token);
        out.group(Delimiter::Parenthesis, restricted->paren_token, [restricted](Printer& p) {
            if (restricted->in_token) p.keyword("in", *restricted->in_token);
            print(restricted->path, p);
        });
    }
}

void print(const Field& field, Printer& out) {
    print(field.attrs, out);
    print(field.vis, out);
    // Only parse_named_field sets the name, so its presence decides whether the name and colon are
    // written; a tuple field goes straight to its type.
    if (field.ident) {
        out.ident(*field.ident);
        out.punct(':', field.colon_token);
    }
    print(field.ty, out);
}

void print(const FieldsNamed& fields, Printer& out) {
    out.group(Delimiter::Brace, fields.brace_token, [&fields](Printer& p) {
        p.punctuated(fields.named, ',', [](const Field& f, Printer& q) { print(f, q); });
    });
}

void print(const FieldsUnnamed& fields, Printer& out) {
    out.group(Delimiter::Parenthesis, fields.paren_token, [&fields](Printer& p) {
        p.punctuated(fields.unnamed, ',', [](const Field& f, Printer& q) { print(f, q); });
    });
}

void print(const Fields& fields, Printer& out) {
    if (const auto* named = std::get_if<FieldsNamed>(&fields.value)) {
        print(*named, out);
    } else if (const auto* unnamed = std::get_if<FieldsUnnamed>(&fields.value)) {
        print(*unnamed, out);
    }
}

void print(const Variant& variant, Printer& out) {
    print(variant.attrs, out);
    print(variant.vis, out);
    out.ident(variant.ident);
    print(variant.fields, out);
    if (variant.discriminant) {
        // A discriminant may be present without a recorded `=` span; the `=` is still written,
        // with the call-site span.
        out.punct('=', variant.eq_token.value_or(Span::call_site()));
        print(*variant.discriminant, out);
    }
}

}  // namespace velk
