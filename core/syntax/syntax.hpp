// Reading token streams into the flat tree, and the walk over a type that the
// lifetime utilities share.
#pragma once

#include <cstdint>

#include "syntax/keywords.hpp"
#include "syntax/tree.hpp"
#include "token/error.hpp"
#include "token/plain_array.hpp"

namespace velk::syntax {

// How the grammar took a token, which decides how printing writes it again.
// Verbatim tokens (macro bodies, attribute arguments, tokens no grammar
// reads) keep their input spacing and origin; a punctuation character the
// grammar took is written alone, or joint when it was taken as the first
// characters of a multi-character operator; an identifier or literal the
// grammar took keeps its origin unless it was taken as a keyword.
enum TokenFlag : std::uint8_t {
    kVerbatim = 1u << 0,
    kTakenJoint = 1u << 1,
    kTakenKeyword = 1u << 2,
    // Taken but not written: the `:` of `T:` without bounds, the invisible
    // group a macro wraps a visibility or an attribute in (its contents are).
    kDropped = 1u << 3,
    // A float literal taken as two tuple indices (`x.0.1`): written as the
    // two integers and the `.` between them, pieces of the literal's span.
    kSplitIndex = 1u << 4,
};

// A parse: the tokens it read, and beside them, one entry a token, each
// identifier's class and how the grammar took each token (TokenFlag bits);
// the tree over them, and the node the entry read.
struct Syntax {
    TokenBuffer tokens;
    PlainArray<Kw> keywords;
    PlainArray<std::uint8_t> flags;
    Tree tree;
    NodeIndex root = kNoNode;
};

// The whole of `tokens` as one struct, enum or union declaration, or as one
// where-predicate.
[[nodiscard]] Result<Syntax> parse_declaration(TokenBuffer tokens);
[[nodiscard]] Result<Syntax> parse_where_predicate(TokenBuffer tokens);

// What a walk over a type's subtree reaches: its own lifetimes (every
// lifetime but those a `for<...>` binder around it declares) in token order,
// as the index of each one's apostrophe, and its type paths, each after the
// type paths inside it. Neither is looked for inside a macro body or other
// tokens kept unparsed.
struct TypeWalk {
    PlainArray<TokenIndex> lifetimes;
    PlainArray<NodeIndex> type_paths;
};
[[nodiscard]] TypeWalk walk_type(const Tree& tree, const TokenBuffer& tokens, NodeIndex node);

// The identifier of a type path that is a lone identifier (no leading `::`,
// one segment, no arguments, no qualified self type), or kNoToken.
[[nodiscard]] TokenIndex bare_ident(const Tree& tree, const TokenBuffer& tokens,
                                    NodeIndex type_path);

}  // namespace velk::syntax
