// A reading of the syntax layer on one line: every token with what printing
// keeps of it (see tests/fixtures/syntax/readings.txt).
#pragma once
#include <string>

#include "core_values.hpp"
#include "token/error.hpp"
#include "tree/token_tree.hpp"

namespace velk_test {

// Appends to `out` and recurses into groups, writing a group as its delimiter number, span, a
// colon and then its contents: an empty one may read `(0@0-2:)`.
inline void describe_into(const velk::TokenStream& stream, std::string& out) {
    using namespace velk;
    for (const TokenTree& tree : stream.trees) {
        if (!out.empty() && out.back() != '(') out += ' ';
        const Span s = tree.span();
        // Byte range of the token, with a final `c` when it resolves at the call site, as in
        // `@4-7c`.
        const std::string at = "@" + std::to_string(s.start.offset) + "-" +
                               std::to_string(s.end_offset) + (s.resolves_at_call_site ? "c" : "");
        // A missing origin prints nothing, which keeps it distinct from index 0, printed as `#0`.
        auto origin = [](std::uint32_t o) {
            return o == kNoOrigin ? std::string() : "#" + std::to_string(o);
        };
        if (const Ident* i = tree.ident()) {
            out += i->text + origin(i->origin) + at;
        } else if (const Punct* p = tree.punct()) {
            out += std::string(1, p->ch) + (p->spacing == Spacing::Joint ? "~" : "") +
                   origin(p->origin) + at;
        } else if (const Literal* l = tree.literal()) {
            out += l->text + origin(l->origin) + at;
        } else {
            const Group& g = *tree.group();
            // The delimiter is written as its enum value, so reordering the enumerators changes
            // the expected readings.
            out += "(" + std::to_string(static_cast<int>(g.delimiter)) + at + ":";
            describe_into(g.stream, out);
            out += ")";
        }
    }
}

inline std::string describe(const velk::TokenStream& stream) {
    std::string out;
    describe_into(stream, out);
    return out;
}

// Only the first message of the error appears, with the byte range of its start span; later
// messages do not affect the reading.
inline std::string describe(const velk::SpannedError& error) {
    const velk::ErrorMessage& m = velk_test::first_message(error);
    return "error: " + velk_test::to_string(m.text) + " @" + std::to_string(m.start.start.offset) +
           "-" + std::to_string(m.start.end_offset);
}

}  // namespace velk_test
