// The token tree: identifiers, punctuation characters, literals and delimited
// groups, each carrying a span. Tests, tools and fuzzers work on it; the derive
// itself reads and writes flat tokens (token/token_buffer.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "token/span.hpp"
#include "token/token.hpp"

namespace velk {

struct IdentHash {
    [[nodiscard]] std::size_t operator()(const Ident& i) const {
        return std::hash<std::string_view>{}(i.text.view());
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
