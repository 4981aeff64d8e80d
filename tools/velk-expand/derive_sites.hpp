// The places in a lexed file where `#[derive(Velkable)]` asks for an
// expansion, each with the input the compiler would hand the derive.
#pragma once

#include <vector>

#include "token_tree/token_tree.hpp"

namespace velk::expand {

struct DeriveSite {
    // The `#` of the first `#[derive(...)]` attribute that names Velkable.
    Span derive_attribute{};
    // The `Velkable` path inside that attribute: where the compiler reports the
    // derive's call site.
    Span derive_name{};
    // The declared type's name; for an item that is no struct, enum or union,
    // the item's first token after its attributes and visibility.
    Ident type_name;
    // The item without its `#[derive(...)]` attributes, every other attribute kept.
    TokenStream input;
};

// Every derive site at any depth of the stream (top level, `mod` blocks,
// function bodies, any other group), in source order.
[[nodiscard]] std::vector<DeriveSite> find_derive_sites(const TokenStream& file);

}  // namespace velk::expand
