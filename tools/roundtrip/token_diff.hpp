// Comparing a declaration's printed tokens with the tokens it was parsed from.
// Kinds, texts and delimiters must agree; spacing may not, since the printer
// writes canonical spacing. The one tolerated difference is the printer's
// dropping of a type parameter's empty bounds (`T:` prints as `T`).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "token_tree/token_tree.hpp"

namespace velk::roundtrip {

struct TokenDifference {
    Span at{};  // where in the original the tokens part
    std::string message;
};

namespace token_diff_detail {

[[nodiscard]] inline std::string describe(const TokenTree* t) {
    if (t == nullptr) return "nothing";
    if (const Group* g = t->group()) {
        static constexpr const char* names[] = {"( group", "{ group", "[ group", "invisible group"};
        return names[static_cast<std::size_t>(g->delimiter)];
    }
    return "`" + to_string(*t) + "`";
}

[[nodiscard]] inline bool same_leaf(const TokenTree& a, const TokenTree& b) {
    if (a.node.index() != b.node.index()) return false;
    if (const Ident* i = a.ident()) return i->text == b.ident()->text;
    if (const Punct* p = a.punct()) return p->ch == b.punct()->ch;
    if (const Literal* l = a.literal()) return l->text == b.literal()->text;
    return a.group()->delimiter == b.group()->delimiter;
}

// `:` directly before `,`, `>` or `=` (or the end of a list) in the
// original, where the printed tokens already go on with what follows it.
[[nodiscard]] inline bool is_dropped_empty_bound_colon(const TokenStream& original, std::size_t k,
                                                       const TokenTree* printed) {
    const Punct* colon = original.trees[k].punct();
    if (colon == nullptr || colon->ch != ':') return false;
    const TokenTree* next = k + 1 < original.size() ? &original.trees[k + 1] : nullptr;
    if (next == nullptr) return printed == nullptr;
    const Punct* p = next->punct();
    if (p == nullptr || (p->ch != ',' && p->ch != '>' && p->ch != '=')) return false;
    return printed != nullptr && same_leaf(*next, *printed);
}

[[nodiscard]] inline std::optional<TokenDifference> compare(const TokenStream& original,
                                                            const TokenStream& printed,
                                                            Span group_span) {
    std::size_t k = 0;
    std::size_t m = 0;
    while (k < original.size() || m < printed.size()) {
        const TokenTree* a = k < original.size() ? &original.trees[k] : nullptr;
        const TokenTree* b = m < printed.size() ? &printed.trees[m] : nullptr;
        if (a != nullptr && is_dropped_empty_bound_colon(original, k, b)) {
            ++k;
            continue;
        }
        if (a == nullptr || b == nullptr || !same_leaf(*a, *b)) {
            return TokenDifference{a != nullptr ? a->span() : group_span,
                                   "expected " + describe(a) + ", printed " + describe(b)};
        }
        if (const Group* g = a->group()) {
            if (auto d = compare(g->stream, b->group()->stream, g->span)) return d;
        }
        ++k;
        ++m;
    }
    return std::nullopt;
}

}  // namespace token_diff_detail

// The first place where `printed` departs from `original`, if any.
[[nodiscard]] inline std::optional<TokenDifference> first_difference(const TokenStream& original,
                                                                     const TokenStream& printed) {
    return token_diff_detail::compare(original, printed, Span::call_site());
}

}  // namespace velk::roundtrip
