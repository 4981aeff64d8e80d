// What every layer says about a token: its spacing, its delimiter, the input
// token it was copied from, and an identifier with its span.
#pragma once

#include <cstdint>

#include "token/span.hpp"
#include "token/str.hpp"
#include "token/text.hpp"
#include "token/utility.hpp"

namespace velk {

// Index of the input leaf token a token was copied from, so that the bridge can
// hand back the compiler's own token (raw identifiers, literal forms intact).
inline constexpr std::uint32_t kNoOrigin = 0xFFFFFFFFu;

enum class Spacing : std::uint8_t { Alone, Joint };
enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };

// An identifier. `text` is the identifier as printed: a raw identifier keeps its
// `r#` prefix. Identifiers compare and hash by text alone.
struct Ident {
    Text text;
    Span span{};
    std::uint32_t origin = kNoOrigin;

    Ident() = default;
    Ident(Text text_, Span span_ = Span::call_site(), std::uint32_t origin_ = kNoOrigin)
        : text(velk::move(text_)), span(span_), origin(origin_) {}

    [[nodiscard]] bool is_raw() const { return text.size() > 2 && text[0] == 'r' && text[1] == '#'; }
    // The name without a raw prefix.
    [[nodiscard]] Str unraw() const { return is_raw() ? Str(text).substr(2) : Str(text); }

    friend bool operator==(const Ident& a, const Ident& b) {
        return a.text.view() == b.text.view();
    }
    friend bool operator==(const Ident& a, Str b) { return a.text == b; }
};

}  // namespace velk
