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
// (`#[inline]`). Every token the template writes carries the call-site span
// and follows the emitted-text conventions: `::`, `->`, `=>`, `==`, `>>` and
// the other multi-character operators as their characters, all joined but the
// last; a lifetime as an apostrophe joined to its identifier; every other
// punctuation character alone; no raw identifiers. Interpolated values keep
// their own tokens and spans.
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

// One of the pieces of a PrintedPieces: the tokens [first, end) of the
// parse, and the range of the shared list of apostrophes whose lifetimes it
// writes renamed. Indices only, so that a list of pieces can be copied,
// moved and appended to freely.
struct PrintedPiece {
    syntax::TokenIndex first = 0;
    syntax::TokenIndex end = 0;
    std::uint32_t renamed_first = 0;
    std::uint32_t renamed_end = 0;
};

// A list of pieces of one parse, each printed as PrintedTokens prints, with
// the apostrophes of its range of `renamed` written as `'lifetime`.
struct PrintedPieces {
    const syntax::Syntax* syntax = nullptr;
    const PlainArray<PrintedPiece>* pieces = nullptr;
    const PlainArray<syntax::TokenIndex>* renamed = nullptr;
    Str lifetime;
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

// A template variable and its value, borrowed: the value lives until the
// quote call returns, as a temporary of the calling expression does. The
// value is one of the forms below, which kind() names and the accessor of
// that form reads; a list is written an item a round of a repetition.
class QuoteArg {
  public:
    enum class Kind : std::uint8_t {
        Tokens,       // a whole buffer
        Range,        // a run of a buffer's trees
        Printed,      // a run of a parse, printed
        Ident,        // an identifier with its span and origin
        TokenList,    // a list of buffers
        IdentList,    // a list of identifiers
        PrintedList,  // a list of runs of parses, printed
        PieceList,    // a list of pieces of one parse, printed
    };

    QuoteArg(Str name, const syntax::TokenBuffer& value) : name_(name), kind_(Kind::Tokens) {
        value_.tokens = &value;
    }
    QuoteArg(Str name, const TokenRange& value) : name_(name), kind_(Kind::Range) {
        value_.range = &value;
    }
    QuoteArg(Str name, const PrintedTokens& value) : name_(name), kind_(Kind::Printed) {
        value_.printed = &value;
    }
    QuoteArg(Str name, const Ident& value) : name_(name), kind_(Kind::Ident) {
        value_.ident = &value;
    }
    QuoteArg(Str name, const Array<syntax::TokenBuffer>& value)
        : name_(name), kind_(Kind::TokenList) {
        value_.token_list = &value;
    }
    QuoteArg(Str name, const Array<Ident>& value) : name_(name), kind_(Kind::IdentList) {
        value_.ident_list = &value;
    }
    QuoteArg(Str name, const Array<PrintedTokens>& value) : name_(name), kind_(Kind::PrintedList) {
        value_.printed_list = &value;
    }
    QuoteArg(Str name, const PrintedPieces& value) : name_(name), kind_(Kind::PieceList) {
        value_.pieces = &value;
    }

    [[nodiscard]] Str name() const { return name_; }
    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] bool is_list() const;
    // A list's length.
    [[nodiscard]] std::size_t items() const;

    // The value of each kind; asking for another kind than the value's is a
    // QuoteError.
    [[nodiscard]] const syntax::TokenBuffer& tokens() const;
    [[nodiscard]] const TokenRange& range() const;
    [[nodiscard]] const PrintedTokens& printed() const;
    [[nodiscard]] const Ident& ident() const;
    [[nodiscard]] const Array<syntax::TokenBuffer>& token_list() const;
    [[nodiscard]] const Array<Ident>& ident_list() const;
    [[nodiscard]] const Array<PrintedTokens>& printed_list() const;
    [[nodiscard]] const PrintedPieces& pieces() const;

  private:
    union Value {
        const syntax::TokenBuffer* tokens;
        const TokenRange* range;
        const PrintedTokens* printed;
        const Ident* ident;
        const Array<syntax::TokenBuffer>* token_list;
        const Array<Ident>* ident_list;
        const Array<PrintedTokens>* printed_list;
        const PrintedPieces* pieces;
    };

    void expect(Kind kind) const;

    Str name_;
    Value value_;
    Kind kind_;
};

// One piece of a compiled template, which expansion writes in order:
//  - Own: the template's tokens [first, end), whole trees with no value
//    inside, appended as they are;
//  - Variable: `#name`, `first` the name's token;
//  - Repetition: `#( ... ) SEP *`, its body the segments up to `body_end`,
//    written once per round with `separator` (none when '\0') between;
//  - Group: a group with a value inside, its contents the segments up to
//    `body_end`.
struct TemplateSegment {
    enum class Kind : std::uint8_t { Own, Variable, Repetition, Group };
    Kind kind = Kind::Own;
    char separator = '\0';
    Delimiter delimiter = Delimiter::Parenthesis;
    syntax::TokenIndex first = 0;
    syntax::TokenIndex end = 0;
    std::uint32_t body_end = 0;
};

// A template read once: its tokens as they are written, and the segments
// that expansion walks. Reading a template costs about as much as expanding
// it, so the emitters keep each of theirs in a function-local static: read at
// its first use in the process, then only read, by any thread, until exit.
// (No thread-local cache: with MinGW-w64, its destruction at each thread's
// exit crashed the thread.)
class Template {
  public:
    // Throws QuoteError for a malformed template.
    explicit Template(Str text);

    [[nodiscard]] const syntax::TokenBuffer& tokens() const { return tokens_; }
    [[nodiscard]] const PlainArray<TemplateSegment>& segments() const { return segments_; }

  private:
    syntax::TokenBuffer tokens_;
    PlainArray<TemplateSegment> segments_;
};

// The template's tokens appended to `out`; throws QuoteError on a bug in the
// caller.
void quote_into(syntax::TokenBuffer& out, const Template& tmpl,
                std::initializer_list<QuoteArg> args = {});
// The same into an array of its own.
[[nodiscard]] syntax::TokenBuffer quote(const Template& tmpl,
                                        std::initializer_list<QuoteArg> args = {});
// The same from template text, read again at every call: for tools and
// tests.
[[nodiscard]] syntax::TokenBuffer quote(Str tmpl, std::initializer_list<QuoteArg> args = {});

}  // namespace velk
