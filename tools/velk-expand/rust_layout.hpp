// A readable layout of Rust tokens for when rustfmt is not at hand: lines
// indented by braces, one item, statement, match arm or where-predicate a line.
#pragma once

#include <string>

#include "token_tree/token_tree.hpp"

namespace velk::expand {

// The tokens as Rust source, every line ending in a line break. Lexing the
// text again gives the same tokens. Deterministic: the same tokens always
// give the same text.
[[nodiscard]] std::string layout_rust(const TokenStream& code);

}  // namespace velk::expand
