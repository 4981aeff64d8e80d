/*
 * Stores tokens as small records that refer to shared arrays: text_ by offset and length, spans_
 * by an encoded reference. A leaf's link holds its origin, while an Open and its Close hold each
 * other's index. A span is encoded first and then passed to the push methods. Offsets, links and
 * references into spans_ hold only within their own buffer, so append rewrites them for each token
 * it copies.
 */
#include "token/token_buffer.hpp"
#include "token/plain_array.hpp"
#include "token/text.hpp"

#include <cstring>

namespace velk::syntax {

// Gives 0 for the call site, a handle with the kCompilerSpan bit set, or a position in spans_ plus
// one, which keeps 0 free. Equal stored spans aren't merged.
std::uint32_t TokenBuffer::add_span(const Span& span) {
    if (span == Span::call_site()) return 0;
    // A compiler span that resolves at the call site fails this comparison and is stored whole,
    // because its handle alone would lose that flag.
    if (span == Span::compiler(span.handle) && (span.handle & kCompilerSpan) == 0) {
        return span.handle | kCompilerSpan;
    }
    spans_.push_back(span);
    return static_cast<std::uint32_t>(spans_.size());
}

std::uint32_t TokenBuffer::add_compiler_span(std::uint32_t handle) {
    return (handle & kCompilerSpan) == 0 ? handle | kCompilerSpan
                                         : add_span(Span::compiler(handle));
}

std::uint32_t TokenBuffer::copy_span(const TokenBuffer& from, std::uint32_t span) {
    // The first two forms mean the same in any buffer; a stored span is looked up in the source
    // and added here.
    return span == 0 || (span & kCompilerSpan) != 0 ? span : add_span(from.spans_[span - 1]);
}

std::uint32_t TokenBuffer::add_text(Str text) {
    const auto offset = static_cast<std::uint32_t>(text_.size());
    text_.append(text);
    return offset;
}

TokenIndex TokenBuffer::push_ident(Str text, std::uint32_t span, std::uint32_t origin) {
    Token t;
    t.kind = TokenKind::Ident;
    t.text_offset = add_text(text);
    t.text_length = static_cast<std::uint32_t>(text.size());
    t.span = span;
    t.link = origin;
    tokens_.push_back(t);
    return static_cast<TokenIndex>(tokens_.size() - 1);
}

TokenIndex TokenBuffer::push_literal(Str text, std::uint32_t span, std::uint32_t origin) {
    const TokenIndex i = push_ident(text, span, origin);
    tokens_[i].kind = TokenKind::Literal;
    return i;
}

TokenIndex TokenBuffer::push_punct(char ch, Spacing spacing, std::uint32_t span,
                                   std::uint32_t origin) {
    const TokenIndex i = push_ident(Str(&ch, 1), span, origin);
    tokens_[i].kind = TokenKind::Punct;
    tokens_[i].spacing = spacing;
    return i;
}

TokenIndex TokenBuffer::open_group(Delimiter delimiter, std::uint32_t span) {
    Token t;
    t.kind = TokenKind::Open;
    t.delimiter = delimiter;
    t.span = span;
    tokens_.push_back(t);
    return static_cast<TokenIndex>(tokens_.size() - 1);
}

TokenIndex TokenBuffer::close_group(TokenIndex open) {
    Token t;
    t.kind = TokenKind::Close;
    t.delimiter = tokens_[open].delimiter;
    t.span = tokens_[open].span;
    t.link = open;
    tokens_.push_back(t);
    const auto close = static_cast<TokenIndex>(tokens_.size() - 1);
    // Reached by index, since the push_back above may have moved the tokens.
    tokens_[open].link = close;
    return close;
}

void TokenBuffer::reserve(std::size_t tokens, std::size_t text_bytes) {
    tokens_.reserve(tokens);
    text_.reserve(text_bytes);
}

void TokenBuffer::append(const TokenBuffer& other, TokenIndex first, TokenIndex end) {
    if (first >= end) return;
    if (&other == this) {
        // Growing tokens_ could free the source run before it is copied.
        const TokenBuffer copy(other);
        append(copy, first, end);
        return;
    }
    // Signed, since a run may move down: with 2 tokens here and first at 5, the shift is -3 and a
    // link of 8 becomes 5. Both ends of a group must lie in the run.
    const auto shift = static_cast<std::int64_t>(tokens_.size()) - first;
    // The arrays grow geometrically, as by push_back: appending piece by
    // piece stays linear. The tokens are copied whole, then adjusted in one
    // pass, which also finds where their text lies: a buffer's text is
    // written in token order, so a run's text is mostly one piece, copied at
    // once.
    const std::size_t at = tokens_.size();
    tokens_.append(other.tokens_.begin() + first, other.tokens_.begin() + end);
    const auto text_start = static_cast<std::uint32_t>(text_.size());
    auto text_at = text_start;
    std::uint32_t piece_start = kNoToken;
    std::uint32_t piece_end = 0;
    bool in_one_piece = true;
    for (Token* t = tokens_.data() + at; t != tokens_.data() + tokens_.size(); ++t) {
        // Reads the source offset before it is overwritten below. With 100 bytes here, lengths 3,
        // 0 and 2 get offsets 100, 103 and 103; source texts at 20 and 23 form one piece, at 20
        // and 40 they don't.
        if (t->text_length != 0) {
            if (piece_start == kNoToken) {
                piece_start = t->text_offset;
            } else if (t->text_offset != piece_end) {
                in_one_piece = false;
            }
            piece_end = t->text_offset + t->text_length;
        }
        t->text_offset = text_at;
        text_at += t->text_length;
        t->span = copy_span(other, t->span);
        if (t->kind == TokenKind::Open || t->kind == TokenKind::Close) {
            t->link = static_cast<std::uint32_t>(t->link + shift);
        }
    }
    const std::size_t text_bytes = text_at - text_start;
    if (text_bytes == 0) return;
    if (in_one_piece) {
        text_.append(other.text_.view().substr(piece_start, text_bytes));
        return;
    }
    // Makes room first, then copies each token's characters to the offset assigned above.
    text_.resize(text_start + text_bytes);
    for (TokenIndex k = first; k < end; ++k) {
        const Token& source = other.tokens_[k];
        if (source.text_length == 0) continue;
        std::memcpy(text_.data() + tokens_[at + (k - first)].text_offset,
                    other.text_.data() + source.text_offset, source.text_length);
    }
}

}  // namespace velk::syntax
