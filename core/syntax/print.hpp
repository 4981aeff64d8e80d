// Printing: a parse's tokens written again as the grammar took them, to
// splice into an output.
#pragma once

#include <cstddef>

#include "syntax/syntax.hpp"
#include "token/str.hpp"
#include "token/token_buffer.hpp"

namespace velk::syntax {

// Lifetimes that printing writes as `'name` on the call site: those whose
// apostrophes `apostrophes` lists, in token order.
struct LifetimeRenaming {
    const TokenIndex* apostrophes = nullptr;
    std::size_t count = 0;
    Str name;
};

// The token trees of [first, end) of `syntax`, appended to `out` as the
// grammar took them (see TokenFlag), with `renaming`'s lifetimes renamed.
// Groups are written whole. Reads the tokens and their flags, never the tree.
void print(const Syntax& syntax, TokenIndex first, TokenIndex end, TokenBuffer& out,
           LifetimeRenaming renaming = {});

// The first token of [first, end) that printing writes, or kNoToken.
[[nodiscard]] TokenIndex first_printed_token(const Syntax& syntax, TokenIndex first,
                                             TokenIndex end);

}  // namespace velk::syntax
