// The token model shared by every layer: identifiers, punctuation characters,
// literals and delimited groups, each carrying a span.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "token/span.hpp"

namespace velk {

// Index of the input leaf token a token was copied from, so that the bridge can
// hand back the compiler's own token (raw identifiers, literal forms intact).
inline constexpr std::uint32_t kNoOrigin = 0xFFFFFFFFu;

enum class Spacing : std::uint8_t { Alone, Joint };
enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };

// An identifier. `text` is the identifier as printed: a raw identifier keeps its
// `r#` prefix. Identifiers compare and hash by text alone.
struct Ident {
    std::string text;
    Span span{};
    std::uint32_t origin = kNoOrigin;

    Ident() = default;
    Ident(std::string text_, Span span_ = Span::call_site(), std::uint32_t origin_ = kNoOrigin)
        : text(std::move(text_)), span(span_), origin(origin_) {}

    [[nodiscard]] bool is_raw() const { return text.size() > 2 && text[0] == 'r' && text[1] == '#'; }
    // The name without a raw prefix.
    [[nodiscard]] std::string_view unraw() const {
        return is_raw() ? std::string_view(text).substr(2) : std::string_view(text);
    }

    friend bool operator==(const Ident& a, const Ident& b) { return a.text == b.text; }
    friend bool operator==(const Ident& a, std::string_view b) { return a.text == b; }
};

struct IdentHash {
    [[nodiscard]] std::size_t operator()(const Ident& i) const {
        return std::hash<std::string>{}(i.text);
    }
};

struct Punct {
    char ch = 0;
    Spacing spacing = Spacing::Alone;
    Span span{};
    std::uint32_t origin = kNoOrigin;
};

// A literal, kept as written (`"msg"`, `1u8`, `r#"x"#`, `b'a'`, `c"z"`).
struct Literal {
    std::string text;
    Span span{};
    std::uint32_t origin = kNoOrigin;
};

struct TokenTree;

struct TokenStream {
    std::vector<TokenTree> trees;

    // Defined below TokenTree: clang instantiates the vector's constexpr
    // members where they are named, and needs the element type complete.
    [[nodiscard]] bool empty() const;
    [[nodiscard]] std::size_t size() const;
    void push(TokenTree tree);
    void append(const TokenStream& other);
    void append(TokenStream&& other);
};

// A delimited group. Its span starts at the opening delimiter: for lexed text it
// runs to just past the closing one; for the compiler's tokens it is the group's
// own span.
struct Group {
    Delimiter delimiter = Delimiter::Parenthesis;
    TokenStream stream;
    Span span{};
};

struct TokenTree {
    std::variant<Ident, Punct, Literal, Group> node;

    TokenTree(Ident i) : node(std::move(i)) {}
    TokenTree(Punct p) : node(p) {}
    TokenTree(Literal l) : node(std::move(l)) {}
    TokenTree(Group g) : node(std::move(g)) {}

    [[nodiscard]] const Ident* ident() const { return std::get_if<Ident>(&node); }
    [[nodiscard]] const Punct* punct() const { return std::get_if<Punct>(&node); }
    [[nodiscard]] const Literal* literal() const { return std::get_if<Literal>(&node); }
    [[nodiscard]] const Group* group() const { return std::get_if<Group>(&node); }
    [[nodiscard]] Span span() const;
};

inline bool TokenStream::empty() const { return trees.empty(); }
inline std::size_t TokenStream::size() const { return trees.size(); }

// Token text of a stream, one space between tokens except after a joint
// punctuation character: for tests, messages and debugging.
[[nodiscard]] std::string to_string(const TokenStream& stream);
[[nodiscard]] std::string to_string(const TokenTree& tree);

// Structural equality of kinds, texts, spacing and delimiters (spans ignored).
[[nodiscard]] bool same_tokens(const TokenStream& a, const TokenStream& b);

}  // namespace velk
