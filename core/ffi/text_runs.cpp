// The compiler reads every token of a text given to `TokenStream::from_str`
// with the call-site span, so a token may go into a run only when reading the
// run back gives that very token. Tokens are separated by a space except
// after a joint punct, and the compiler makes a punct joint exactly when
// another punct follows it unspaced. So, in a run:
//  - a joint punct is followed by a punct other than `'` (a lifetime is no
//    punct to the compiler: `&'a` reads `&` as alone);
//  - `'` is joint and followed by a plain identifier: a lifetime (any other
//    `'` would start a character literal);
//  - `/` is never joined to `/` or `*`, which would start a comment;
//  - an identifier is ASCII (the compiler checks and normalises others, as
//    it does for `Ident::new`);
//  - a literal is an unchanged copy of one the compiler handed over (its text
//    reads back as itself) and not negative (`-1` reads as two tokens);
//  - a group has a visible delimiter, the call-site span and only such tokens
//    inside.
// Runs of one or two tokens stay tokens: for so few, the compiler reads a
// text at about the cost of taking them one by one.
#include "ffi/text_runs.hpp"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace velk::text_runs_detail {

using syntax::Token;
using syntax::TokenBuffer;
using syntax::TokenIndex;
using syntax::TokenKind;

// The output tokens as plain arrays. Every loop here runs once a token, and
// at -Og, as the core is built for a proc macro, every accessor of
// TokenBuffer, std::vector and std::string_view stays a call.
struct Tokens {
    explicit Tokens(const TokenBuffer& buffer)
        : buffer(buffer),
          first(buffer.data()),
          text(buffer.text_data()),
          count(static_cast<TokenIndex>(buffer.size())) {}

    const TokenBuffer& buffer;
    const Token* first;
    const char* text;
    TokenIndex count;
};

[[nodiscard]] bool is_ascii_identifier(const char* text, std::size_t size) {
    if (size == 0) return false;
    for (std::size_t k = 0; k < size; ++k) {
        const char c = text[k];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(k > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

[[nodiscard]] bool is_raw(const char* text, std::size_t size) {
    return size > 2 && text[0] == 'r' && text[1] == '#';
}

// The names `Ident::new_raw` refuses.
[[nodiscard]] bool is_raw_identifier(const char* text, std::size_t size) {
    if (!is_raw(text, size)) return false;
    const std::string_view name(text + 2, size - 2);
    return is_ascii_identifier(text + 2, size - 2) && name != "_" && name != "crate" &&
           name != "self" && name != "Self" && name != "super";
}

// How the bridge is to make a token's span: a VelkSpanKind and a handle.
struct SpanRef {
    std::uint8_t kind = VELK_SPAN_CALL_SITE;
    std::uint32_t handle = 0;
};

// Almost every output token has the call site or an input span, which the
// token holds itself; only located spans are looked up in the table.
[[nodiscard]] SpanRef span_of(const Tokens& tokens, TokenIndex k) {
    const std::uint32_t raw = tokens.first[k].span;
    if (raw == 0) return {};
    if ((raw & syntax::kCompilerSpan) != 0) return {VELK_SPAN_INPUT, raw & ~syntax::kCompilerSpan};
    const Span span = tokens.buffer.span(k);
    // Text spans belong to the C++ tools' own lexer and cannot reach here
    // from the compiler; the call site is the only place left to point at.
    if (span.origin != Span::Origin::Compiler) return {};
    return {span.resolves_at_call_site ? VELK_SPAN_LOCATED_AT : VELK_SPAN_INPUT, span.handle};
}

[[nodiscard]] std::uint8_t entry_kind(TokenKind kind) {
    switch (kind) {
        case TokenKind::Ident:
            return VELK_IDENT;
        case TokenKind::Literal:
            return VELK_LITERAL;
        case TokenKind::Open:
            return VELK_GROUP;
        case TokenKind::Close:
            return VELK_GROUP_END;
        default:
            return VELK_PUNCT;
    }
}

// The input's idents, puncts and literals in order: what `origin` counts.
// Indexed only when a literal asks, which few outputs have.
class InputLeaves {
  public:
    InputLeaves(const VelkToken* input, std::size_t count) : input_(input), count_(count) {}

    // Whether `t` copies the text of its origin unchanged.
    [[nodiscard]] bool is_copy(const Tokens& tokens, const Token& t) {
        if (t.link == VELK_NO_ORIGIN) return false;
        if (leaves_.empty()) index();
        if (t.link >= leaves_.size()) return false;
        const VelkToken& original = *leaves_[t.link];
        return original.kind == entry_kind(t.kind) && original.text_len == t.text_length &&
               std::memcmp(original.text, tokens.text + t.text_offset, t.text_length) == 0;
    }

  private:
    void index() {
        for (std::size_t k = 0; k < count_; ++k) {
            const std::uint8_t kind = input_[k].kind;
            if (kind == VELK_IDENT || kind == VELK_PUNCT || kind == VELK_LITERAL) {
                leaves_.push_back(&input_[k]);
            }
        }
    }

    const VelkToken* input_;
    std::size_t count_;
    std::vector<const VelkToken*> leaves_;
};

// How a token that goes into text looks to the token before it.
struct Next {
    enum Kind : std::uint8_t { Other, PlainIdent, Punct };
    Kind kind = Other;
    char ch = 0;
};

// Whether a leaf with the call-site span may go into text, given what
// follows it; `looks` is set to how it looks to the token before it.
[[nodiscard]] bool leaf_in_text(const Tokens& tokens, const Token& t, Next after,
                                InputLeaves& input, Next& looks) {
    const char* const text = tokens.text + t.text_offset;
    const std::size_t size = t.text_length;
    if (t.kind == TokenKind::Ident) {
        if (is_ascii_identifier(text, size)) {
            looks = {Next::PlainIdent};
            return true;
        }
        return is_raw_identifier(text, size);
    }
    if (t.kind == TokenKind::Literal) {
        return size != 0 && text[0] != '-' && input.is_copy(tokens, t);
    }
    const char ch = text[0];
    looks = {Next::Punct, ch};
    if (t.spacing == Spacing::Alone) return ch != '\'';
    if (ch == '\'') return after.kind == Next::PlainIdent;
    return after.kind == Next::Punct && after.ch != '\'' &&
           !(ch == '/' && (after.ch == '/' || after.ch == '*'));
}

// For every token whether it goes into text (an open token: the whole group;
// a close token is never marked). Walks from the back: a token's place
// depends on the token after it, and a group's on everything inside it.
[[nodiscard]] std::vector<std::uint8_t> plan(const Tokens& tokens, InputLeaves& input) {
    struct Contents {
        bool all_in_text = true;
        Next next;
    };
    std::vector<std::uint8_t> in_text(tokens.count, 0);
    std::vector<Contents> groups(16);
    Contents* open = groups.data();  // the groups around the token, innermost at `depth`
    std::uint8_t* const flags = in_text.data();
    std::size_t depth = 0;
    for (TokenIndex k = tokens.count; k-- > 0;) {
        const Token& token = tokens.first[k];
        if (token.kind == TokenKind::Close) {
            if (++depth == groups.size()) {
                groups.resize(2 * depth);
                open = groups.data();
            }
            open[depth] = Contents{};
            continue;
        }
        const bool call_site = token.span == 0 || span_of(tokens, k).kind == VELK_SPAN_CALL_SITE;
        bool yes = false;
        Next next;
        if (token.kind == TokenKind::Open) {
            if (depth > 0) {  // else unbalanced: left to the bridge to report
                yes = open[depth].all_in_text && call_site && token.delimiter != Delimiter::None;
                --depth;
            }
        } else if (call_site) {
            Next looks;
            yes = leaf_in_text(tokens, token, open[depth].next, input, looks);
            if (yes) next = looks;
        }
        flags[k] = yes;
        Contents& around = open[depth];
        around.all_in_text = around.all_in_text && yes;
        around.next = next;
    }
    return in_text;
}

// Whether the run at `k` is a few plain tokens: to the compiler, reading a
// text costs about as much as taking two or three tokens one by one.
[[nodiscard]] bool is_short_run(const Tokens& tokens, const std::uint8_t* flags, TokenIndex k) {
    constexpr TokenIndex kShortest = 3;
    for (TokenIndex j = k; j < k + kShortest; ++j) {
        if (j == tokens.count || flags[j] == 0) return true;
        if (tokens.first[j].kind == TokenKind::Open) return false;
    }
    return false;
}

// Writes entries and their texts front to back into arrays sized for the
// worst case: an entry a token, and a token's text with a separator or a
// delimiter and a separator.
class Writer {
  public:
    Writer(const Tokens& tokens, VelkToken* entries, char* text)
        : tokens_(tokens), entries_(entries), first_entry_(entries), text_(text) {}

    [[nodiscard]] std::size_t entries_written() const {
        return static_cast<std::size_t>(entries_ - first_entry_);
    }
    [[nodiscard]] char* text_end() const { return text_; }

    // Token `k` as an entry of its own.
    void entry(TokenIndex k) {
        const Token& t = tokens_.first[k];
        VelkToken& out = *entries_++;
        out.kind = entry_kind(t.kind);
        out.origin = VELK_NO_ORIGIN;
        if (t.kind == TokenKind::Close) return;
        const SpanRef span = span_of(tokens_, k);
        out.span_kind = span.kind;
        out.span = span.handle;
        if (t.kind == TokenKind::Open) {
            out.delimiter = static_cast<std::uint8_t>(t.delimiter);
            return;
        }
        if (t.kind == TokenKind::Punct && t.spacing == Spacing::Joint) out.spacing = VELK_JOINT;
        out.origin = t.link;
        out.text_len = t.text_length;
        if (t.text_length == 0) return;
        out.text = text_;
        std::memcpy(text_, tokens_.text + t.text_offset, t.text_length);
        text_ += t.text_length;
    }

    // The run of marked tokens from `k` as one entry, a space between tokens
    // except after a joint punct. It starts with a space, so that a leading
    // `#!` is never read as a shebang line. Returns the index after the run,
    // or `k` when the run's text is too long for an entry.
    [[nodiscard]] TokenIndex run(TokenIndex k, const std::uint8_t* flags) {
        static constexpr char kOpen[] = "({[";  // indexed by Delimiter
        static constexpr char kClose[] = ")}]";
        char* const start = text_;
        const Token* const first = tokens_.first;
        bool joint_before = false;
        TokenIndex at = k;
        while (at < tokens_.count && flags[at] != 0) {
            // A marked open token stands for its whole group.
            const TokenIndex end = first[at].kind == TokenKind::Open ? first[at].link : at;
            for (; at <= end; ++at) {
                const Token& t = first[at];
                if (!joint_before) *text_++ = ' ';
                joint_before = false;
                const auto delimiter = static_cast<std::size_t>(t.delimiter);
                if (t.kind == TokenKind::Open) {
                    *text_++ = kOpen[delimiter];
                } else if (t.kind == TokenKind::Close) {
                    *text_++ = kClose[delimiter];
                } else {
                    std::memcpy(text_, tokens_.text + t.text_offset, t.text_length);
                    text_ += t.text_length;
                    joint_before = t.kind == TokenKind::Punct && t.spacing == Spacing::Joint;
                }
            }
        }
        const auto length = static_cast<std::size_t>(text_ - start);
        if (length > UINT32_MAX) return k;
        VelkToken& out = *entries_++;
        out.kind = VELK_TEXT;
        out.span_kind = VELK_SPAN_CALL_SITE;
        out.origin = VELK_NO_ORIGIN;
        out.text = start;
        out.text_len = static_cast<std::uint32_t>(length);
        return at;
    }

  private:
    const Tokens& tokens_;
    VelkToken* entries_;
    VelkToken* const first_entry_;
    char* text_;
};

}  // namespace velk::text_runs_detail

namespace velk::ffi {

bool write_output(const syntax::TokenBuffer& buffer, const VelkToken* input,
                  std::size_t input_count, bool with_runs, std::vector<VelkToken>& entries,
                  std::string& text) {
    using text_runs_detail::Writer;
    const text_runs_detail::Tokens tokens(buffer);
    std::size_t text_bytes = 0;
    for (syntax::TokenIndex k = 0; k < tokens.count; ++k) {
        text_bytes += tokens.first[k].text_length + 2;
    }
    // Sized in full before anything is written, so the text never moves under
    // the entries that point into it; cut to what was written at the end.
    entries.resize(tokens.count);
    text.resize(text_bytes);
    Writer writer(tokens, entries.data(), text.data());
    if (with_runs) {
        text_runs_detail::InputLeaves leaves(input, input_count);
        const std::vector<std::uint8_t> in_text = text_runs_detail::plan(tokens, leaves);
        const std::uint8_t* const flags = in_text.data();
        syntax::TokenIndex k = 0;
        while (k < tokens.count) {
            if (flags[k] == 0 || text_runs_detail::is_short_run(tokens, flags, k)) {
                writer.entry(k++);
            } else if (const syntax::TokenIndex next = writer.run(k, flags); next != k) {
                k = next;
            } else {
                return false;
            }
        }
    } else {
        for (syntax::TokenIndex k = 0; k < tokens.count; ++k) writer.entry(k);
    }
    entries.resize(writer.entries_written());
    text.resize(static_cast<std::size_t>(writer.text_end() - text.data()));
    return true;
}

}  // namespace velk::ffi
