// The quasi-quoter: token streams from templates written as Rust token text.
//
//   quote("unsafe impl<'a, #(#params),*> velk::Velkable<'a> for #name<#(#names),*> { }",
//         {{"params", params}, {"name", name}, {"names", names}})
//
// `#var` interpolates a value; `#( ... ) SEP *` repeats its contents once per
// item of the list values named inside (all of the same length), with the
// optional single-character separator SEP between items. A single value named
// inside a repetition is written in every round; repetitions do not nest. A `#`
// followed by anything but a name or parentheses is written as it is
// (`#[inline]`). Every token the
// template writes carries the call-site span and follows the emitted-text
// conventions: `::`, `->`, `=>`, `==`, `>>` and the other multi-character
// operators as their characters, all joined but the last; a lifetime as an
// apostrophe joined to its identifier; every other punctuation character alone;
// no raw identifiers. Interpolated values keep their own tokens and spans.
#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "token/token.hpp"

namespace velk {

// A value to interpolate: one token stream, or a list of them for repetitions.
// A value named as an lvalue is read in place instead of copied: the braced
// argument list of a quote() call lives until the call returns. A temporary is
// held here and moved into the output when the template writes it only once;
// the argument list is const, hence `mutable`.
struct QuoteValue {
    mutable std::variant<const TokenStream*, TokenStream, const std::vector<TokenStream>*,
                         std::vector<TokenStream>>
        value;

    QuoteValue(const TokenStream& s) : value(&s) {}
    QuoteValue(TokenStream&& s) : value(std::move(s)) {}
    QuoteValue(const std::vector<TokenStream>& list) : value(&list) {}
    QuoteValue(std::vector<TokenStream>&& list) : value(std::move(list)) {}
    QuoteValue(const Ident& ident);

    // The stream of a single value, or null for a list.
    [[nodiscard]] const TokenStream* single() const;
    // The items of a list value, or null for a single one.
    [[nodiscard]] const std::vector<TokenStream>* list() const;
    // The value when it is held here rather than borrowed, or null.
    [[nodiscard]] TokenStream* owned_single() const;
    [[nodiscard]] std::vector<TokenStream>* owned_list() const;
};

struct QuoteArg {
    std::string_view name;
    QuoteValue value;
};

// Builds the template's tokens. A malformed template or an unknown variable is
// a bug in the caller and throws std::logic_error.
[[nodiscard]] TokenStream quote(std::string_view tmpl, std::initializer_list<QuoteArg> args = {});

}  // namespace velk
