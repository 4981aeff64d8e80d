// Finding struct, enum and union declarations in lexed source, at any depth:
// each with its outer attributes and visibility, through its body and the `;`
// that ends a tuple or unit struct.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "syntax/grammar.hpp"
#include "token_tree/token_tree.hpp"

namespace velk::roundtrip {

struct FoundItem {
    TokenStream tokens;
    // Inside a macro invocation or definition, where tokens need not be Rust.
    bool in_macro_body = false;
};

namespace items_detail {

using Trees = std::vector<TokenTree>;

[[nodiscard]] inline bool is_ident(const Trees& trees, std::size_t k, std::string_view text) {
    return k < trees.size() && trees[k].ident() != nullptr && trees[k].ident()->text == text;
}

[[nodiscard]] inline bool is_punct(const Trees& trees, std::size_t k, char c) {
    return k < trees.size() && trees[k].punct() != nullptr && trees[k].punct()->ch == c;
}

[[nodiscard]] inline bool is_group(const Trees& trees, std::size_t k, Delimiter d) {
    return k < trees.size() && trees[k].group() != nullptr && trees[k].group()->delimiter == d;
}

[[nodiscard]] inline bool is_name_at(const Trees& trees, std::size_t k) {
    return k < trees.size() && trees[k].ident() != nullptr &&
           syntax::is_name(syntax::classify_word(trees[k].ident()->text));
}

// `name!{...}` or `macro_rules! name {...}`.
[[nodiscard]] inline bool is_macro_body(const Trees& trees, std::size_t k) {
    if (k >= 2 && is_punct(trees, k - 1, '!') && trees[k - 2].ident() != nullptr) return true;
    return k >= 2 && trees[k - 1].ident() != nullptr && is_punct(trees, k - 2, '!');
}

// `union` is a declaration only when a name and then `<`, `{` or `where` follow.
[[nodiscard]] inline bool starts_declaration(const Trees& trees, std::size_t k) {
    if (is_ident(trees, k, "struct") || is_ident(trees, k, "enum")) return is_name_at(trees, k + 1);
    if (!is_ident(trees, k, "union") || !is_name_at(trees, k + 1)) return false;
    return is_punct(trees, k + 2, '<') || is_group(trees, k + 2, Delimiter::Brace) ||
           is_ident(trees, k + 2, "where");
}

// Back from the keyword over the visibility and the outer attributes.
[[nodiscard]] inline std::size_t declaration_start(const Trees& trees, std::size_t keyword) {
    std::size_t k = keyword;
    if (k >= 2 && is_group(trees, k - 1, Delimiter::Parenthesis) && is_ident(trees, k - 2, "pub")) {
        k -= 2;
    } else if (k >= 1 && is_ident(trees, k - 1, "pub")) {
        k -= 1;
    }
    while (k >= 2 && is_group(trees, k - 1, Delimiter::Bracket) && is_punct(trees, k - 2, '#')) {
        k -= 2;
    }
    return k;
}

// Past the body: the first brace group or `;` outside angle brackets.
[[nodiscard]] inline std::optional<std::size_t> declaration_end(const Trees& trees,
                                                                std::size_t keyword) {
    std::size_t angle_depth = 0;
    for (std::size_t k = keyword + 2; k < trees.size(); ++k) {
        const bool arrow =
            k > 0 && is_punct(trees, k - 1, '-') && trees[k - 1].punct()->spacing == Spacing::Joint;
        if (is_punct(trees, k, '<')) {
            ++angle_depth;
        } else if (is_punct(trees, k, '>') && !arrow && angle_depth > 0) {
            --angle_depth;
        } else if (angle_depth == 0 &&
                   (is_punct(trees, k, ';') || is_group(trees, k, Delimiter::Brace))) {
            return k + 1;
        }
    }
    return std::nullopt;
}

[[nodiscard]] inline bool has_metavariable(const TokenStream& stream) {
    for (const TokenTree& t : stream.trees) {
        if (t.punct() != nullptr && t.punct()->ch == '$') return true;
        if (t.group() != nullptr && has_metavariable(t.group()->stream)) return true;
    }
    return false;
}

inline void find(const TokenStream& stream, bool in_macro, std::vector<FoundItem>& out) {
    const Trees& trees = stream.trees;
    for (std::size_t k = 0; k < trees.size(); ++k) {
        if (const Group* g = trees[k].group())
            find(g->stream, in_macro || is_macro_body(trees, k), out);
        if (!starts_declaration(trees, k)) continue;
        const std::optional<std::size_t> end = declaration_end(trees, k);
        if (!end) continue;
        FoundItem item;
        item.in_macro_body = in_macro;
        const std::size_t start = declaration_start(trees, k);
        item.tokens.trees.assign(trees.begin() + static_cast<std::ptrdiff_t>(start),
                                 trees.begin() + static_cast<std::ptrdiff_t>(*end));
        // A macro's template (`struct $name { ... }`) is no declaration yet.
        if (!has_metavariable(item.tokens)) out.push_back(std::move(item));
    }
}

}  // namespace items_detail

[[nodiscard]] inline std::vector<FoundItem> find_declarations(const TokenStream& stream) {
    std::vector<FoundItem> out;
    items_detail::find(stream, false, out);
    return out;
}

}  // namespace velk::roundtrip
