// Visibility, fields and variants: the bodies of structs, enums and unions.
#pragma once

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "syntax/attr.hpp"
#include "syntax/path.hpp"
#include "syntax/ty.hpp"

namespace velk {

struct Expr;

// `pub`
struct VisPublic {
    Span pub_token{};
};

// `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in some::path)`
struct VisRestricted {
    Span pub_token{};
    Span paren_token{};
    std::optional<Span> in_token;
    Path path;
};

struct Visibility {
    // monostate: inherited. `pub(...)` is rare and holds a path: boxed.
    std::variant<std::monostate, VisPublic, Box<VisRestricted>> value;
};

struct Field {
    std::vector<Attribute> attrs;
    Visibility vis;
    std::optional<Ident> ident;  // named fields only
    Span colon_token{};          // named fields only
    Type ty;
};

// `{ a: A, b: B }`
struct FieldsNamed {
    Span brace_token{};
    Punctuated<Field> named;
};

// `(A, B)`
struct FieldsUnnamed {
    Span paren_token{};
    Punctuated<Field> unnamed;
};

struct Fields {
    std::variant<std::monostate, FieldsNamed, FieldsUnnamed> value;  // monostate: unit

    // The fields in order; nullptr for a unit body.
    [[nodiscard]] std::vector<Field> const* list() const;
    [[nodiscard]] std::size_t size() const;
};

// `#[attr] Name`, `Name(A)`, `Name { a: A }`, `Name = 3`
struct Variant {
    std::vector<Attribute> attrs;
    // Rust's parser takes `pub Name` in an enum and refuses it only after
    // macro expansion, so a derive can be handed one.
    Visibility vis;
    Ident ident;
    Fields fields;
    std::optional<Span> eq_token;
    OptionalBox<Expr> discriminant;
};

[[nodiscard]] Visibility parse_visibility(ParseStream& input);
[[nodiscard]] FieldsNamed parse_fields_named(ParseStream& input);
[[nodiscard]] FieldsUnnamed parse_fields_unnamed(ParseStream& input);
[[nodiscard]] Variant parse_variant(ParseStream& input);
void print(const Visibility& vis, Printer& out);
void print(const Field& field, Printer& out);
void print(const FieldsNamed& fields, Printer& out);
void print(const FieldsUnnamed& fields, Printer& out);
void print(const Fields& fields, Printer& out);
void print(const Variant& variant, Printer& out);

}  // namespace velk
