// Macro invocations `path!(...)`, `path![...]`, `path!{...}`: the body is kept
// as the tokens received and never parsed.
#pragma once

#include "syntax/path.hpp"

namespace velk {

struct Macro {
    Path path;
    Span bang_token{};
    Group body;
};

// The `!` and the delimited body, after `path` has been parsed.
[[nodiscard]] Macro parse_macro_rest(ParseStream& input, Path path);
void print(const Macro& mac, Printer& out);

}  // namespace velk
