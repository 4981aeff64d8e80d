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
#include "token/plain_array.hpp"
#include "token/str.hpp"
#include "token/text.hpp"

#include <cstdint>
#include <cstring>

namespace velk::text_runs_detail {

using syntax::Token;
using syntax::TokenBuffer;
using syntax::TokenIndex;
using syntax::TokenKind;

// The output tokens as plain arrays. Every loop here runs once a token, and
// at -Og, as the core is built for a proc macro, every accessor of
// TokenBuffer, the arrays and Str stays a call.
struct Tokens {
    explicit Tokens(TokenBuffer& buffer)
        : first(buffer.empty() ? nullptr : &buffer.at(0)),
          text(buffer.text_data()),
          count(static_cast<TokenIndex>(buffer.size())) {}

    Token* first;
    const char* text;
    TokenIndex count;
};

// Which bytes an ASCII identifier may start with and go on with.
enum IdentByte : std::uint8_t { kGoesOn = 1, kStarts = 2 };
struct IdentBytes {
    std::uint8_t of[256];
};
constexpr IdentBytes kIdentBytes = [] {
    IdentBytes bytes{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        bytes.of[c] =
            static_cast<std::uint8_t>((letter ? kStarts | kGoesOn : 0) | (digit ? kGoesOn : 0));
    }
    return bytes;
}();

[[nodiscard]] bool is_ascii_identifier(const char* text, std::size_t size) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text);
    if (size == 0 || (kIdentBytes.of[bytes[0]] & kStarts) == 0) return false;
    for (std::size_t k = 1; k < size; ++k) {
        if ((kIdentBytes.of[bytes[k]] & kGoesOn) == 0) return false;
    }
    return true;
}

[[nodiscard]] bool is_raw(const char* text, std::size_t size) {
    return size > 2 && text[0] == 'r' && text[1] == '#';
}

// The names `Ident::new_raw` refuses.
[[nodiscard]] bool is_raw_identifier(const char* text, std::size_t size) {
    if (!is_raw(text, size)) return false;
    const Str name(text + 2, size - 2);
    return is_ascii_identifier(text + 2, size - 2) && name != "_" && name != "crate" &&
           name != "self" && name != "Self" && name != "super";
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
    PlainArray<const VelkToken*> leaves_;
};

// How a token that goes into text looks to the token before it.
struct Next {
    enum Kind : std::uint8_t { Other, PlainIdent, Punct };
    Kind kind = Other;
    char ch = 0;
};

// The token's span as the bridge makes it: a VelkSpanKind in `span_kind` and
// the input handle in `span`.
void resolve_span(const TokenBuffer& buffer, TokenIndex k, Token& t) {
    const std::uint32_t raw = t.span;
    VelkSpanKind kind = VELK_SPAN_CALL_SITE;
    std::uint32_t handle = 0;
    if ((raw & syntax::kCompilerSpan) != 0) {
        kind = VELK_SPAN_INPUT;
        handle = raw & ~syntax::kCompilerSpan;
    } else if (raw != 0) {
        // Text spans belong to the C++ tools' own lexer and cannot reach
        // here from the compiler; the call site is the only place left to
        // point at.
        const Span span = buffer.span(k);
        if (span.origin == Span::Origin::Compiler) {
            kind = span.resolves_at_call_site ? VELK_SPAN_LOCATED_AT : VELK_SPAN_INPUT;
            handle = span.handle;
        }
    }
    t.span_kind = static_cast<std::uint8_t>(kind);
    t.span = handle;
}

// What the pass over the tokens found: for every token whether it goes into
// text (an open token: the whole group; a close token is never marked), and
// the bytes that the text of every such token takes, short runs included:
// the room to reserve for the runs' text, which is written through checked
// appends all the same.
struct Plan {
    PlainArray<std::uint8_t> in_text;
    std::size_t text_room = 0;
};

// Resolves every token's span and plans which go into text. Walks from the
// back: a token's place depends on the token after it, and a group's on
// everything inside it.
[[nodiscard]] Plan plan(TokenBuffer& buffer, const Tokens& tokens, InputLeaves& input) {
    struct Contents {
        bool all_in_text = true;
        Next next;
    };
    Plan plan;
    plan.in_text.resize(tokens.count, 0);
    std::uint8_t* const flags = plan.in_text.data();
    std::size_t room = 0;
    // The innermost group around the token is a local: each token reads what
    // the one after it wrote, and a round trip through memory would stall
    // on every token. The groups around it wait in `outer`.
    Contents inner;
    PlainArray<Contents> outer;
    for (TokenIndex k = tokens.count; k-- > 0;) {
        Token& token = tokens.first[k];
        resolve_span(buffer, k, token);
        if (token.kind == TokenKind::Close) {
            outer.push_back(inner);
            inner = Contents{};
            continue;
        }
        const bool call_site = token.span_kind == VELK_SPAN_CALL_SITE;
        bool yes = false;
        Next next;
        if (token.kind == TokenKind::Open) {
            if (!outer.empty()) {  // else unbalanced: left to the bridge to report
                yes = inner.all_in_text && call_site && token.delimiter != Delimiter::None;
                inner = outer.back();
                outer.pop_back();
            }
            // A space and the delimiter, before the group and after it.
            if (yes) room += 4;
        } else if (call_site) {
            const char* const text = tokens.text + token.text_offset;
            const std::size_t size = token.text_length;
            if (token.kind == TokenKind::Ident) {
                yes = is_ascii_identifier(text, size);
                if (yes) {
                    next.kind = Next::PlainIdent;
                } else {
                    yes = is_raw_identifier(text, size);
                }
            } else if (token.kind == TokenKind::Literal) {
                yes = size != 0 && text[0] != '-' && input.is_copy(tokens, token);
            } else {
                const char ch = text[0];
                const Next after = inner.next;
                if (token.spacing == Spacing::Alone) {
                    yes = ch != '\'';
                } else if (ch == '\'') {
                    yes = after.kind == Next::PlainIdent;
                } else {
                    yes = after.kind == Next::Punct && after.ch != '\'' &&
                          !(ch == '/' && (after.ch == '/' || after.ch == '*'));
                }
                if (yes) next = Next{Next::Punct, ch};
            }
            // A space and the text.
            if (yes) room += 1 + size;
        }
        flags[k] = yes;
        inner.all_in_text = inner.all_in_text && yes;
        inner.next = next;
    }
    plan.text_room = room;
    return plan;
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

// Appends the text of the run from `k` to `out` and returns one past its
// last token: a space between tokens except after a joint punct, and a space
// first, so that a leading `#!` is never read as a shebang line.
[[nodiscard]] TokenIndex run_text(const Tokens& tokens, const std::uint8_t* flags, TokenIndex k,
                                  Text& out) {
    static constexpr char kOpen[] = "({[";  // indexed by Delimiter
    static constexpr char kClose[] = ")}]";
    const Token* const first = tokens.first;
    bool joint_before = false;
    TokenIndex at = k;
    while (at < tokens.count && flags[at] != 0) {
        // A marked open token stands for its whole group.
        const TokenIndex end = first[at].kind == TokenKind::Open ? first[at].link : at;
        for (; at <= end; ++at) {
            const Token& t = first[at];
            if (!joint_before) out.push_back(' ');
            joint_before = false;
            const auto delimiter = static_cast<std::size_t>(t.delimiter);
            if (t.kind == TokenKind::Open) {
                out.push_back(kOpen[delimiter]);
            } else if (t.kind == TokenKind::Close) {
                out.push_back(kClose[delimiter]);
            } else {
                out.append(Str(tokens.text + t.text_offset, t.text_length));
                joint_before = t.kind == TokenKind::Punct && t.spacing == Spacing::Joint;
            }
        }
    }
    return at;
}

}  // namespace velk::text_runs_detail

namespace velk::ffi {

void resolve_spans(syntax::TokenBuffer& buffer) {
    const text_runs_detail::Tokens tokens(buffer);
    for (syntax::TokenIndex k = 0; k < tokens.count; ++k) {
        text_runs_detail::resolve_span(buffer, k, tokens.first[k]);
    }
}

bool write_runs(syntax::TokenBuffer& buffer, const VelkToken* input, std::size_t input_count,
                PlainArray<VelkTextRun>& runs, Text& text) {
    using syntax::TokenIndex;
    const text_runs_detail::Tokens tokens(buffer);
    text_runs_detail::InputLeaves leaves(input, input_count);
    const text_runs_detail::Plan plan = text_runs_detail::plan(buffer, tokens, leaves);
    const std::uint8_t* const flags = plan.in_text.data();
    text.reserve(plan.text_room);
    TokenIndex k = 0;
    while (k < tokens.count) {
        if (flags[k] == 0 || text_runs_detail::is_short_run(tokens, flags, k)) {
            ++k;
            continue;
        }
        const std::size_t start = text.size();
        const TokenIndex end = text_runs_detail::run_text(tokens, flags, k, text);
        if (text.size() > UINT32_MAX) return false;
        runs.push_back(VelkTextRun{k, end, static_cast<std::uint32_t>(start),
                                   static_cast<std::uint32_t>(text.size() - start)});
        k = end;
    }
    return true;
}

}  // namespace velk::ffi
