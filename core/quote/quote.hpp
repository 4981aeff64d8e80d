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
#include "token/token_buffer.hpp"

namespace velk {

// A value to interpolate: one token list, or a list of them for repetitions.
// A value named as an lvalue is read in place instead of copied: the braced
// argument list of a quote() call lives until the call returns.
struct QuoteValue {
    std::variant<const syntax::TokenBuffer*, syntax::TokenBuffer,
                 const std::vector<syntax::TokenBuffer>*, std::vector<syntax::TokenBuffer>>
        value;

    QuoteValue(const syntax::TokenBuffer& s) : value(&s) {}
    QuoteValue(syntax::TokenBuffer&& s) : value(std::move(s)) {}
    QuoteValue(const std::vector<syntax::TokenBuffer>& list) : value(&list) {}
    QuoteValue(std::vector<syntax::TokenBuffer>&& list) : value(std::move(list)) {}
    QuoteValue(const Ident& ident);
    // Token trees (the lexer's, or a test's) are taken flat.
    QuoteValue(const TokenStream& tree);
    QuoteValue(const std::vector<TokenStream>& trees);

    // The tokens of a single value, or null for a list.
    [[nodiscard]] const syntax::TokenBuffer* single() const;
    // The items of a list value, or null for a single one.
    [[nodiscard]] const std::vector<syntax::TokenBuffer>* list() const;
};

struct QuoteArg {
    std::string_view name;
    QuoteValue value;
};

// Builds the template's tokens. A malformed template or an unknown variable is
// a bug in the caller and throws std::logic_error.
[[nodiscard]] syntax::TokenBuffer quote(std::string_view tmpl,
                                        std::initializer_list<QuoteArg> args = {});
// The same tokens appended to `out`: a piece written straight into the array
// it ends up in costs no array of its own.
void quote_into(syntax::TokenBuffer& out, std::string_view tmpl,
                std::initializer_list<QuoteArg> args = {});

}  // namespace velk
