// The flat token layer: every token of one derive as a small plain record in
// one array, referred to by index. A group is an open token, its contents and
// a close token that point at each other. Text lives in one buffer and spans
// in one table; a token holds offsets into them, never a string of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "token/plain_array.hpp"
#include "token/span.hpp"
#include "token/str.hpp"
#include "token/text.hpp"
#include "token/token.hpp"
#include "token/utility.hpp"

namespace velk {

// Delimited groups nested deeper than this are the user's error wherever
// tokens come in (the bridge's array, lexed text, a template): refused with a
// message at the first group past it, before anything recurses into them.
inline constexpr std::size_t kMaxGroupDepth = 256;

}  // namespace velk

namespace velk::syntax {

using TokenIndex = std::uint32_t;
inline constexpr TokenIndex kNoToken = 0xFFFFFFFFu;

enum class TokenKind : std::uint8_t { Ident, Punct, Literal, Open, Close };

struct Token {
    TokenKind kind = TokenKind::Punct;
    Spacing spacing = Spacing::Alone;              // a punctuation character's input spacing
    Delimiter delimiter = Delimiter::Parenthesis;  // open and close tokens
    // Zero until the output is handed over: then the VelkSpanKind of the
    // token's span (ffi/text_runs.hpp), the byte the C record reads there.
    std::uint8_t span_kind = 0;
    std::uint32_t text_offset = 0;                 // into TokenBuffer::text
    std::uint32_t text_length = 0;                 // bytes; 1 for a punctuation character
    // A compiler span's handle with kCompilerSpan set, else an index into
    // TokenBuffer's span table: input from the bridge needs no table.
    std::uint32_t span = 0;
    // Open: its close token. Close: its open token. Otherwise the index of
    // the input token this is a copy of (counted over input leaves), or
    // kNoOrigin.
    std::uint32_t link = kNoOrigin;

    [[nodiscard]] bool is(TokenKind k) const { return kind == k; }
};

inline constexpr std::uint32_t kCompilerSpan = 0x80000000u;

class TokenBuffer {
  public:
    // Span index 0 is the call site, so that created tokens need no entry.
    TokenBuffer() = default;

    [[nodiscard]] std::size_t size() const { return tokens_.size(); }
    [[nodiscard]] const Token& operator[](TokenIndex i) const { return tokens_[i]; }
    [[nodiscard]] Token& at(TokenIndex i) { return tokens_[i]; }
    [[nodiscard]] Str text(TokenIndex i) const {
        const Token& t = tokens_[i];
        return Str(text_.data() + t.text_offset, t.text_length);
    }
    [[nodiscard]] char punct_char(TokenIndex i) const { return text_[tokens_[i].text_offset]; }
    [[nodiscard]] Span span(TokenIndex i) const {
        const std::uint32_t span = tokens_[i].span;
        if ((span & kCompilerSpan) != 0) return Span::compiler(span & ~kCompilerSpan);
        return span == 0 ? Span::call_site() : spans_[span - 1];
    }
    // The token after `i` at the same nesting level: past a whole group.
    [[nodiscard]] TokenIndex next_sibling(TokenIndex i) const {
        return tokens_[i].kind == TokenKind::Open ? tokens_[i].link + 1 : i + 1;
    }

    std::uint32_t add_span(const Span& span);
    // add_span of an input span, the bridge's handle `handle`.
    std::uint32_t add_compiler_span(std::uint32_t handle);
    // The span `span` of one of `from`'s tokens, as this buffer holds it:
    // kept as it is unless it is an entry of `from`'s table.
    std::uint32_t copy_span(const TokenBuffer& from, std::uint32_t span);
    std::uint32_t add_text(Str text);
    TokenIndex push_ident(Str text, std::uint32_t span, std::uint32_t origin);
    TokenIndex push_literal(Str text, std::uint32_t span, std::uint32_t origin);
    TokenIndex push_punct(char ch, Spacing spacing, std::uint32_t span, std::uint32_t origin);
    // An identifier with its text, span and origin.
    TokenIndex push(const Ident& ident) {
        return push_ident(ident.text, add_span(ident.span), ident.origin);
    }
    TokenIndex open_group(Delimiter delimiter, std::uint32_t span);
    TokenIndex close_group(TokenIndex open);
    // Appends the tokens [first, end) of `other`, a whole number of trees,
    // with their spacing, spans and origins.
    void append(const TokenBuffer& other, TokenIndex first, TokenIndex end);
    void append(const TokenBuffer& other) {
        append(other, 0, static_cast<TokenIndex>(other.size()));
    }
    [[nodiscard]] bool empty() const { return tokens_.empty(); }
    // The records and the text they hold offsets into, as plain arrays: for
    // loops that run once a token, where at -Og every accessor stays a call.
    [[nodiscard]] const Token* data() const { return tokens_.data(); }
    [[nodiscard]] const char* text_data() const { return text_.data(); }

    void reserve(std::size_t tokens, std::size_t text_bytes);

    // The records and their text handed over whole, leaving both empty: an
    // output takes them as they are instead of copying them.
    [[nodiscard]] PlainArray<Token> release_tokens() { return velk::move(tokens_); }
    [[nodiscard]] Text release_text() { return velk::move(text_); }

  private:
    PlainArray<Token> tokens_;
    Text text_;
    PlainArray<Span> spans_;
};

}  // namespace velk::syntax
