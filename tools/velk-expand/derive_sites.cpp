#include "derive_sites.hpp"

#include <optional>
#include <string_view>

namespace velk::derive_sites_detail {

using Trees = std::vector<TokenTree>;

[[nodiscard]] bool is_punct(const TokenTree& tree, char ch) {
    const Punct* p = tree.punct();
    return p != nullptr && p->ch == ch;
}

[[nodiscard]] bool is_joint_punct(const TokenTree& tree, char ch) {
    const Punct* p = tree.punct();
    return p != nullptr && p->ch == ch && p->spacing == Spacing::Joint;
}

[[nodiscard]] bool is_ident(const TokenTree& tree, std::string_view text) {
    const Ident* i = tree.ident();
    return i != nullptr && i->text == text;
}

[[nodiscard]] bool is_group(const TokenTree& tree, Delimiter delimiter) {
    const Group* g = tree.group();
    return g != nullptr && g->delimiter == delimiter;
}

// `#[...]`. An inner attribute (`#![...]`) belongs to the enclosing item, so
// it ends a run of outer attributes.
[[nodiscard]] bool outer_attribute_at(const Trees& trees, std::size_t i) {
    return i + 1 < trees.size() && is_punct(trees[i], '#') &&
           is_group(trees[i + 1], Delimiter::Bracket);
}

[[nodiscard]] std::size_t skip_outer_attributes(const Trees& trees, std::size_t i) {
    while (outer_attribute_at(trees, i)) i += 2;
    return i;
}

// The argument list of `#[derive(...)]`, or null for any other attribute.
[[nodiscard]] const TokenStream* derive_arguments(const TokenTree& attribute_body) {
    const Trees& inside = attribute_body.group()->stream.trees;
    if (inside.size() != 2 || !is_ident(inside[0], "derive")) return nullptr;
    if (!is_group(inside[1], Delimiter::Parenthesis)) return nullptr;
    return &inside[1].group()->stream;
}

[[nodiscard]] bool path_separator_at(const Trees& trees, std::size_t i, std::size_t end) {
    return i + 1 < end && is_joint_punct(trees[i], ':') && is_punct(trees[i + 1], ':');
}

// `Velkable`, `velk::Velkable`, `::velk_derive::Velkable`: a well-formed path
// filling [begin, end) whose last segment is Velkable (raw or not, as the
// compiler resolves both to the same name).
[[nodiscard]] bool is_path_to_velkable(const Trees& trees, std::size_t begin, std::size_t end) {
    std::size_t i = begin;
    if (path_separator_at(trees, i, end)) i += 2;
    while (i < end && trees[i].ident() != nullptr) {
        const Ident& segment = *trees[i].ident();
        ++i;
        if (i == end) return segment.unraw() == "Velkable";
        if (!path_separator_at(trees, i, end)) return false;
        i += 2;
    }
    return false;
}

// The span of the path naming Velkable among the derive's comma-separated paths.
[[nodiscard]] std::optional<Span> velkable_named_in(const TokenStream& arguments) {
    const Trees& trees = arguments.trees;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= trees.size(); ++i) {
        if (i < trees.size() && !is_punct(trees[i], ',')) continue;
        if (is_path_to_velkable(trees, begin, i)) return trees[i - 1].span();
        begin = i + 1;
    }
    return std::nullopt;
}

// `->` and `=>` end in a `>` that closes no angle bracket.
[[nodiscard]] bool closes_angle_bracket(const Trees& trees, std::size_t i) {
    if (!is_punct(trees[i], '>')) return false;
    return i == 0 || !(is_joint_punct(trees[i - 1], '-') || is_joint_punct(trees[i - 1], '='));
}

// The index just past the item whose tokens after the attributes start at
// `begin`: past its closing `;` (tuple and unit structs) or past its body, the
// first brace group outside angle brackets. Braces inside angle brackets are
// const arguments of generics or where clauses.
[[nodiscard]] std::size_t item_end(const Trees& trees, std::size_t begin) {
    int angle_depth = 0;
    for (std::size_t i = begin; i < trees.size(); ++i) {
        if (angle_depth == 0 &&
            (is_group(trees[i], Delimiter::Brace) || is_punct(trees[i], ';'))) {
            return i + 1;
        }
        if (is_punct(trees[i], '<')) ++angle_depth;
        if (angle_depth > 0 && closes_angle_bracket(trees, i)) --angle_depth;
    }
    return trees.size();
}

// The name after `struct`, `enum` or `union` (or after whatever keyword starts
// an item the derive will refuse), past a visibility.
[[nodiscard]] Ident declared_name(const Trees& trees, std::size_t begin, std::size_t end,
                                  Span fallback) {
    std::size_t i = begin;
    if (i < end && is_ident(trees[i], "pub")) {
        ++i;
        if (i < end && is_group(trees[i], Delimiter::Parenthesis)) ++i;
    }
    if (i + 1 < end && trees[i].ident() != nullptr && trees[i + 1].ident() != nullptr) {
        return *trees[i + 1].ident();
    }
    if (i < end) return Ident(to_string(trees[i]), trees[i].span());
    return Ident("item", fallback);
}

// The compiler hands a derive its item without any `#[derive(...)]`.
[[nodiscard]] TokenStream without_derive_attributes(const Trees& trees, std::size_t begin,
                                                    std::size_t attributes_end,
                                                    std::size_t end) {
    TokenStream input;
    for (std::size_t i = begin; i < end; ++i) {
        if (i < attributes_end && is_punct(trees[i], '#') &&
            derive_arguments(trees[i + 1]) != nullptr) {
            ++i;
            continue;
        }
        input.push(trees[i]);
    }
    return input;
}

[[nodiscard]] std::optional<expand::DeriveSite> site_at(const Trees& trees, std::size_t begin,
                                                        std::size_t attributes_end) {
    for (std::size_t i = begin; i < attributes_end; i += 2) {
        const TokenStream* arguments = derive_arguments(trees[i + 1]);
        if (arguments == nullptr) continue;
        const std::optional<Span> name = velkable_named_in(*arguments);
        if (!name) continue;
        const std::size_t end = item_end(trees, attributes_end);
        return expand::DeriveSite{
            trees[i].span(), *name, declared_name(trees, attributes_end, end, trees[i].span()),
            without_derive_attributes(trees, begin, attributes_end, end)};
    }
    return std::nullopt;
}

// Recursion follows the nesting of groups, which the lexer bounds.
void collect_sites(const TokenStream& stream, std::vector<expand::DeriveSite>& sites) {
    const Trees& trees = stream.trees;
    std::size_t i = 0;
    while (i < trees.size()) {
        if (outer_attribute_at(trees, i)) {
            const std::size_t attributes_end = skip_outer_attributes(trees, i);
            if (auto site = site_at(trees, i, attributes_end)) sites.push_back(std::move(*site));
            i = attributes_end;
            continue;
        }
        if (const Group* g = trees[i].group()) collect_sites(g->stream, sites);
        ++i;
    }
}

}  // namespace velk::derive_sites_detail

namespace velk::expand {

std::vector<DeriveSite> find_derive_sites(const TokenStream& file) {
    std::vector<DeriveSite> sites;
    derive_sites_detail::collect_sites(file, sites);
    return sites;
}

}  // namespace velk::expand
