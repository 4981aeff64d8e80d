// Runs one grammar entry over a whole token buffer: the derive's parse and the
// tree-facing entries share it.
#pragma once

#include "syntax/parser.hpp"
#include "syntax/syntax.hpp"

namespace velk::syntax::syntax_detail {

// A grammar entry that gives back the node it read.
using ReadNode = NodeIndex (*)(Parser& input);

// `read` over all of `tokens`, which must hold nothing after what it reads.
[[nodiscard]] Result<Syntax> parse_with(TokenBuffer tokens, ReadNode read);

}  // namespace velk::syntax::syntax_detail
