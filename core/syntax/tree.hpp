// The flat syntax tree: one array of nodes in postorder, each a kind, the
// token range it covers and the size of its subtree. A node's children come
// right before it; the last child is the node before it, and each earlier
// child ends where the next one's subtree begins. No node owns anything, and
// no node type exists per syntax form: kinds tell them apart, and the typed
// views in views.hpp read the few the derive needs.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "token/token_buffer.hpp"

namespace velk::syntax {

using NodeIndex = std::uint32_t;
inline constexpr NodeIndex kNoNode = 0xFFFFFFFFu;

enum class NodeKind : std::uint16_t {
    // Items and their parts.
    DeriveInput,
    Name,  // the declared name of a type, parameter, field or variant
    Attribute,
    AttributeMeta,  // the path and arguments between an attribute's brackets
    Visibility,
    Generics,
    LifetimeParam,
    TypeParam,
    ConstParam,
    Default,  // `= u8` of a type or const parameter
    WhereClause,
    LifetimePredicate,  // `'a: 'b + 'c`
    TypePredicate,      // `for<'x> T: Bound`
    StructBody,
    EnumBody,
    UnionBody,
    NamedFields,
    UnnamedFields,
    Field,
    Variant,
    Discriminant,
    // Paths, bounds and generic arguments.
    Lifetime,
    Path,
    PathSegment,
    QSelf,
    AngleArgs,
    ParenArgs,
    ReturnType,
    AssocName,  // `Item` of `Item = T`, `Item<'x>: Bound`
    AssocType,
    AssocConst,
    Constraint,
    Binder,  // `for<'x, 'y>`
    TraitBound,
    LifetimeBound,
    PreciseCapture,  // `use<'x, T>`
    Bounds,
    Macro,  // a path, `!` and a verbatim body
    // Types.
    TypePath,
    TypeReference,
    TypePtr,
    TypeArray,
    TypeSlice,
    TypeTuple,
    TypeParen,
    TypeGroup,
    TypeBareFn,
    BareFnArg,
    TypeTraitObject,
    TypeImpl,
    TypeInfer,
    TypeNever,
    TypeMacro,
    TypeVerbatim,
    // Expressions, patterns and statements: see grammar.
    Expr,
    ExprPath,
    ExprLabel,  // a loop label or the label of `break` / `continue`
    ExprType,   // a type written inside an expression
    Pat,
    Stmt,
    Block,
    Item,
};

// The kind's name as written above, for dumps and messages.
[[nodiscard]] std::string_view node_kind_name(NodeKind kind);

struct Node {
    NodeKind kind{};
    std::uint16_t reserved = 0;
    TokenIndex first_token = 0;
    TokenIndex end_token = 0;  // one past the node's last token
    std::uint32_t subtree_size = 1;  // this node and all below it
};

class Tree {
  public:
    [[nodiscard]] std::size_t size() const { return nodes_.size(); }
    [[nodiscard]] const Node& operator[](NodeIndex i) const { return nodes_[i]; }
    // The first node of `i`'s subtree (its leftmost descendant, or `i`).
    [[nodiscard]] NodeIndex subtree_begin(NodeIndex i) const {
        return i + 1 - nodes_[i].subtree_size;
    }
    // The children of `i`, in source order.
    [[nodiscard]] std::vector<NodeIndex> children(NodeIndex i) const;
    // The first child of `i` of `kind`, or kNoNode.
    [[nodiscard]] NodeIndex child(NodeIndex i, NodeKind kind) const;
    // The root: the last node.
    [[nodiscard]] NodeIndex root() const {
        return nodes_.empty() ? kNoNode : static_cast<NodeIndex>(nodes_.size() - 1);
    }

    // Building, in postorder: a marker taken before a node's first token and
    // child, then complete() once its last one is taken.
    struct Marker {
        NodeIndex first_node;
        TokenIndex first_token;
    };
    [[nodiscard]] Marker mark(TokenIndex token) const {
        return Marker{static_cast<NodeIndex>(nodes_.size()), token};
    }
    NodeIndex complete(Marker marker, NodeKind kind, TokenIndex end_token);
    // For the grammar's few second thoughts: a node read as one form that
    // turns out to be part of another (`Item` of `Item = T` is no type).
    void set_kind(NodeIndex i, NodeKind kind) { nodes_[i].kind = kind; }
    void widen(NodeIndex i, TokenIndex first, TokenIndex end) {
        nodes_[i].first_token = first;
        nodes_[i].end_token = end;
    }
    // The last node completed starts at `marker`'s token instead (a `::`
    // taken before its generic arguments were known to follow).
    void extend_last(Marker marker) { nodes_.back().first_token = marker.first_token; }
    // Drops every node built since `marker` (for backtracking).
    void rewind(Marker marker) { nodes_.resize(marker.first_node); }
    void reserve(std::size_t nodes) { nodes_.reserve(nodes); }

  private:
    std::vector<Node> nodes_;
};

}  // namespace velk::syntax
