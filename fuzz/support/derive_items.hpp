// The inputs a Rust file hands to `#[derive(Velkable)]`: each top-level struct,
// enum or union that carries the derive, without its derive attributes, the
// way the compiler passes it on.
#pragma once

#include <cstddef>
#include <vector>

#include "token_tree/token_tree.hpp"

namespace velk::fuzzing {

namespace derive_items_detail {

[[nodiscard]] inline bool is_punct(const TokenTree& tree, char c) {
    const Punct* p = tree.punct();
    return p != nullptr && p->ch == c;
}

[[nodiscard]] inline bool is_ident(const TokenTree& tree, std::string_view text) {
    const Ident* i = tree.ident();
    return i != nullptr && i->text == text;
}

[[nodiscard]] inline bool names_velkable(const TokenStream& stream) {
    for (const TokenTree& tree : stream.trees) {
        if (is_ident(tree, "Velkable")) return true;
    }
    return false;
}

// `#[derive(...)]`: the bracket group's contents are `derive ( ... )`.
[[nodiscard]] inline bool is_derive_attribute(const Group& bracket) {
    const auto& t = bracket.stream.trees;
    return t.size() == 2 && is_ident(t[0], "derive") && t[1].group() != nullptr;
}

struct Item {
    TokenStream tokens;
    bool derives_velkable = false;
    bool is_data = false;  // struct, enum or union
};

// Takes one outer attribute at `k` into `item`, derive attributes left out.
inline void take_attribute(const std::vector<TokenTree>& trees, std::size_t& k, Item& item) {
    const Group& bracket = *trees[k + 1].group();
    if (is_derive_attribute(bracket)) {
        item.derives_velkable |= names_velkable(bracket.stream.trees[1].group()->stream);
    } else {
        item.tokens.push(trees[k]);
        item.tokens.push(trees[k + 1]);
    }
    k += 2;
}

[[nodiscard]] inline bool attribute_at(const std::vector<TokenTree>& trees, std::size_t k) {
    return k + 1 < trees.size() && is_punct(trees[k], '#') && trees[k + 1].group() &&
           trees[k + 1].group()->delimiter == Delimiter::Bracket;
}

[[nodiscard]] inline bool inner_attribute_at(const std::vector<TokenTree>& trees, std::size_t k) {
    return k + 2 < trees.size() && is_punct(trees[k], '#') && is_punct(trees[k + 1], '!') &&
           trees[k + 2].group() && trees[k + 2].group()->delimiter == Delimiter::Bracket;
}

// One item from `k`: its attributes, then tokens up to a top-level `;` or brace body.
[[nodiscard]] inline Item take_item(const std::vector<TokenTree>& trees, std::size_t& k) {
    Item item;
    while (attribute_at(trees, k)) take_attribute(trees, k, item);
    while (k < trees.size()) {
        const TokenTree& tree = trees[k++];
        if (is_ident(tree, "struct") || is_ident(tree, "enum") || is_ident(tree, "union")) {
            item.is_data = true;
        }
        item.tokens.push(tree);
        if (is_punct(tree, ';')) break;
        const Group* g = tree.group();
        if (g != nullptr && g->delimiter == Delimiter::Brace) break;
    }
    return item;
}

}  // namespace derive_items_detail

enum class Pick { DerivingVelkable, EveryDeclaration };

// With EveryDeclaration, each top-level struct, enum and union counts, whether
// it carries the derive or not (fixtures often hold bare derive inputs).
[[nodiscard]] inline std::vector<TokenStream> derive_inputs(const TokenStream& file,
                                                           Pick pick = Pick::DerivingVelkable) {
    using namespace derive_items_detail;
    std::vector<TokenStream> inputs;
    const std::vector<TokenTree>& trees = file.trees;
    std::size_t k = 0;
    while (k < trees.size()) {
        if (inner_attribute_at(trees, k)) {
            k += 3;
            continue;
        }
        Item item = take_item(trees, k);
        const bool wanted = item.derives_velkable || pick == Pick::EveryDeclaration;
        if (wanted && item.is_data) inputs.push_back(std::move(item.tokens));
    }
    return inputs;
}

}  // namespace velk::fuzzing
