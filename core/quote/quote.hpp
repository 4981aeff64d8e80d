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

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "token/token.hpp"
#include "token/token_buffer.hpp"

namespace velk {

// A value to interpolate: one token list, or a list of them for repetitions.
// A value named as an lvalue is read in place instead of copied: the braced
// argument list of a quote() call lives until the call returns.
// A borrowed value is pointed at, an owned one kept in the member of its form;
// pointers are never taken to the value's own members, so it may be copied.
class QuoteValue {
  public:
    QuoteValue(const syntax::TokenBuffer& s) : borrowed_single_(&s) {}
    QuoteValue(syntax::TokenBuffer&& s) : owned_single_(std::move(s)), form_(Form::OwnedSingle) {}
    QuoteValue(const std::vector<syntax::TokenBuffer>& list) : borrowed_list_(&list) {}
    QuoteValue(std::vector<syntax::TokenBuffer>&& list)
        : owned_list_(std::move(list)), form_(Form::OwnedList) {}
    QuoteValue(const Ident& ident);

    // The tokens of a single value, or null for a list.
    [[nodiscard]] const syntax::TokenBuffer* single() const {
        return form_ == Form::OwnedSingle ? &owned_single_ : borrowed_single_;
    }
    // The items of a list value, or null for a single one.
    [[nodiscard]] const std::vector<syntax::TokenBuffer>* list() const {
        return form_ == Form::OwnedList ? &owned_list_ : borrowed_list_;
    }

  private:
    enum class Form : std::uint8_t { Borrowed, OwnedSingle, OwnedList };

    const syntax::TokenBuffer* borrowed_single_ = nullptr;
    const std::vector<syntax::TokenBuffer>* borrowed_list_ = nullptr;
    syntax::TokenBuffer owned_single_;
    std::vector<syntax::TokenBuffer> owned_list_;
    Form form_ = Form::Borrowed;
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
