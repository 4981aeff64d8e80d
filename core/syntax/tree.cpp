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

TreeFault::TreeFault(Str wanted, NodeKind found)
    : message_(joined({"syntax tree: expected ", wanted, ", found ", node_kind_name(found)})) {}

PlainArray<NodeIndex> Tree::children(NodeIndex i) const {
    PlainArray<NodeIndex> out;
    const NodeIndex begin = subtree_begin(i);
    NodeIndex at = i;
    while (at > begin) {
        const NodeIndex child = at - 1;
        out.push_back(child);
        at = subtree_begin(child);
    }
    // Found last first.
    for (std::size_t low = 0, high = out.size(); low + 1 < high; ++low, --high) {
        const NodeIndex swap = out[low];
        out[low] = out[high - 1];
        out[high - 1] = swap;
    }
    return out;
}

NodeIndex Tree::child(NodeIndex i, NodeKind kind) const {
    NodeIndex found = kNoNode;
    const NodeIndex begin = subtree_begin(i);
    NodeIndex at = i;
    while (at > begin) {
        const NodeIndex c = at - 1;
        if (nodes_[c].kind == kind) found = c;
        at = subtree_begin(c);
    }
    return found;
}

NodeIndex Tree::complete(Marker marker, NodeKind kind, TokenIndex end_token) {
    Node node;
    node.kind = kind;
    node.first_token = marker.first_token;
    node.end_token = end_token;
    node.subtree_size = static_cast<std::uint32_t>(nodes_.size() - marker.first_node + 1);
    nodes_.push_back(node);
    return static_cast<NodeIndex>(nodes_.size() - 1);
}

}  // namespace velk::syntax
