// The derive input: the struct, enum or union declaration a derive is given.
#pragma once

#include <variant>
#include <vector>

#include "syntax/attr.hpp"
#include "syntax/data.hpp"
#include "syntax/generics.hpp"

namespace velk {

struct DataStruct {
    Span struct_token{};
    Fields fields;
    std::optional<Span> semi_token;  // unit and tuple structs
};

struct DataEnum {
    Span enum_token{};
    Span brace_token{};
    Punctuated<Variant> variants;
};

struct DataUnion {
    Span union_token{};
    FieldsNamed fields;
};

struct DeriveInput {
    std::vector<Attribute> attrs;
    Visibility vis;
    Ident ident;
    // The where clause lives in `generics.where_clause`, whichever position it
    // was written in (before a brace body, after a tuple body, before the `;`).
    Generics generics;
    std::variant<DataStruct, DataEnum, DataUnion> data;
};

// Parses the whole stream as one declaration; every token must be taken.
[[nodiscard]] Result<DeriveInput> parse_derive_input(const TokenStream& tokens);
void print(const DeriveInput& input, Printer& out);

}  // namespace velk
