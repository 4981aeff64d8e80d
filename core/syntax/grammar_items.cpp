// Attributes, visibility, generics, where clauses and the declaration.
#include "syntax/grammar.hpp"

namespace velk::syntax::grammar {

namespace items_detail {

// The modules `pub(...)` may name without `in`.
inline constexpr KeywordSet kVisibilityScopes{Kw::Crate, Kw::SelfValue, Kw::Super};

// A declared name, as a node of its own, so that views find it directly.
void parse_declared_name(Parser& input) {
    const Tree::Marker start = input.start();
    parse_name(input);
    input.finish(start, NodeKind::Name);
}

// An attribute's path takes any identifier, keywords included
// (`#[unsafe(no_mangle)]`, `#[r#type]`), and never generic arguments.
void parse_attribute_path(Parser& input) {
    const Tree::Marker start = input.start();
    // A leading `::` lies within the Path node but in no segment, so `::a::b` yields two
    // PathSegment children.
    if (input.peek_op("::")) input.expect_op("::");
    for (;;) {
        const Tree::Marker segment = input.start();
        input.expect_any_ident();
        input.finish(segment, NodeKind::PathSegment);
        if (!input.peek_op("::")) break;
        input.expect_op("::");
    }
    input.finish(start, NodeKind::Path);
}

// Reads one of three shapes: a path alone (`test`), a path and one delimited group
// (`derive(Debug)`), or a path, `=` and a value (`doc = "x"`). Each way out leaves `input` at its
// end or reports an error, which is why parse_attribute makes no end check of its own.
void parse_meta(Parser& input) {
    const Tree::Marker start = input.start();
    parse_attribute_path(input);
    if (input.at_end()) {
        input.finish(start, NodeKind::AttributeMeta);
        return;
    }
    if (input.peek_delimited()) {
        input.advance_verbatim();
        input.expect_end();
        input.finish(start, NodeKind::AttributeMeta);
        return;
    }
    if (!input.peek_punct('=')) {
        input.expected("one of: `::`, `=`, parentheses, square brackets, curly braces");
    }
    input.advance();
    // `#[doc =]` is refused here. Any other value is not parsed as an expression: its token trees
    // are taken as they stand up to the closing bracket.
    if (input.at_end()) input.expected("an expression");
    while (!input.at_end()) input.advance_verbatim();
    input.finish(start, NodeKind::AttributeMeta);
}

void parse_attribute(Parser& input, bool inner_style) {
    const Tree::Marker start = input.start();
    input.expect_punct('#');
    if (inner_style) input.expect_punct('!');
    Parser contents = input.enter_group(Delimiter::Bracket);
    // A macro's `#[$m]` hands the attribute over wrapped in an invisible group.
    if (contents.peek(1) == kNoToken && contents.peek_group(Delimiter::None)) {
        // The flag belongs on the group's opening token, so it is set before enter_group moves
        // `contents` past that token.
        contents.add_flag(contents.pos(), kDropped);
        Parser inner = contents.enter_group(Delimiter::None);
        parse_meta(inner);
    } else {
        parse_meta(contents);
    }
    input.finish(start, NodeKind::Attribute);
}

void parse_generic_param(Parser& input) {
    const Tree::Marker start = input.start();
    parse_outer_attributes(input);
    if (input.peek_lifetime()) {
        parse_lifetime(input);
        // A `:` that begins `::` does not open the bounds.
        if (input.peek_lone_punct(':', ":")) {
            input.advance();
            parse_lifetime_bounds(input);
        }
        input.finish(start, NodeKind::LifetimeParam);
        return;
    }
    const bool is_const = input.at(Kw::Const);
    if (is_const) {
        input.take_keyword();
        parse_declared_name(input);
        input.expect_punct(':');
        parse_type(input);
    } else if (peek_name(input)) {
        parse_declared_name(input);
        if (input.peek_lone_punct(':', ":")) {
            const TokenIndex colon = input.advance();
            // parse_bounds may read nothing, and an unmoved position is what shows it: `T: Copy`
            // moves on and keeps its colon, `T: ,` does not.
            const TokenIndex bounds = input.pos();
            parse_bounds(input);
            // `T:` prints as `T`.
            if (input.pos() == bounds) input.add_flag(colon, kDropped);
        }
    } else {
        input.expected("one of: lifetime, identifier, `const`");
    }
    // Lifetimes have returned by now, so a default can follow a type or const parameter alone. The
    // Default node covers the `=` and the value: `T = Vec<u8>` is read as a type, `const N: usize
    // = 3` as a const argument.
    if (input.peek_punct('=')) {
        const Tree::Marker default_start = input.start();
        input.advance();
        if (is_const) {
            parse_const_argument(input);
        } else {
            parse_type(input);
        }
        input.finish(default_start, NodeKind::Default);
    }
    input.finish(start, is_const ? NodeKind::ConstParam : NodeKind::TypeParam);
}

// With `named` false the field is a tuple field, `pub T`, and gets no Name child.
void parse_field(Parser& input, bool named) {
    const Tree::Marker start = input.start();
    parse_outer_attributes(input);
    parse_visibility(input);
    if (named) {
        parse_declared_name(input);
        input.expect_punct(':');
    }
    parse_type(input);
    input.finish(start, NodeKind::Field);
}

// `named` picks the delimiter as well as the form of each field. The list may be empty and may end
// in a comma: after `a: A,` the loop condition sees the end, while `a: A b: B` fails on the
// missing comma.
void parse_fields(Parser& input, bool named) {
    const Nesting level(input);
    const Tree::Marker start = input.start();
    Parser inner = input.enter_group(named ? Delimiter::Brace : Delimiter::Parenthesis);
    while (!inner.at_end()) {
        parse_field(inner, named);
        if (inner.at_end()) break;
        inner.expect_punct(',');
    }
    input.finish(start, named ? NodeKind::NamedFields : NodeKind::UnnamedFields);
}

void parse_variant(Parser& input) {
    const Tree::Marker start = input.start();
    parse_outer_attributes(input);
    parse_visibility(input);
    parse_declared_name(input);
    // A unit variant matches neither group and gets no fields node.
    if (input.peek_group(Delimiter::Brace)) {
        parse_fields(input, true);
    } else if (input.peek_group(Delimiter::Parenthesis)) {
        parse_fields(input, false);
    }
    // A `=` that begins `=>` is not taken. The discriminant is tested after the fields, so both `A
    // = 1` and `A(u8) = 1` are read.
    if (input.peek_lone_punct('=', ">")) {
        const Tree::Marker discriminant = input.start();
        input.advance();
        parse_expr(input);
        input.finish(discriminant, NodeKind::Discriminant);
    }
    input.finish(start, NodeKind::Variant);
}

[[nodiscard]] bool parse_optional_where_clause(Parser& input) {
    if (!input.at(Kw::Where)) return false;
    parse_where_clause(input);
    return true;
}

// The place of the where clause depends on the body: before the braces in `struct S<T> where T:
// Copy { a: T }`, but between the fields and the `;` in `struct S<T>(T) where T: Copy;`.
void parse_struct_body(Parser& input) {
    const bool where_first = parse_optional_where_clause(input);
    // Once a where clause has been read, the tuple form is closed, so parentheses after it reach
    // the error below.
    if (!where_first && input.peek_group(Delimiter::Parenthesis)) {
        parse_fields(input, false);
        (void)parse_optional_where_clause(input);
        input.expect_punct(';');
    } else if (input.peek_group(Delimiter::Brace)) {
        parse_fields(input, true);
    } else if (input.peek_punct(';')) {
        input.advance();
    } else if (where_first) {
        // `where` is left out of this list because the clause has been read already.
        input.expected("one of: curly braces, `;`");
    } else {
        input.expected("one of: `where`, parentheses, curly braces, `;`");
    }
}

void parse_enum_body(Parser& input) {
    const Nesting level(input);
    (void)parse_optional_where_clause(input);
    // The marker is taken after the where clause, which makes the clause a sibling of EnumBody,
    // not a child.
    const Tree::Marker start = input.start();
    Parser inner = input.enter_group(Delimiter::Brace);
    while (!inner.at_end()) {
        parse_variant(inner);
        if (inner.at_end()) break;
        inner.expect_punct(',');
    }
    input.finish(start, NodeKind::EnumBody);
}

}  // namespace items_detail

void parse_outer_attributes(Parser& input) {
    // The bracket must come right after the `#`. In `#![...]` it stands one tree later, so inner
    // attributes are left untouched here.
    while (input.peek_punct('#') && input.peek_group(Delimiter::Bracket, 1)) {
        items_detail::parse_attribute(input, false);
    }
}

void parse_inner_attributes(Parser& input) {
    while (input.peek_punct('#') && input.peek_punct('!', 1) &&
           input.peek_group(Delimiter::Bracket, 2)) {
        items_detail::parse_attribute(input, true);
    }
}

void parse_visibility(Parser& input) {
    // A macro's `$vis:vis` arrives as an invisible group, empty for no visibility.
    const TokenIndex open = input.peek();
    // An opening token's `link` is its closing token, so `open + 1 == link` means an empty group.
    // `open` is used as an index only after peek_group has found a group there. A group with other
    // contents, such as a `$t:ty` in a tuple field, is left for parse_type.
    if (input.peek_group(Delimiter::None) &&
        (open + 1 == input.tokens()[open].link || input.keyword(open + 1) == Kw::Pub)) {
        input.add_flag(input.pos(), kDropped);
        Parser inner = input.enter_group(Delimiter::None);
        // For an empty group this call reads nothing and writes no node, just as when a
        // declaration has no `pub`.
        parse_visibility(inner);
        inner.expect_end();
        return;
    }
    if (!input.at(Kw::Pub)) return;
    const Tree::Marker start = input.start();
    input.take_keyword();
    if (!input.peek_group(Delimiter::Parenthesis)) {
        input.finish(start, NodeKind::Visibility);
        return;
    }
    // `pub(...)` restricts only when the group holds `crate`, `self` or
    // `super` alone or begins with `in`; otherwise, as in
    // `struct S(pub (A, B));`, the group is the field's type.
    const TokenBuffer& tokens = input.tokens();
    const TokenIndex first = input.pos() + 1;
    const TokenIndex close = tokens[input.pos()].link;
    // In `struct S(pub ());` the group is empty and `first` is already the closing token, so no
    // keyword is looked up.
    const Kw word = first == close ? Kw::None : input.keyword(first);
    const bool scoped_to_path = word == Kw::In;
    // The scope word must fill the group: in `pub(crate)` the next sibling of `crate` is the
    // closing token, but in `pub (crate::A)` it is a `:`, so that group is a field type.
    const bool scoped_to_module =
        items_detail::kVisibilityScopes.contains(word) && tokens.next_sibling(first) == close;
    if (scoped_to_path || scoped_to_module) {
        Parser inner = input.enter_group(Delimiter::Parenthesis);
        if (scoped_to_path) {
            inner.take_keyword();
            parse_path(inner, PathStyle::Mod);
        } else {
            // The lone word gets a Path with one PathSegment, the same shape parse_path builds for
            // `pub(in ...)`.
            const Tree::Marker path = inner.start();
            const Tree::Marker segment = inner.start();
            inner.advance();
            inner.finish(segment, NodeKind::PathSegment);
            inner.finish(path, NodeKind::Path);
        }
        inner.expect_end();
    }
    input.finish(start, NodeKind::Visibility);
}

void parse_generics(Parser& input) {
    // Without a `<` no Generics node is written, whereas `<>` gives an empty one.
    if (!input.peek_punct('<')) return;
    const Tree::Marker start = input.start();
    input.advance();
    while (!input.peek_punct('>')) {
        items_detail::parse_generic_param(input);
        if (input.peek_punct('>')) break;
        if (!input.peek_punct(',')) input.expected("`,` or `>`");
        input.advance();
    }
    input.expect_punct('>');
    input.finish(start, NodeKind::Generics);
}

void parse_where_clause(Parser& input) {
    const Tree::Marker start = input.start();
    input.expect_keyword(Kw::Where);
    // Testing for the stops before each predicate allows an empty clause and a trailing comma, as
    // in `where T: A, {`. The stop itself is left for the caller.
    while (!input.at_end() && !input.peek_group(Delimiter::Brace) && !input.peek_punct(';') &&
           !input.peek_punct('=')) {
        parse_where_predicate(input);
        if (!input.peek_punct(',')) break;
        input.advance();
    }
    input.finish(start, NodeKind::WhereClause);
}

NodeIndex parse_where_predicate(Parser& input) {
    const Tree::Marker start = input.start();
    parse_outer_attributes(input);
    // The binder belongs to the predicate, as in `for<'a> F: Fn(&'a u8)`. Once one is read, a type
    // must follow, so the lifetime form is not tried.
    const bool binder = parse_optional_binder(input);
    if (!binder && input.peek_lifetime()) {
        parse_lifetime(input);
        input.expect_punct(':');
        parse_lifetime_bounds(input);
        return input.finish(start, NodeKind::LifetimePredicate);
    }
    parse_type(input);
    // The type has taken each `::` of a path such as `T::Item`, so the colon left over is a lone
    // one. The bounds after it may be empty.
    if (!input.peek_lone_punct(':', ":")) input.expected("`:`");
    input.advance();
    parse_bounds(input);
    return input.finish(start, NodeKind::TypePredicate);
}

NodeIndex parse_derive_input(Parser& input) {
    const Tree::Marker start = input.start();
    parse_outer_attributes(input);
    parse_visibility(input);
    enum class Data : std::uint8_t { Struct, Enum, Union };
    Data body = Data::Struct;
    if (input.at(Kw::Struct)) {
        body = Data::Struct;
    } else if (input.at(Kw::Enum)) {
        body = Data::Enum;
    } else if (input.at(Kw::Union) && peek_name(input, 1)) {
        // `union` is a keyword only where a declaration's name follows it.
        body = Data::Union;
    } else {
        input.expected("one of: `struct`, `enum`, `union`");
    }
    // The branches above only look at the keyword, so this one call takes it for all three kinds.
    input.take_keyword();
    items_detail::parse_declared_name(input);
    parse_generics(input);
    // The where clause and the fields are the declaration's own children;
    // its keyword says which data it declares.
    if (body == Data::Struct) {
        items_detail::parse_struct_body(input);
    } else if (body == Data::Enum) {
        items_detail::parse_enum_body(input);
    } else {
        (void)items_detail::parse_optional_where_clause(input);
        // A union has its where clause before its fields and has no tuple form.
        items_detail::parse_fields(input, true);
    }
    // The declaration must be the whole input; a second item after it is an error.
    input.expect_end();
    return input.finish(start, NodeKind::DeriveInput);
}

}  // namespace velk::syntax::grammar
