#include "token/token_buffer.hpp"
#include "token/plain_array.hpp"
#include "token/text.hpp"

#include <cstring>

namespace velk::syntax {

namespace token_buffer_detail {

// Characters `from..to` of a literal lexed here, which spans exactly its
// text: on one line, and in ASCII as a tuple index is, they are as many bytes
// as columns. Other spans cannot be divided and are kept whole.
[[nodiscard]] Span sub_span(Str text, const Span& span, std::uint32_t from, std::uint32_t to) {
    if (span.origin != Span::Origin::Text || text.find('\n') != Str::npos) return span;
    Span s = span;
    s.start.offset += from;
    s.start.column += from;
    s.end_offset = s.start.offset + (to - from);
    return s;
}

// `0.1` after a field access: the fields `0` and `1`. The pieces are no
// longer the compiler's token, so they do not point back to it.
void push_split_index(Str text, const Span& span, TokenBuffer& out) {
    const auto point = static_cast<std::uint32_t>(text.find('.'));
    const auto size = static_cast<std::uint32_t>(text.size());
    out.push_literal(text.substr(0, point), out.add_span(sub_span(text, span, 0, point)),
                     kNoOrigin);
    out.push_punct('.', Spacing::Alone, out.add_span(sub_span(text, span, point, point + 1)),
                   kNoOrigin);
    out.push_literal(text.substr(point + 1), out.add_span(sub_span(text, span, point + 1, size)),
                     kNoOrigin);
}

// Lifetimes written in place of the ones at `at`, in token order.
struct Replacement {
    const PlainArray<TokenIndex>* at = nullptr;
    std::size_t next = 0;
    Str name;

    [[nodiscard]] bool here(TokenIndex token) {
        if (at == nullptr || next >= at->size() || (*at)[next] != token) return false;
        ++next;
        return true;
    }
};

// Writes the tokens from `at` up to `end` (exclusive) at one nesting level:
// what the derive's output is made of.
void print_level_into(const TokenBuffer& buffer, TokenIndex at, TokenIndex end, TokenBuffer& out,
                      bool verbatim_group, Replacement& replacement) {
    while (at < end) {
        if (replacement.here(at)) {
            out.push_punct('\'', Spacing::Joint, 0, kNoOrigin);
            out.push_ident(replacement.name, 0, kNoOrigin);
            at += 2;
            continue;
        }
        const Token& t = buffer[at];
        const bool verbatim = verbatim_group || (t.flags & kVerbatim) != 0;
        if (!verbatim && (t.flags & kDropped) != 0) {
            if (t.kind == TokenKind::Open) {
                print_level_into(buffer, at + 1, t.link, out, false, replacement);
                at = t.link;
            }
            ++at;
            continue;
        }
        switch (t.kind) {
            case TokenKind::Ident: {
                const bool keep = verbatim || (t.flags & kTakenKeyword) == 0;
                out.push_ident(buffer.text(at), out.copy_span(buffer, t.span),
                               keep ? t.link : kNoOrigin);
                break;
            }
            case TokenKind::Literal:
                if (!verbatim && (t.flags & kSplitIndex) != 0) {
                    push_split_index(buffer.text(at), buffer.span(at), out);
                } else {
                    out.push_literal(buffer.text(at), out.copy_span(buffer, t.span), t.link);
                }
                break;
            case TokenKind::Punct:
                if (verbatim) {
                    out.push_punct(buffer.punct_char(at), t.spacing, out.copy_span(buffer, t.span),
                                   t.link);
                } else {
                    const Spacing s =
                        (t.flags & kTakenJoint) != 0 ? Spacing::Joint : Spacing::Alone;
                    out.push_punct(buffer.punct_char(at), s, out.copy_span(buffer, t.span),
                                   kNoOrigin);
                }
                break;
            case TokenKind::Open: {
                const TokenIndex open = out.open_group(t.delimiter, out.copy_span(buffer, t.span));
                print_level_into(buffer, at + 1, t.link, out, verbatim, replacement);
                out.close_group(open);
                at = t.link;
                break;
            }
            case TokenKind::Close:
                break;
        }
        ++at;
    }
}

}  // namespace token_buffer_detail

std::uint32_t TokenBuffer::add_span(const Span& span) {
    if (span == Span::call_site()) return 0;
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
        const TokenBuffer copy(other);
        append(copy, first, end);
        return;
    }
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
        if (t->text_length != 0) {
            if (piece_start == kNoToken) {
                piece_start = t->text_offset;
            } else if (t->text_offset != piece_end) {
                in_one_piece = false;
            }
            piece_end = t->text_offset + t->text_length;
        }
        t->flags = 0;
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
    text_.resize(text_start + text_bytes);
    for (TokenIndex k = first; k < end; ++k) {
        const Token& source = other.tokens_[k];
        if (source.text_length == 0) continue;
        std::memcpy(text_.data() + tokens_[at + (k - first)].text_offset,
                    other.text_.data() + source.text_offset, source.text_length);
    }
}

void print_into(const TokenBuffer& buffer, TokenIndex first, TokenIndex end, TokenBuffer& out,
                const PlainArray<TokenIndex>& replaced, Str name) {
    token_buffer_detail::Replacement replacement{&replaced, 0, name};
    token_buffer_detail::print_level_into(buffer, first, end, out, false, replacement);
}

}  // namespace velk::syntax
