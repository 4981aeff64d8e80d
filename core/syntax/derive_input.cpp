/*
 * Reads one struct, enum or union declaration from a token stream into a `DeriveInput`, and prints
 * such a tree back as tokens. Parsing runs left to right: attributes, visibility, keyword, name,
 * generics, then the body that the keyword selects, after which the stream must be used up. The
 * body parsers take the generics by reference because the where clause is stored there, wherever
 * it was written. A failed parse travels as a thrown `ParseError` until `parse_derive_input` turns
 * it into a `Result`. Printing follows the same order and puts the where clause back where the
 * kind of body wants it.
 */
#include "syntax/derive_input.hpp"

// The syntax tree is one recursive family of types: every node must be
// complete where any of them is built or destroyed.
#include "syntax/syntax.hpp"

#include <type_traits>

namespace velk {

namespace derive_input_detail {

// `union` is a keyword only where a declaration's name follows it.
[[nodiscard]] bool peek_union(const ParseStream& input) {
    return input.peek_ident("union") && peek_name(input, 1);
}

[[nodiscard]] DataStruct parse_struct_body(ParseStream& input, Generics& generics) {
    DataStruct data;
    parse_where_clause(input, generics);
    // Parentheses count as a tuple body only while no where clause has been read. In `struct
    // S<T>(T) where T: Copy;` the first call finds nothing, the fields are taken, and the second
    // call reads the clause before the `;`.
    if (!generics.where_clause && input.peek_group(Delimiter::Parenthesis)) {
        data.fields.value = parse_fields_unnamed(input);
        parse_where_clause(input, generics);
        data.semi_token = input.expect_punct(';');
    } else if (input.peek_group(Delimiter::Brace)) {
        data.fields.value = parse_fields_named(input);
    } else if (input.peek_punct(';')) {
        data.semi_token = input.advance().punct()->span;
    } else if (generics.where_clause) {
        // Once a where clause has been read, neither `where` nor a tuple body can follow, so this
        // message offers fewer choices than the next one.
        input.expected("one of: curly braces, `;`");
    } else {
        input.expected("one of: `where`, parentheses, curly braces, `;`");
    }
    return data;
}

[[nodiscard]] DataEnum parse_enum_body(ParseStream& input, Generics& generics) {
    DepthGuard guard(input);
    DataEnum data;
    parse_where_clause(input, generics);
    ParseStream inner = input.enter_group(Delimiter::Brace, data.brace_token);
    // Commas are kept beside the variants: `A, B` gives two variants and one comma, `A, B,` two
    // and two. An empty body leaves both lists empty.
    while (!inner.at_end()) {
        data.variants.push(parse_variant(inner));
        if (inner.at_end()) break;
        data.variants.puncts.push_back(inner.expect_punct(','));
    }
    return data;
}

[[nodiscard]] DataUnion parse_union_body(ParseStream& input, Generics& generics) {
    DataUnion data;
    parse_where_clause(input, generics);
    data.fields = parse_fields_named(input);
    return data;
}

// The data keyword at the cursor, refused unless it is one of the three.
[[nodiscard]] std::string_view expect_data_keyword(const ParseStream& input) {
    if (input.peek_ident("struct")) return "struct";
    if (input.peek_ident("enum")) return "enum";
    if (peek_union(input)) return "union";
    input.expected("one of: `struct`, `enum`, `union`");
}

[[nodiscard]] std::variant<DataStruct, DataEnum, DataUnion> parse_data(ParseStream& input,
                                                                       std::string_view keyword,
                                                                       Span keyword_span,
                                                                       Generics& generics) {
    // The keyword was consumed by the caller, so its span is filled in after the body parser
    // returns.
    if (keyword == "struct") {
        DataStruct data = parse_struct_body(input, generics);
        data.struct_token = keyword_span;
        return data;
    }
    if (keyword == "enum") {
        DataEnum data = parse_enum_body(input, generics);
        data.enum_token = keyword_span;
        return data;
    }
    DataUnion data = parse_union_body(input, generics);
    data.union_token = keyword_span;
    return data;
}

[[nodiscard]] DeriveInput parse(ParseStream& input) {
    DeriveInput di;
    di.attrs = parse_outer_attributes(input);
    di.vis = parse_visibility(input);
    const std::string_view keyword = expect_data_keyword(input);
    // `expect_data_keyword` only looks ahead; the keyword is consumed here. The returned view
    // points to a string literal, so it stays valid after the cursor moves.
    const Span keyword_span = input.advance().ident()->span;
    di.ident = parse_name(input);
    di.generics = parse_generics(input);
    di.data = parse_data(input, keyword, keyword_span, di.generics);
    // Tokens left after the declaration make the whole parse fail.
    input.expect_end();
    return di;
}

void print_where_clause(const Generics& generics, Printer& out) {
    if (generics.where_clause) print(*generics.where_clause, out);
}

void print_struct(const DeriveInput& di, const DataStruct& data, Printer& out) {
    out.keyword("struct", data.struct_token);
    out.ident(di.ident);
    print(di.generics, out);
    // The where clause of a tuple struct follows its fields.
    const bool tuple = std::holds_alternative<FieldsUnnamed>(data.fields.value);
    if (!tuple) print_where_clause(di.generics, out);
    print(data.fields, out);
    if (tuple) print_where_clause(di.generics, out);
    if (!std::holds_alternative<FieldsNamed>(data.fields.value)) {
        // A tuple or unit struct needs its `;` even when the tree holds none, so a call-site span
        // stands in for the absent one.
        out.punct(';', data.semi_token.value_or(Span::call_site()));
    }
}

void print_enum(const DeriveInput& di, const DataEnum& data, Printer& out) {
    out.keyword("enum", data.enum_token);
    out.ident(di.ident);
    print(di.generics, out);
    print_where_clause(di.generics, out);
    out.group(Delimiter::Brace, data.brace_token, [&data](Printer& p) {
        p.punctuated(data.variants, ',', [](const Variant& v, Printer& q) { print(v, q); });
    });
}

void print_union(const DeriveInput& di, const DataUnion& data, Printer& out) {
    out.keyword("union", data.union_token);
    out.ident(di.ident);
    print(di.generics, out);
    print_where_clause(di.generics, out);
    print(data.fields, out);
}

}  // namespace derive_input_detail

Result<DeriveInput> parse_derive_input(const TokenStream& tokens) {
    try {
        ParseContext ctx;
        ParseStream input(tokens, Span::call_site(), ctx);
        return derive_input_detail::parse(input);
    } catch (ParseError& e) {
        // Caught by non-const reference so that the error can be moved out.
        return std::move(e.error);
    }
}

void print(const DeriveInput& input, Printer& out) {
    // Attributes and visibility are common to the three kinds and are printed here; the helpers
    // begin at the keyword.
    print(input.attrs, out);
    print(input.vis, out);
    std::visit(
        [&](const auto& data) {
            using T = std::decay_t<decltype(data)>;
            if constexpr (std::is_same_v<T, DataStruct>) {
                derive_input_detail::print_struct(input, data, out);
            } else if constexpr (std::is_same_v<T, DataEnum>) {
                derive_input_detail::print_enum(input, data, out);
            } else {
                derive_input_detail::print_union(input, data, out);
            }
        },
        input.data);
}

}  // namespace velk
