// Token trees from fuzzer bytes, and back.
//
// The bytes are read as a little program of token operations, so that every
// input, however mangled, yields a token tree the compiler could have handed to
// the derive: identifiers from a word list of Rust keywords and names (or
// spelled from the bytes), every punctuation character with both spacings,
// literals of every form, groups of every delimiter nested up to the limit the
// bridge lets through. `encode_tokens` writes a real token stream in the same
// form, so seeds made from fixtures start the fuzzer at real declarations.
#pragma once

#include <iterator>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.hpp"
#include "token/error.hpp"
#include "token_tree/token_tree.hpp"
#include "token_tree/entries.hpp"

namespace velk::fuzzing {

// Identifiers a declaration is made of: keywords, the derive's own words, the
// names of common types, traits and lifetimes.
inline constexpr std::string_view kWords[] = {
    "struct", "enum", "union", "pub", "crate", "in", "self", "Self", "super", "where",
    "for", "fn", "dyn", "impl", "unsafe", "extern", "const", "static", "mut", "ref",
    "as", "async", "await", "break", "continue", "else", "false", "true", "if", "let",
    "loop", "match", "mod", "move", "return", "trait", "type", "use", "while", "abstract",
    "become", "box", "do", "final", "macro", "override", "priv", "try", "typeof", "unsized",
    "virtual", "yield", "gen", "macro_rules", "_", "T", "U", "V", "K", "a",
    "b", "x", "data", "Item", "Output", "Vec", "Box", "Option", "Result", "Cow",
    "str", "u8", "u32", "usize", "i64", "f64", "bool", "char", "String", "PhantomData",
    "Fn", "FnMut", "FnOnce", "Iterator", "Clone", "Send", "Sync", "Sized", "Copy", "velk",
    "Velkable", "prove_covariance_manually", "r#prove_covariance_manually", "derive",
    "doc", "repr", "cfg", "allow", "inline", "core", "std", "mem", "transmute", "size_of",
    "r#type", "N", "__binding_0",
};

// The characters Rust punctuation is made of, the lifetime apostrophe included.
inline constexpr std::string_view kPunctChars = "=<>!~+-*/%^&|@.,;:#$?'";

inline constexpr std::string_view kLiterals[] = {
    "0", "1", "255", "1u8", "0x1F", "0o17", "0b1010_1010", "1_000", "1.0", "1e3",
    "2.5f32", "18446744073709551616u128", "-1", "\"\"", "\"text\"", "\"a\\\"b\"",
    "r\"raw\"", "r#\"raw \"# quote\"#", "b\"bytes\\x00\"", "br\"x\"", "'c'", "'\\n'",
    "'\\''", "b'a'", "c\"cstr\"", "\"\\u{1F600}\"", "\"\xC3\xA9\"", "'\xE2\x82\xAC'",
    "1usize", "3.", "0xFFu8", "\"multi\nline\"",
};

enum class TokenOp : std::uint8_t {
    Word,        // next byte: index into kWords
    Lifetime,    // next byte: index into kWords, after a joint apostrophe
    Punct,       // next byte: character and spacing
    Literal,     // next byte: index into kLiterals
    Open,        // next byte: delimiter
    Close,       //
    SpelledWord, // next byte: length (and raw flag), then that many name bytes
    StringText,  // next byte: length, then the string's bytes
};
inline constexpr std::uint8_t kTokenOpCount = 8;

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    [[nodiscard]] bool empty() const { return pos_ >= size_; }
    // 0 once the bytes are used up, so that a cut program still means something.
    std::uint8_t byte() { return empty() ? 0 : data_[pos_++]; }
    std::string_view bytes(std::size_t wanted) {
        const std::size_t n = wanted < size_ - pos_ ? wanted : size_ - pos_;
        const std::string_view out(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

namespace token_gen_detail {

// Maps any byte onto a character that may stand at that place in a name.
[[nodiscard]] inline char name_char(std::uint8_t b, bool first) {
    constexpr std::string_view start = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    constexpr std::string_view rest =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789";
    return first ? start[b % start.size()] : rest[b % rest.size()];
}

[[nodiscard]] inline std::string spelled_name(ByteReader& in) {
    const std::uint8_t head = in.byte();
    const std::size_t length = 1 + (head & 0x3F);
    const std::string_view raw = in.bytes(length);
    std::string name = (head & 0x40) ? "r#" : "";
    for (std::size_t k = 0; k < raw.size(); ++k) {
        name += name_char(static_cast<std::uint8_t>(raw[k]), k == 0);
    }
    if (raw.empty()) name += 'x';
    // `r#_` and friends are no identifiers; `_` alone is (the compiler's own).
    if (name == "r#_" || name == "r#self" || name == "r#Self" || name == "r#super" ||
        name == "r#crate") {
        name = name.substr(2);
    }
    return name;
}

// The string's bytes with every malformed UTF-8 byte replaced by '?'.
[[nodiscard]] inline std::string valid_utf8(std::string_view bytes) {
    std::string out;
    std::size_t k = 0;
    while (k < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[k]);
        std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3
                                        : (lead >> 3) == 30 ? 4 : 0;
        bool ok = len != 0 && k + len <= bytes.size();
        for (std::size_t j = 1; ok && j < len; ++j) {
            ok = (static_cast<unsigned char>(bytes[k + j]) & 0xC0) == 0x80;
        }
        if (ok && len > 1) {
            std::uint32_t scalar = lead & (0x7F >> len);
            for (std::size_t j = 1; j < len; ++j) {
                scalar = (scalar << 6) | (static_cast<unsigned char>(bytes[k + j]) & 0x3F);
            }
            constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = scalar >= kMin[len] && scalar <= 0x10FFFF && (scalar < 0xD800 || scalar > 0xDFFF);
        }
        if (!ok) {
            out += '?';
            ++k;
            continue;
        }
        out.append(bytes.substr(k, len));
        k += len;
    }
    return out;
}

// Groups under construction; the bottom entry is the stream itself.
class TreeBuilder {
public:
    TreeBuilder() { open_.push_back(Group{Delimiter::None, {}, Span::call_site()}); }

    void leaf(TokenTree tree) { open_.back().stream.push(std::move(tree)); }
    void open(Delimiter d) {
        if (open_.size() > kMaxGroupDepth) return;  // the bridge refuses deeper input
        open_.push_back(Group{d, {}, Span::call_site()});
    }
    void close() {
        if (open_.size() == 1) return;
        Group done = std::move(open_.back());
        open_.pop_back();
        open_.back().stream.push(std::move(done));
    }
    [[nodiscard]] TokenStream finish() && {
        while (open_.size() > 1) close();
        return std::move(open_.front().stream);
    }

private:
    std::vector<Group> open_;
};

inline void run_op(ByteReader& in, TreeBuilder& out) {
    const auto op = static_cast<TokenOp>(in.byte() % kTokenOpCount);
    switch (op) {
        case TokenOp::Word:
            out.leaf(Ident(std::string(kWords[in.byte() % std::size(kWords)])));
            break;
        case TokenOp::Lifetime:
            out.leaf(Punct{'\'', Spacing::Joint});
            out.leaf(Ident(std::string(kWords[in.byte() % std::size(kWords)])));
            break;
        case TokenOp::Punct: {
            const std::uint8_t b = in.byte();
            const char c = kPunctChars[b % kPunctChars.size()];
            out.leaf(Punct{c, (b / kPunctChars.size()) % 2 ? Spacing::Joint : Spacing::Alone});
            break;
        }
        case TokenOp::Literal:
            out.leaf(Literal{std::string(kLiterals[in.byte() % std::size(kLiterals)])});
            break;
        case TokenOp::Open:
            out.open(static_cast<Delimiter>(in.byte() % 4));
            break;
        case TokenOp::Close:
            out.close();
            break;
        case TokenOp::SpelledWord:
            out.leaf(Ident(spelled_name(in)));
            break;
        case TokenOp::StringText: {
            const std::string_view raw = in.bytes(in.byte());
            out.leaf(Literal{std::string(string_literal(valid_utf8(raw)).view())});
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Encoding

template <std::size_t N>
[[nodiscard]] int index_of(const std::string_view (&table)[N], std::string_view text) {
    for (std::size_t k = 0; k < N; ++k) {
        if (table[k] == text) return static_cast<int>(k);
    }
    return -1;
}

inline void put(std::string& out, TokenOp op) { out += static_cast<char>(op); }
inline void put(std::string& out, std::size_t b) { out += static_cast<char>(b & 0xFF); }

inline void encode_ident(std::string& out, std::string_view text) {
    if (const int k = index_of(kWords, text); k >= 0) {
        put(out, TokenOp::Word), put(out, static_cast<std::size_t>(k));
        return;
    }
    const bool raw = text.size() > 2 && text.starts_with("r#");
    std::string name(raw ? text.substr(2) : text);
    if (name.size() > 64) name.resize(64);
    put(out, TokenOp::SpelledWord);
    put(out, (name.size() - 1) | (raw ? 0x40 : 0));
    // The generator maps byte b to start[b % 53] / rest[b % 63]: find the byte.
    for (std::size_t k = 0; k < name.size(); ++k) {
        for (int b = 0; b < 256; ++b) {
            if (name_char(static_cast<std::uint8_t>(b), k == 0) == name[k]) {
                put(out, static_cast<std::size_t>(b));
                break;
            }
        }
    }
}

inline void encode_literal(std::string& out, const std::string& text) {
    if (const int k = index_of(kLiterals, text); k >= 0) {
        put(out, TokenOp::Literal), put(out, static_cast<std::size_t>(k));
        return;
    }
    // Any other literal becomes a string of its text: a literal all the same.
    const std::string body = text.size() > 255 ? text.substr(0, 255) : text;
    put(out, TokenOp::StringText), put(out, body.size());
    out += body;
}

inline void encode_punct(std::string& out, const Punct& punct) {
    const std::size_t c = kPunctChars.find(punct.ch);
    put(out, TokenOp::Punct);
    put(out, c + (punct.spacing == Spacing::Joint ? kPunctChars.size() : 0));
}

inline void encode_stream(std::string& out, const TokenStream& stream) {
    for (const TokenTree& tree : stream.trees) {
        if (const Ident* ident = tree.ident()) {
            encode_ident(out, ident->text);
        } else if (const Punct* punct = tree.punct()) {
            encode_punct(out, *punct);
        } else if (const velk::Literal* literal = tree.literal()) {
            encode_literal(out, literal->text);
        } else {
            const Group& group = *tree.group();
            put(out, TokenOp::Open), put(out, static_cast<std::size_t>(group.delimiter));
            encode_stream(out, group.stream);
            put(out, TokenOp::Close);
        }
    }
}

}  // namespace token_gen_detail

// The token tree that `in`'s bytes describe. Groups left open are closed.
[[nodiscard]] inline TokenStream generate_tokens(ByteReader& in) {
    token_gen_detail::TreeBuilder out;
    while (!in.empty()) token_gen_detail::run_op(in, out);
    return std::move(out).finish();
}

[[nodiscard]] inline TokenStream generate_tokens(const std::uint8_t* data, std::size_t size) {
    ByteReader in(data, size);
    return generate_tokens(in);
}

// Bytes that generate_tokens reads back as `stream` (names longer than 64
// characters cut, literals outside the table turned into strings).
[[nodiscard]] inline std::string encode_tokens(const TokenStream& stream) {
    std::string out;
    token_gen_detail::encode_stream(out, stream);
    return out;
}

}  // namespace velk::fuzzing
