// A token stream as text, one line per token tree with its span: what golden
// files and the command-line tool show.
//
//   ident NAME SPAN
//   punct CH joint|alone SPAN
//   literal TEXT SPAN
//   group ()|[]|{}|none SPAN
//     ...contents, two more spaces in...
//   end
//
// SPAN is `call` (the call site), `L:C` (a place in lexed text: 1-based line,
// 0-based column of its start), `input#H` (a compiler span handle), or one of
// the last two behind `call@` when it resolves at the call site.
#pragma once

#include <string>

#include "token_tree/token_tree.hpp"

namespace velk {

[[nodiscard]] std::string dump_tokens(const TokenStream& stream);
[[nodiscard]] std::string dump_span(const Span& span);

}  // namespace velk
