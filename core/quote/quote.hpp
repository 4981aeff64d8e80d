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

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>  // std::exception, which std::bad_alloc derives from

#include "token/array.hpp"
#include "token/plain_array.hpp"
#include "token/str.hpp"
#include "token/text.hpp"
#include "token/token.hpp"
#include "token/token_buffer.hpp"
#include "token/utility.hpp"

namespace velk {

// An amount of output: tokens and text bytes.
struct QuoteSize {
    std::size_t tokens = 0;
    std::size_t text = 0;
};

// A run of whole token trees of a buffer, copied as appending copies them.
struct TokenRange {
    const syntax::TokenBuffer* tokens = nullptr;
    syntax::TokenIndex first = 0;
    syntax::TokenIndex end = 0;
};

// A run of a parse's tokens as printing writes them (syntax::print_into),
// with the lifetimes whose apostrophes `replaced` lists written as
// `'lifetime`: a piece of the input spliced in without a copy of its own.
struct PrintedTokens {
    const syntax::TokenBuffer* tokens = nullptr;
    syntax::TokenIndex first = 0;
    syntax::TokenIndex end = 0;
    const PlainArray<syntax::TokenIndex>* replaced = nullptr;
    Str lifetime;
};

// What a value holds. Borrowed forms point at what the caller keeps alive for
// the call; the owned forms keep a temporary's tokens.
class QuoteSlot {
  public:
    enum class Kind : std::uint8_t { Tokens, Range, Printed, Ident, List, Idents, PrintedList };

    // No tokens.
    QuoteSlot() : kind_(Kind::Tokens), owns_(true) {}
    QuoteSlot(const syntax::TokenBuffer* tokens) : kind_(Kind::Tokens), tokens_(tokens) {}
    QuoteSlot(syntax::TokenBuffer&& owned)
        : kind_(Kind::Tokens), owned_(velk::move(owned)), owns_(true) {}
    QuoteSlot(const Array<syntax::TokenBuffer>* list) : kind_(Kind::List), list_(list) {}
    QuoteSlot(Array<syntax::TokenBuffer>&& owned)
        : kind_(Kind::List), owned_list_(velk::move(owned)), owns_(true) {}
    QuoteSlot(const TokenRange& range)
        : kind_(Kind::Range), tokens_(range.tokens), first_(range.first), end_(range.end) {}
    QuoteSlot(const PrintedTokens& printed)
        : kind_(Kind::Printed),
          tokens_(printed.tokens),
          first_(printed.first),
          end_(printed.end),
          replaced_(printed.replaced),
          lifetime_(printed.lifetime) {}
    QuoteSlot(const Ident* ident) : kind_(Kind::Ident), ident_(ident) {}
    QuoteSlot(const Array<Ident>* idents) : kind_(Kind::Idents), idents_(idents) {}
    QuoteSlot(const Array<PrintedTokens>* printed)
        : kind_(Kind::PrintedList), printed_list_(printed) {}

    [[nodiscard]] bool is_list() const {
        return kind_ == Kind::List || kind_ == Kind::Idents || kind_ == Kind::PrintedList;
    }
    [[nodiscard]] std::size_t list_size() const;
    // A single value, or item `item` of a list, appended to `out`.
    void write(syntax::TokenBuffer& out) const;
    void write_item(syntax::TokenBuffer& out, std::size_t item) const;
    // What write() or write_item() would add, added to `size`.
    void add_size(QuoteSize& size, std::size_t item) const;

  private:
    [[nodiscard]] const syntax::TokenBuffer& tokens() const { return owns_ ? owned_ : *tokens_; }
    [[nodiscard]] const Array<syntax::TokenBuffer>& list() const {
        return owns_ ? owned_list_ : *list_;
    }

    Kind kind_;
    const syntax::TokenBuffer* tokens_ = nullptr;
    syntax::TokenIndex first_ = 0;
    syntax::TokenIndex end_ = 0;
    const PlainArray<syntax::TokenIndex>* replaced_ = nullptr;
    Str lifetime_;
    const Ident* ident_ = nullptr;
    const Array<Ident>* idents_ = nullptr;
    const Array<syntax::TokenBuffer>* list_ = nullptr;
    const Array<PrintedTokens>* printed_list_ = nullptr;
    syntax::TokenBuffer owned_;
    Array<syntax::TokenBuffer> owned_list_;
    bool owns_ = false;
};

// A value to interpolate: one token list, or a list of them for repetitions.
// A value named as an lvalue is read in place instead of copied: the braced
// argument list of a quote() call lives until the call returns.
struct QuoteValue {
    QuoteSlot value;

    QuoteValue(const syntax::TokenBuffer& s) : value(&s) {}
    QuoteValue(syntax::TokenBuffer&& s) : value(velk::move(s)) {}
    QuoteValue(const Array<syntax::TokenBuffer>& list) : value(&list) {}
    QuoteValue(Array<syntax::TokenBuffer>&& list) : value(velk::move(list)) {}
    QuoteValue(const TokenRange& range) : value(range) {}
    QuoteValue(const PrintedTokens& printed) : value(printed) {}
    // An identifier with its text, span and origin; a list of them.
    QuoteValue(const Ident& ident) : value(&ident) {}
    QuoteValue(const Array<Ident>& idents) : value(&idents) {}
    // Pieces of the input, each printed where an item goes.
    QuoteValue(const Array<PrintedTokens>& printed) : value(&printed) {}
};

struct QuoteArg {
    Str name;
    QuoteValue value;
};

// A malformed template or an unknown variable: a bug in the caller, not
// something a user's input can cause.
class QuoteError : public std::exception {
  public:
    explicit QuoteError(Text message) : message_(velk::move(message)) {}
    [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }

  private:
    Text message_;
};

// Builds the template's tokens; throws QuoteError on a bug in the caller.
[[nodiscard]] syntax::TokenBuffer quote(Str tmpl, std::initializer_list<QuoteArg> args = {});
// The same tokens appended to `out`: a piece written straight into the array
// it ends up in costs no array of its own.
void quote_into(syntax::TokenBuffer& out, Str tmpl, std::initializer_list<QuoteArg> args = {});

// What a template writes of its own, values left out (a repetition's body
// counted once): for reserving.
[[nodiscard]] QuoteSize quote_size(Str tmpl);
// What quote(tmpl, args) writes, values included: for reserving.
[[nodiscard]] QuoteSize expansion_size(Str tmpl, std::initializer_list<QuoteArg> args);

}  // namespace velk
