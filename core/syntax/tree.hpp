// The flat syntax tree: one array of nodes in postorder, each a kind, the
// token range it covers and the size of its subtree. A node's children come
// right before it; the last child is the node before it, and each earlier
// child ends where the next one's subtree begins. No node owns anything, and
// no node type exists per syntax form: kinds tell them apart, and the typed
// views in views.hpp read the few the derive needs.
#pragma once

#include <cstdint>
#include <new>  // std::exception, which std::bad_alloc derives from

#include "token/plain_array.hpp"
#include "token/str.hpp"
#include "token/text.hpp"
#include "token/token_buffer.hpp"

namespace velk::syntax {

using NodeIndex = std::uint32_t;
inline constexpr NodeIndex kNoNode = 0xFFFFFFFFu;

// Every node kind, once: the enum and the kinds' names are both made from it.
#define VELK_NODE_KINDS(X)                                                        \
    /* Items and their parts. */                                                  \
    X(DeriveInput)                                                                \
    X(Name) /* the declared name of a type, parameter, field or variant */        \
    X(Attribute)                                                                  \
    X(AttributeMeta) /* the path and arguments between an attribute's brackets */ \
    X(Visibility)                                                                 \
    X(Generics)                                                                   \
    X(LifetimeParam)                                                              \
    X(TypeParam)                                                                  \
    X(ConstParam)                                                                 \
    X(Default) /* `= u8` of a type or const parameter */                          \
    X(WhereClause)                                                                \
    X(LifetimePredicate) /* `'a: 'b + 'c` */                                      \
    X(TypePredicate)     /* `for<'x> T: Bound` */                                 \
    X(EnumBody)                                                                   \
    X(NamedFields)                                                                \
    X(UnnamedFields)                                                              \
    X(Field)                                                                      \
    X(Variant)                                                                    \
    X(Discriminant)                                                               \
    /* Paths, bounds and generic arguments. */                                    \
    X(Lifetime)                                                                   \
    X(Path)                                                                       \
    X(PathSegment)                                                                \
    X(QSelf)                                                                      \
    X(AngleArgs)                                                                  \
    X(ParenArgs)                                                                  \
    X(ReturnType)                                                                 \
    X(AssocName) /* `Item` of `Item = T`, `Item<'x>: Bound` */                    \
    X(AssocType)                                                                  \
    X(AssocConst)                                                                 \
    X(Constraint)                                                                 \
    X(Binder) /* `for<'x, 'y>` */                                                 \
    X(TraitBound)                                                                 \
    X(LifetimeBound)                                                              \
    X(PreciseCapture) /* `use<'x, T>` */                                          \
    X(Bounds)                                                                     \
    X(Macro) /* a path, `!` and a verbatim body */                                \
    /* Types. */                                                                  \
    X(TypePath)                                                                   \
    X(TypeReference)                                                              \
    X(TypePtr)                                                                    \
    X(TypeArray)                                                                  \
    X(TypeSlice)                                                                  \
    X(TypeTuple)                                                                  \
    X(TypeParen)                                                                  \
    X(TypeGroup)                                                                  \
    X(TypeBareFn)                                                                 \
    X(BareFnArg)                                                                  \
    X(TypeTraitObject)                                                            \
    X(TypeImpl)                                                                   \
    X(TypeInfer)                                                                  \
    X(TypeNever)                                                                  \
    X(TypeMacro)                                                                  \
    /* Expressions, patterns and statements: see grammar. */                      \
    X(Expr)                                                                       \
    X(ExprPath)                                                                   \
    X(ExprLabel) /* a loop label or the label of `break` / `continue` */          \
    X(Pat)                                                                        \
    X(Arm)       /* a match arm */                                                \
    X(Stmt)      /* an expression statement, or a lone `;` */                     \
    X(Local)     /* `let` */                                                      \
    X(MacroStmt) /* a macro invocation as a statement */                          \
    X(Block)                                                                      \
    X(Item)

enum class NodeKind : std::uint16_t {
#define VELK_NODE_KIND(name) name,
    VELK_NODE_KINDS(VELK_NODE_KIND)
#undef VELK_NODE_KIND
};

// The kind's name as written above, for dumps and messages.
[[nodiscard]] Str node_kind_name(NodeKind kind);

// Whether nodes of `kind` stand for a type (`TypePath` to `TypeMacro` above).
[[nodiscard]] bool is_type_kind(NodeKind kind);

// A reading of the tree that the tree does not hold: a fault of the core,
// never of the input, reported as an internal error at the C ABI.
class TreeFault : public std::exception {
  public:
    TreeFault(Str wanted, Str found);
    [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }

  private:
    Text message_;
};

struct Node {
    NodeKind kind{};
    std::uint16_t reserved = 0;
    TokenIndex first_token = 0;
    TokenIndex end_token = 0;        // one past the node's last token
    std::uint32_t subtree_size = 1;  // this node and all below it
};

class Tree;

// The children of a node, the last first: in postorder a node's last child is
// the node before it, and each earlier child ends where the next one's
// subtree begins, so walking back needs no list.
class ReverseChildren {
  public:
    class Iterator {
      public:
        Iterator(const Tree* tree, NodeIndex at, NodeIndex first) : tree_(tree), at_(at), first_(first) {}
        [[nodiscard]] NodeIndex operator*() const { return at_; }
        Iterator& operator++();
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

      private:
        const Tree* tree_;
        NodeIndex at_;     // kNoNode past the first child
        NodeIndex first_;  // where the parent's subtree begins
    };

    ReverseChildren(const Tree& tree, NodeIndex parent);
    [[nodiscard]] Iterator begin() const { return Iterator(tree_, last_, first_); }
    [[nodiscard]] Iterator end() const { return Iterator(tree_, kNoNode, first_); }

  private:
    const Tree* tree_;
    NodeIndex last_;
    NodeIndex first_;
};

class Tree {
  public:
    [[nodiscard]] std::size_t size() const { return nodes_.size(); }
    [[nodiscard]] const Node& operator[](NodeIndex i) const { return nodes_[i]; }
    // The first node of `i`'s subtree (its leftmost descendant, or `i`).
    [[nodiscard]] NodeIndex subtree_begin(NodeIndex i) const {
        return i + 1 - nodes_[i].subtree_size;
    }
    // The children of `i`, the last first.
    [[nodiscard]] ReverseChildren reverse_children(NodeIndex i) const {
        return ReverseChildren(*this, i);
    }
    // The last child of `i`, the node before it, or kNoNode for a leaf.
    [[nodiscard]] NodeIndex last_child(NodeIndex i) const {
        return nodes_[i].subtree_size > 1 ? i - 1 : kNoNode;
    }
    // The child of `i` when it has exactly one, else kNoNode: a node's
    // subtree is then one larger than the subtree just before it.
    [[nodiscard]] NodeIndex sole_child(NodeIndex i) const {
        const std::uint32_t size = nodes_[i].subtree_size;
        return size > 1 && nodes_[i - 1].subtree_size == size - 1 ? i - 1 : kNoNode;
    }
    // The first child of `i` of `kind`, or kNoNode.
    [[nodiscard]] NodeIndex child(NodeIndex i, NodeKind kind) const;
    // `i` itself when it is a node of `kind` (`wanted` names the kind for the
    // message); else throws TreeFault. What a view reads by position goes
    // through this.
    NodeIndex expect(NodeIndex i, NodeKind kind) const;
    // The same for any kind `is_kind` accepts.
    NodeIndex expect(NodeIndex i, bool (*is_kind)(NodeKind), Str wanted) const;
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
    void rewind(Marker marker) { nodes_.truncate(marker.first_node); }
    void reserve(std::size_t nodes) { nodes_.reserve(nodes); }

  private:
    PlainArray<Node> nodes_;
};

}  // namespace velk::syntax
