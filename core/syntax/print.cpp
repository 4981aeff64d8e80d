#include "syntax/print.hpp"

#include <cstdint>

#include "token/str.hpp"
#include "token/token_buffer.hpp"

namespace velk::syntax {

namespace print_detail {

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

class Printer {
  public:
    Printer(const Syntax& syntax, TokenBuffer& out, LifetimeRenaming renaming)
        : tokens_(syntax.tokens), flags_(syntax.flags), out_(out), renaming_(renaming) {}

    // The tokens from `at` up to `end` (exclusive) at one nesting level.
    void print_level(TokenIndex at, TokenIndex end, bool verbatim_group) {
        while (at < end) {
            if (renamed_here(at)) {
                out_.push_punct('\'', Spacing::Joint, 0, kNoOrigin);
                out_.push_ident(renaming_.name, 0, kNoOrigin);
                at += 2;
                continue;
            }
            const Token& t = tokens_[at];
            const std::uint8_t flags = flags_[at];
            const bool verbatim = verbatim_group || (flags & kVerbatim) != 0;
            if (!verbatim && (flags & kDropped) != 0) {
                if (t.kind == TokenKind::Open) {
                    print_level(at + 1, t.link, false);
                    at = t.link;
                }
                ++at;
                continue;
            }
            switch (t.kind) {
                case TokenKind::Ident: {
                    const bool keep = verbatim || (flags & kTakenKeyword) == 0;
                    out_.push_ident(tokens_.text(at), out_.copy_span(tokens_, t.span),
                                    keep ? t.link : kNoOrigin);
                    break;
                }
                case TokenKind::Literal:
                    if (!verbatim && (flags & kSplitIndex) != 0) {
                        push_split_index(tokens_.text(at), tokens_.span(at), out_);
                    } else {
                        out_.push_literal(tokens_.text(at), out_.copy_span(tokens_, t.span),
                                          t.link);
                    }
                    break;
                case TokenKind::Punct:
                    print_punct(at, verbatim);
                    break;
                case TokenKind::Open: {
                    const TokenIndex open =
                        out_.open_group(t.delimiter, out_.copy_span(tokens_, t.span));
                    print_level(at + 1, t.link, verbatim);
                    out_.close_group(open);
                    at = t.link;
                    break;
                }
                case TokenKind::Close:
                    break;
            }
            ++at;
        }
    }

  private:
    // The renamed lifetimes are met in token order.
    [[nodiscard]] bool renamed_here(TokenIndex token) {
        if (next_ >= renaming_.count || renaming_.apostrophes[next_] != token) return false;
        ++next_;
        return true;
    }

    // A punctuation character the grammar took is written alone, or joint as
    // the first characters of an operator; one it kept verbatim as received.
    void print_punct(TokenIndex at, bool verbatim) {
        const Token& t = tokens_[at];
        const std::uint32_t span = out_.copy_span(tokens_, t.span);
        if (verbatim) {
            out_.push_punct(tokens_.punct_char(at), t.spacing, span, t.link);
            return;
        }
        const Spacing spacing = (flags_[at] & kTakenJoint) != 0 ? Spacing::Joint : Spacing::Alone;
        out_.push_punct(tokens_.punct_char(at), spacing, span, kNoOrigin);
    }

    const TokenBuffer& tokens_;
    const PlainArray<std::uint8_t>& flags_;
    TokenBuffer& out_;
    LifetimeRenaming renaming_;
    std::size_t next_ = 0;
};

}  // namespace print_detail

void print(const Syntax& syntax, TokenIndex first, TokenIndex end, TokenBuffer& out,
           LifetimeRenaming renaming) {
    print_detail::Printer(syntax, out, renaming).print_level(first, end, false);
}

TokenIndex first_printed_token(const Syntax& syntax, TokenIndex first, TokenIndex end) {
    for (TokenIndex t = first; t < end; ++t) {
        if (syntax.tokens[t].kind == TokenKind::Close) continue;
        const std::uint8_t flags = syntax.flags[t];
        if ((flags & kDropped) == 0 || (flags & kVerbatim) != 0) return t;
    }
    return kNoToken;
}

}  // namespace velk::syntax
