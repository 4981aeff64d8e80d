// Lifetimes: `'a`, `'static`, `'_`, and labels such as `'outer`.
#pragma once

#include "syntax/parse_stream.hpp"
#include "syntax/printer.hpp"

namespace velk {

// `'x`: the span of its apostrophe and an identifier without the apostrophe
// (`static` for `'static`, `_` for `'_`).
struct Lifetime {
    Span apostrophe{};
    Ident ident;

    // The lifetime's text: apostrophe then identifier, as in "'a".
    [[nodiscard]] std::string text() const { return "'" + ident.text; }
};

[[nodiscard]] Lifetime parse_lifetime(ParseStream& input);
void print(const Lifetime& lifetime, Printer& out);

}  // namespace velk
