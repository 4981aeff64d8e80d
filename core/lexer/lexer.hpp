// Rust source text to token trees with spans, the way the compiler hands tokens
// to a derive.
#pragma once

#include <cstdint>

#include "token/error.hpp"
#include "token/str.hpp"
#include "token/text.hpp"
#include "token/token_buffer.hpp"

namespace velk {

// Lexes `source` as the compiler (edition 2021) would before handing the tokens
// to a derive. Every span is a Text span of source id `source_id`, with byte
// offsets and line/column positions into `source`; a group's span runs from its
// opening delimiter to past its closing one. Literals keep their text as
// written. Comments vanish except doc comments, which become `#[doc = r"..."]`
// (or `#![doc = r"..."]`) attributes on the comment's span. A leading byte order
// mark and a first-line shebang are skipped.
// Bad text (invalid UTF-8, an unterminated literal or comment, a malformed
// escape or number, a stray character, unbalanced delimiters, nesting beyond
// kMaxGroupDepth) gives the first error, at its place, in the compiler's words.
// The tokens are written flat: a group is its open token, its contents and its
// close token, and both delimiter tokens carry the group's span.
[[nodiscard]] Result<syntax::TokenBuffer> lex_tokens(Str source, std::uint32_t source_id = 0);

}  // namespace velk
