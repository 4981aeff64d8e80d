/*
 * Splits a token stream into runs of ordinary code and the `compile_error!` invocations between
 * them, decoding each message from its string literal. split_compile_errors tries invocation_at at
 * each top-level position: a match becomes a CompileError and the scan jumps past it, anything
 * else is added token by token to the current run. Decoding goes through string_literal_value,
 * which sends raw strings and escaped strings down separate paths. Failure at any step means "not
 * an invocation", so such tokens stay in the code and nothing is dropped.
 */
#include "compile_errors.hpp"

#include <cstdint>
#include <utility>

namespace velk::compile_errors_detail {

using Trees = std::vector<TokenTree>;

// Appends `c` as one to four UTF-8 bytes, six bits to each continuation byte. U+00E9 takes the
// second branch: 0xC0 | 3 is 0xC3 and 0x80 | 0x29 is 0xA9. There is no range check here;
// unicode_escape rejects surrogates and values above 0x10FFFF before calling.
void append_utf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

[[nodiscard]] std::optional<std::uint32_t> hex_value(std::string_view digits) {
    if (digits.empty() || digits.size() > 6) return std::nullopt;
    std::uint32_t value = 0;
    for (const char d : digits) {
        // Each digit moves the earlier ones up four bits: "41" goes from 4 to 0x40 | 1, which is
        // 65.
        value <<= 4;
        if (d >= '0' && d <= '9') {
            value |= static_cast<std::uint32_t>(d - '0');
        } else if (d >= 'a' && d <= 'f') {
            value |= static_cast<std::uint32_t>(d - 'a' + 10);
        } else if (d >= 'A' && d <= 'F') {
            value |= static_cast<std::uint32_t>(d - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return value;
}

[[nodiscard]] bool is_escape_continuation_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// `\u{...}` starting at `body[at]` (the `u`); advances `at` past the `}`.
[[nodiscard]] bool unicode_escape(std::string_view body, std::size_t& at, std::string& out) {
    if (at + 1 >= body.size() || body[at + 1] != '{') return false;
    const std::size_t close = body.find('}', at + 2);
    if (close == std::string_view::npos) return false;
    std::string digits;
    for (const char d : body.substr(at + 2, close - at - 2)) {
        // Underscores only separate digits and are dropped before the length check, so `1_F600`
        // counts as five digits.
        if (d != '_') digits += d;
    }
    const std::optional<std::uint32_t> value = hex_value(digits);
    // Surrogates and values above 0x10FFFF are not Unicode scalar values and have no valid UTF-8
    // form.
    if (!value || *value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF)) return false;
    append_utf8(static_cast<char32_t>(*value), out);
    // Stops on the `}` rather than after it, because the loop in unescape steps once more.
    at = close;
    return true;
}

// One escape starting at `body[at]` (just after the backslash); advances `at`
// to the escape's last character.
[[nodiscard]] bool escape(std::string_view body, std::size_t& at, std::string& out) {
    switch (body[at]) {
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case '\\': out += '\\'; return true;
        case '0': out += '\0'; return true;
        case '\'': out += '\''; return true;
        case '"': out += '"'; return true;
        case 'x': {
            // Both digits must lie inside the body, so `at + 2` has to be a valid index.
            if (at + 2 >= body.size()) return false;
            const std::optional<std::uint32_t> value = hex_value(body.substr(at + 1, 2));
            // In a string literal `\x` reaches only ASCII; a larger value would also put a lone
            // non-ASCII byte into UTF-8 text.
            if (!value || *value > 0x7F) return false;
            out += static_cast<char>(*value);
            at += 2;
            return true;
        }
        case 'u': return unicode_escape(body, at, out);
        case '\n':
        case '\r':
            // A line continuation: the break and the next line's indent vanish.
            while (at + 1 < body.size() && is_escape_continuation_space(body[at + 1])) ++at;
            return true;
        default: return false;
    }
}

// Decodes the text between the quotes. A single bad escape discards the whole result, so callers
// get the full value or nothing.
[[nodiscard]] std::optional<std::string> unescape(std::string_view body) {
    std::string out;
    for (std::size_t at = 0; at < body.size(); ++at) {
        if (body[at] != '\\') {
            out += body[at];
            continue;
        }
        // Steps from the backslash to the escape character. The end test must run first, since
        // escape reads `body[at]` unchecked and a body may end in a lone backslash.
        if (++at == body.size() || !escape(body, at, out)) return std::nullopt;
    }
    return out;
}

// `"..."#...` after the `r` of a raw string.
[[nodiscard]] std::optional<std::string> raw_string_value(std::string_view rest) {
    // The position of the first character other than `#` is also the number of hashes. For `r"x"`
    // it is 0 and the closing mark is just a quote.
    const std::size_t hashes = rest.find_first_not_of('#');
    if (hashes == std::string_view::npos || rest[hashes] != '"') return std::nullopt;
    const std::string closing = "\"" + std::string(hashes, '#');
    // The length test keeps one quote from serving as both opening and closing: `#"#` ends with
    // `"#` but has 3 characters where 4 are needed, and the subtraction below would wrap around.
    if (rest.size() < 2 * hashes + 2 || !rest.ends_with(closing)) return std::nullopt;
    // For `#"x"#`, one hash and five characters, this takes one character from index 2.
    // Backslashes stay as written, since raw strings have no escapes.
    return std::string(rest.substr(hashes + 1, rest.size() - 2 * hashes - 2));
}

[[nodiscard]] bool is_punct(const Trees& trees, std::size_t i, char ch) {
    return i < trees.size() && trees[i].punct() != nullptr && trees[i].punct()->ch == ch;
}

[[nodiscard]] bool is_ident(const Trees& trees, std::size_t i, std::string_view text) {
    return i < trees.size() && trees[i].ident() != nullptr && trees[i].ident()->text == text;
}

// `::` arrives as two punctuation tokens. The first must be joint, so two colons written apart do
// not form a separator.
[[nodiscard]] bool path_separator_at(const Trees& trees, std::size_t i) {
    return is_punct(trees, i, ':') && trees[i].punct()->spacing == Spacing::Joint &&
           is_punct(trees, i + 1, ':');
}

// Past an optional `::core::`, `core::`, `::std::` or `std::` prefix.
[[nodiscard]] std::size_t skip_macro_path_prefix(const Trees& trees, std::size_t i) {
    std::size_t at = i;
    const bool leading_separator = path_separator_at(trees, at);
    if (leading_separator) at += 2;
    if ((is_ident(trees, at, "core") || is_ident(trees, at, "std")) &&
        path_separator_at(trees, at + 1)) {
        // Skips the crate name and two colons: in `::core::compile_error` the name is at index 2
        // and the result is 5.
        return at + 3;
    }
    // Without a crate name, only a leading `::` is skipped; an ordinary token leaves the index
    // unchanged.
    return leading_separator ? i + 2 : i;
}

// The compile-error invocation starting at `i`, and the index after it.
[[nodiscard]] std::optional<std::pair<expand::CompileError, std::size_t>> invocation_at(
    const Trees& trees, std::size_t i) {
    std::size_t at = skip_macro_path_prefix(trees, i);
    if (!is_ident(trees, at, "compile_error") || !is_punct(trees, at + 1, '!')) return std::nullopt;
    at += 2;
    if (at >= trees.size() || trees[at].group() == nullptr) return std::nullopt;
    const Group& arguments = *trees[at].group();
    // Only a lone literal can be decoded here. An invocation with other arguments, such as a
    // nested `concat!(...)`, remains part of the code.
    if (arguments.stream.size() != 1 || arguments.stream.trees[0].literal() == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> message =
        expand::string_literal_value(arguments.stream.trees[0].literal()->text);
    if (!message) return std::nullopt;
    ++at;
    // A `;` after the parenthesis or bracket form belongs to the invocation and is consumed, so it
    // does not become a code run of its own. The brace form needs none, and a `;` after it stays
    // code.
    if (arguments.delimiter != Delimiter::Brace && is_punct(trees, at, ';')) ++at;
    // The span is taken at `i`, before any path prefix, so it covers the leading `::` or crate
    // name rather than `compile_error`.
    return std::pair{expand::CompileError{std::move(*message), trees[i].span()}, at};
}

}  // namespace velk::compile_errors_detail

namespace velk::expand {

std::optional<std::string> string_literal_value(std::string_view literal) {
    if (literal.starts_with('r')) return compile_errors_detail::raw_string_value(literal.substr(1));
    // The size test refuses a single `"`, which would otherwise pass as both quotes. Byte strings
    // and literals with a suffix fail the quote tests.
    if (literal.size() < 2 || !literal.starts_with('"') || !literal.ends_with('"')) {
        return std::nullopt;
    }
    return compile_errors_detail::unescape(literal.substr(1, literal.size() - 2));
}

std::vector<ExpansionPart> split_compile_errors(const TokenStream& result) {
    std::vector<ExpansionPart> parts;
    TokenStream code;
    std::size_t i = 0;
    while (i < result.size()) {
        auto invocation = compile_errors_detail::invocation_at(result.trees, i);
        if (!invocation) {
            // Groups are copied whole and not searched, so an invocation inside a function body
            // stays in the code.
            code.push(result.trees[i++]);
            continue;
        }
        // The pending run goes out before the error to preserve source order, and the exchange
        // leaves `code` empty for the next run. Two adjacent invocations therefore get no empty
        // part between them.
        if (!code.empty()) parts.emplace_back(std::exchange(code, {}));
        parts.emplace_back(std::move(invocation->first));
        i = invocation->second;
    }
    // Tokens after the last invocation are still pending here. An empty `result` yields no parts
    // at all.
    if (!code.empty()) parts.emplace_back(std::move(code));
    return parts;
}

}  // namespace velk::expand
