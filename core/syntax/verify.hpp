// The rules every parse's tree keeps, checked: for tests and fuzzers, which
// run it on whatever they parse. The derive trusts the grammar instead and
// does not compile this.
#pragma once

#include "syntax/syntax.hpp"
#include "token/text.hpp"

namespace velk::syntax {

// The first rule `syntax` breaks, or an empty text when it keeps them all:
//  - the tokens' groups nest, each open and close token linked to the other;
//  - `keywords` and `flags` hold one entry a token;
//  - the nodes are in postorder: each node's subtree is the nodes right
//    before it, as many as its size says, tiled exactly by its children's
//    subtrees, and the root is the last node, its subtree the whole tree;
//  - every node's tokens lie within the buffer, its children's within its
//    own and in source order, and no node's tokens cut a group.
[[nodiscard]] Text verify(const Syntax& syntax);

}  // namespace velk::syntax
