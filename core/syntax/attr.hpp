// Attributes: `#[path]`, `#[path(tokens)]`, `#[path = value]`, and the inner
// forms `#![...]`. Arguments and values are kept as the tokens received.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "syntax/path.hpp"

namespace velk {

// `#[path]`
struct MetaPath {};

// `#[path(tokens)]`, `#[path[tokens]]`, `#[path{tokens}]`
struct MetaList {
    Group group;  // the delimited arguments, verbatim
};

// `#[path = value]`
struct MetaNameValue {
    Span eq_token{};
    TokenStream value;  // every token after `=`, verbatim
};

struct Attribute {
    enum class Style : std::uint8_t { Outer, Inner };

    Span pound_token{};
    Style style = Style::Outer;
    Span bang_token{};  // inner attributes only
    Span bracket_token{};
    Path path;
    std::variant<MetaPath, MetaList, MetaNameValue> meta;
};

// Zero or more outer attributes (`#[...]`, doc comments already turned into them).
[[nodiscard]] std::vector<Attribute> parse_outer_attributes(ParseStream& input);
// Zero or more inner attributes (`#![...]`).
[[nodiscard]] std::vector<Attribute> parse_inner_attributes(ParseStream& input);
void print(const Attribute& attr, Printer& out);
void print(const std::vector<Attribute>& attrs, Printer& out);

}  // namespace velk
