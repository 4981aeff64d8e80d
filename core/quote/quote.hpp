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

#include "syntax/syntax.hpp"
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

// A run of a parse's tokens as printing writes them (syntax::print), with
// the lifetimes whose apostrophes `replaced` lists written as `'lifetime`: a
// piece of the input spliced in without a copy of its own.
struct PrintedTokens {
    const syntax::Syntax* syntax = nullptr;
    syntax::TokenIndex first = 0;
    syntax::TokenIndex end = 0;
    const PlainArray<syntax::TokenIndex>* replaced = nullptr;
    Str lifetime;
};

// What a value holds: the list forms last.
enum class QuoteKind : std::uint8_t { Tokens, Range, Printed, Ident, List, Idents, PrintedList };

// A variable and its value, both borrowed: a plain record, so that a call
// site builds its list of them with no cleanup to run. The value lives until
// the call returns, as a temporary of the calling expression does. A name
// given as a C string is measured where the record is made, where a literal's
// length is a constant.
struct QuoteRef {
    QuoteRef(const char* n, const syntax::TokenBuffer& v)
        : name(n), name_size(__builtin_strlen(n)), value(&v), kind(QuoteKind::Tokens) {}
    QuoteRef(const char* n, const TokenRange& v)
        : name(n), name_size(__builtin_strlen(n)), value(&v), kind(QuoteKind::Range) {}
    QuoteRef(const char* n, const PrintedTokens& v)
        : name(n), name_size(__builtin_strlen(n)), value(&v), kind(QuoteKind::Printed) {}
    QuoteRef(const char* n, const Ident& v)
        : name(n), name_size(__builtin_strlen(n)), value(&v), kind(QuoteKind::Ident) {}
    QuoteRef(const char* n, const Array<syntax::TokenBuffer>& v)
        : name(n), name_size(__builtin_strlen(n)), value(&v), kind(QuoteKind::List) {}
    QuoteRef(const char* n, const Array<Ident>& v)
        : name(n), name_size(__builtin_strlen(n)), value(&v), kind(QuoteKind::Idents) {}
    QuoteRef(const char* n, const Array<PrintedTokens>& v)
        : name(n), name_size(__builtin_strlen(n)), value(&v), kind(QuoteKind::PrintedList) {}
    QuoteRef(Str n, const void* v, QuoteKind k)
        : name(n.data()), name_size(n.size()), value(v), kind(k) {}

    const char* name;
    std::size_t name_size;
    const void* value;  // the type `kind` names
    QuoteKind kind;
};

// What a QuoteValue holds. Borrowed forms point at what the caller keeps
// alive for the call; the owned forms keep a temporary's tokens.
class QuoteSlot {
  public:
    // No tokens.
    QuoteSlot() : kind_(QuoteKind::Tokens), owns_(true) {}
    QuoteSlot(const syntax::TokenBuffer* tokens) : kind_(QuoteKind::Tokens), value_(tokens) {}
    QuoteSlot(syntax::TokenBuffer&& owned)
        : kind_(QuoteKind::Tokens), owned_(velk::move(owned)), owns_(true) {}
    QuoteSlot(const Array<syntax::TokenBuffer>* list) : kind_(QuoteKind::List), value_(list) {}
    QuoteSlot(Array<syntax::TokenBuffer>&& owned)
        : kind_(QuoteKind::List), owned_list_(velk::move(owned)), owns_(true) {}
    QuoteSlot(const TokenRange& range) : kind_(QuoteKind::Range), range_(range) {}
    QuoteSlot(const PrintedTokens& printed) : kind_(QuoteKind::Printed), printed_(printed) {}
    QuoteSlot(const Ident* ident) : kind_(QuoteKind::Ident), value_(ident) {}
    QuoteSlot(const Array<Ident>* idents) : kind_(QuoteKind::Idents), value_(idents) {}
    QuoteSlot(const Array<PrintedTokens>* printed)
        : kind_(QuoteKind::PrintedList), value_(printed) {}

    // The value under `name`, pointing into this slot for the forms it keeps.
    [[nodiscard]] QuoteRef ref(Str name) const;

  private:
    QuoteKind kind_;
    const void* value_ = nullptr;  // a borrowed form's
    TokenRange range_;
    PrintedTokens printed_;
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
// The same from borrowed values.
[[nodiscard]] syntax::TokenBuffer quote_refs(Str tmpl, std::initializer_list<QuoteRef> args);
// The same tokens appended to `out`: a piece written straight into the array
// it ends up in costs no array of its own.
void quote_into(syntax::TokenBuffer& out, Str tmpl, std::initializer_list<QuoteRef> args = {});

// What a template writes of its own, values left out (a repetition's body
// counted once): for reserving.
[[nodiscard]] QuoteSize quote_size(Str tmpl);
// What quote_refs(tmpl, args) writes, values included: for reserving.
[[nodiscard]] QuoteSize expansion_size(Str tmpl, std::initializer_list<QuoteRef> args);

}  // namespace velk
