/*
 * Builds the postorder node array and walks it backwards without any child lists. Tree::complete
 * appends a node once its children are in place and records how many nodes its subtree spans;
 * ReverseChildren uses those sizes to jump from one child to the one before. Tree::child searches
 * on top of that walk, and the expect overloads turn a wrong or absent node into a TreeFault.
 */
#include "syntax/tree.hpp"
#include "token/error.hpp"
#include "token/plain_array.hpp"

namespace velk::syntax {

Str node_kind_name(NodeKind kind) {
    static constexpr Str names[] = {
#define VELK_NODE_KIND(name) #name,
        VELK_NODE_KINDS(VELK_NODE_KIND)
#undef VELK_NODE_KIND
    };
    // The enum and this table expand the same list, so a kind's value is its index here.
    const auto k = static_cast<std::size_t>(kind);
    return k < sizeof names / sizeof names[0] ? names[k] : "?";
}

bool is_type_kind(NodeKind kind) {
    switch (kind) {
        case NodeKind::TypePath:
        case NodeKind::TypeReference:
        case NodeKind::TypePtr:
        case NodeKind::TypeArray:
        case NodeKind::TypeSlice:
        case NodeKind::TypeTuple:
        case NodeKind::TypeParen:
        case NodeKind::TypeGroup:
        case NodeKind::TypeBareFn:
        case NodeKind::TypeTraitObject:
        case NodeKind::TypeImpl:
        case NodeKind::TypeInfer:
        case NodeKind::TypeNever:
        case NodeKind::TypeMacro:
            return true;
        default:
            return false;
    }
}

TreeFault::TreeFault(Str wanted, Str found)
    : message_(joined({"syntax tree: expected ", wanted, ", found ", found})) {}

ReverseChildren::ReverseChildren(const Tree& tree, NodeIndex parent)
    : tree_(&tree), last_(tree.last_child(parent)), first_(tree.subtree_begin(parent)) {}

ReverseChildren::Iterator& ReverseChildren::Iterator::operator++() {
    const NodeIndex begin = tree_->subtree_begin(at_);
    // With first_ 3 and at_ 6 of subtree size 2, begin is 5 and the next child is node 4; a child
    // beginning at 3 ends the walk.
    at_ = begin == first_ ? kNoNode : begin - 1;
    return *this;
}

NodeIndex Tree::child(NodeIndex i, NodeKind kind) const {
    // Found last first: the first in source order is the last one met.
    NodeIndex found = kNoNode;
    for (const NodeIndex c : reverse_children(i)) {
        if (nodes_[c].kind == kind) found = c;
    }
    return found;
}

NodeIndex Tree::expect(NodeIndex i, NodeKind kind) const {
    // kNoNode fails the bounds test, so a failed lookup can be passed straight in and is reported
    // as "no node".
    if (i < nodes_.size() && nodes_[i].kind == kind) return i;
    throw TreeFault(node_kind_name(kind), i < nodes_.size() ? node_kind_name(nodes_[i].kind) : "no node");
}

NodeIndex Tree::expect(NodeIndex i, bool (*is_kind)(NodeKind), Str wanted) const {
    if (i < nodes_.size() && is_kind(nodes_[i].kind)) return i;
    throw TreeFault(wanted, i < nodes_.size() ? node_kind_name(nodes_[i].kind) : "no node");
}

NodeIndex Tree::complete(Marker marker, NodeKind kind, TokenIndex end_token) {
    Node node;
    node.kind = kind;
    node.first_token = marker.first_token;
    node.end_token = end_token;
    // A marker taken at 4 nodes and completed at 7 gives size 4: nodes 4 to 6 and this one, at
    // index 7.
    node.subtree_size = static_cast<std::uint32_t>(nodes_.size() - marker.first_node + 1);
    nodes_.push_back(node);
    return static_cast<NodeIndex>(nodes_.size() - 1);
}

}  // namespace velk::syntax
