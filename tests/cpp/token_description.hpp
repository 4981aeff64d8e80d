// Token kinds and spacing as one line of text, for tests of what the lexer and
// the quasi-quoter produce.
#pragma once

#include <string>

#include "token_tree/token_tree.hpp"

namespace velk_test {

// Token kinds and spacing in one line: `id:x`, `lit:1u8`, `p:+` (alone),
// `pj:+` (joint), groups as their delimiters.
inline void describe(const velk::TokenStream& stream, std::string& out);

inline void describe(const velk::TokenTree& tree, std::string& out) {
    if (const auto* i = tree.ident()) {
        out += "id:" + i->text;
    } else if (const auto* l = tree.literal()) {
        out += "lit:" + l->text;
    } else if (const auto* p = tree.punct()) {
        out += p->spacing == velk::Spacing::Joint ? "pj:" : "p:";
        out += p->ch;
    } else {
        const auto& g = *tree.group();
        const char* open = g.delimiter == velk::Delimiter::Parenthesis ? "("
                           : g.delimiter == velk::Delimiter::Bracket   ? "["
                                                                 : "{";
        const char* close = g.delimiter == velk::Delimiter::Parenthesis ? ")"
                            : g.delimiter == velk::Delimiter::Bracket   ? "]"
                                                                  : "}";
        out += open;
        if (!g.stream.empty()) {
            out += ' ';
            describe(g.stream, out);
            out += ' ';
        }
        out += close;
    }
}

inline void describe(const velk::TokenStream& stream, std::string& out) {
    for (std::size_t k = 0; k < stream.trees.size(); ++k) {
        if (k > 0) out += ' ';
        describe(stream.trees[k], out);
    }
}

}  // namespace velk_test
