// Rust source text to token trees with spans, the way the compiler hands tokens
// to a derive.
#pragma once

#include <cstdint>
#include <string_view>

#include "token/error.hpp"
#include "token/token.hpp"

namespace velk {

// Nesting of delimited groups deeper than this is refused with a spanned error.
inline constexpr std::size_t kMaxGroupDepth = 256;

// Lexes `source`. Every span is a Text span of source id `source_id`, with byte
// offsets and line/column positions into `source`. Comments vanish except doc
// comments, which become `#[doc = "..."]` (or `#![doc = "..."]`) attributes.
// Bad text (an unterminated literal or comment, a stray character, unbalanced
// delimiters, nesting beyond kMaxGroupDepth) is an error at its place.
[[nodiscard]] Result<TokenStream> lex(std::string_view source, std::uint32_t source_id = 0);

}  // namespace velk
