/*
 * Answers questions about a parsed declaration by reading its tree and token arrays on demand. A
 * view pairs the shared Syntax with a node index, and its accessors find child nodes, put them in
 * source order and wrap them in further views. An optional part that is absent comes back as
 * kNoNode, an empty array or a unit field list, while a part the grammar must have produced goes
 * through Tree::expect and throws TreeFault when missing.
 */
#include "syntax/views.hpp"
#include "syntax/print.hpp"
#include "token/plain_array.hpp"
#include "token/text.hpp"

namespace velk::syntax {

Ident ident_at(const TokenBuffer& tokens, TokenIndex token) {
    return Ident(Text(tokens.text(token)), tokens.span(token), tokens[token].link);
}

namespace views_detail {

// The children of `node` (those of `kind` alone, unless it is null) appended
// to `out` in source order: the tree gives them the last first.
void append_children(const Tree& tree, NodeIndex node, const NodeKind* kind,
                     PlainArray<NodeIndex>& out) {
    // Entries already in `out` stay untouched, and only the stretch from here on is reversed;
    // where_predicates relies on this to gather several clauses into one array.
    const std::size_t first = out.size();
    for (const NodeIndex c : tree.reverse_children(node)) {
        if (kind == nullptr || tree[c].kind == *kind) out.push_back(c);
    }
    // With 9 already in `out` and children met as 7, 5, 2, the array 9, 7, 5, 2 becomes 9, 2, 5,
    // 7. The loop stops when one entry or none is left between the ends.
    for (std::size_t low = first, high = out.size(); low + 1 < high; ++low, --high) {
        const NodeIndex kept = out[low];
        out[low] = out[high - 1];
        out[high - 1] = kept;
    }
}

[[nodiscard]] PlainArray<NodeIndex> children_in_order(const Tree& tree, NodeIndex node,
                                                      const NodeKind* kind) {
    PlainArray<NodeIndex> out;
    append_children(tree, node, kind, out);
    return out;
}

}  // namespace views_detail

PlainArray<NodeIndex> View::children(NodeKind kind) const {
    return views_detail::children_in_order(syntax_->tree, node_, &kind);
}

Ident View::name() const {
    const Tree& tree = syntax_->tree;
    return ident_at(syntax_->tokens, tree[tree.expect(child(NodeKind::Name), NodeKind::Name)].first_token);
}

TokenIndex lifetime_ident(const Syntax& syntax, NodeIndex lifetime) {
    // A lifetime is its apostrophe and the identifier after it.
    return syntax.tree[syntax.tree.expect(lifetime, NodeKind::Lifetime)].first_token + 1;
}

// The kind is checked on construction, so a TypeView on kNoNode or on a node that is no type
// throws TreeFault.
TypeView::TypeView(const Syntax& syntax, NodeIndex node)
    : View(syntax, syntax.tree.expect(node, is_type_kind, "a type")) {}

FieldsKind FieldsView::fields_kind() const {
    // A missing field list is how a unit struct or variant shows up, so this test must come before
    // the node's kind is read.
    if (node_ == kNoNode) return FieldsKind::Unit;
    return kind() == NodeKind::NamedFields ? FieldsKind::Named : FieldsKind::Unnamed;
}

PlainArray<NodeIndex> FieldsView::fields() const {
    if (node_ == kNoNode) return {};
    return children(NodeKind::Field);
}

TypeView FieldView::type() const {
    // The type is taken by position, as the field's last child. A field without children yields
    // kNoNode, which the TypeView constructor rejects.
    return TypeView(*syntax_, syntax_->tree.last_child(node_));
}

Span FieldView::first_span() const {
    const TokenIndex first =
        first_printed_token(*syntax_, info().first_token, info().end_token);
    // kNoToken is no index into the tokens, so the call site's span stands in for it.
    return first == kNoToken ? Span::call_site() : syntax_->tokens.span(first);
}

namespace views_detail {

// Looks at direct children only, so a field list nested deeper, such as one inside an enum's
// variant, is not found.
[[nodiscard]] NodeIndex fields_child(const Syntax& syntax, NodeIndex node) {
    for (const NodeIndex c : syntax.tree.reverse_children(node)) {
        const NodeKind k = syntax.tree[c].kind;
        if (k == NodeKind::NamedFields || k == NodeKind::UnnamedFields) return c;
    }
    return kNoNode;
}

// One view per node.
template <class ViewT>
[[nodiscard]] PlainArray<ViewT> views_of(const Syntax& syntax, const PlainArray<NodeIndex>& nodes) {
    PlainArray<ViewT> out;
    // The filler view on kNoNode is built even when `nodes` is empty, so ViewT has to accept that
    // index; TypeView would throw here.
    out.resize(nodes.size(), ViewT(syntax, kNoNode));
    for (std::size_t k = 0; k < nodes.size(); ++k) out[k] = ViewT(syntax, nodes[k]);
    return out;
}

}  // namespace views_detail

FieldsView VariantView::fields() const {
    return FieldsView(*syntax_, views_detail::fields_child(*syntax_, node_));
}

Ident GenericParamView::ident() const {
    // A lifetime parameter is named by its Lifetime child, past the apostrophe; the other
    // parameters carry a Name node.
    if (kind() == NodeKind::LifetimeParam) {
        return ident_at(syntax_->tokens, lifetime_ident(*syntax_, child(NodeKind::Lifetime)));
    }
    return name();
}

TokenIndex GenericParamView::end_without_default() const {
    const NodeIndex d = child(NodeKind::Default);
    // The result is an exclusive end. For `T = u8` at tokens 5 to 7 the Default starts at 6, so
    // printing from 5 up to 6 leaves just `T`.
    return d == kNoNode ? info().end_token : syntax_->tree[d].first_token;
}

TokenIndex DeclarationView::data_keyword() const {
    const Tree& tree = syntax_->tree;
    const TokenIndex name = tree[tree.expect(child(NodeKind::Name), NodeKind::Name)].first_token;
    // The grammar takes the keyword right before the declared name.
    const Kw keyword = name == 0 ? Kw::None : syntax_->keywords[name - 1];
    if (keyword != Kw::Struct && keyword != Kw::Enum && keyword != Kw::Union) {
        throw TreeFault("`struct`, `enum` or `union` before the declared name",
                        name == 0 ? Str("nothing") : syntax_->tokens.text(name - 1));
    }
    return name - 1;
}

DataKind DeclarationView::data() const {
    switch (syntax_->keywords[data_keyword()]) {
        case Kw::Enum:
            return DataKind::Enum;
        case Kw::Union:
            return DataKind::Union;
        // data_keyword has already thrown for other keywords, so `struct` is the one left.
        default:
            return DataKind::Struct;
    }
}

PlainArray<GenericParamView> DeclarationView::generic_params() const {
    const NodeIndex g = generics();
    if (g == kNoNode) return {};
    // The null kind keeps lifetime, type and const parameters together in their source order.
    return views_detail::views_of<GenericParamView>(
        *syntax_, views_detail::children_in_order(syntax_->tree, g, nullptr));
}

PlainArray<NodeIndex> DeclarationView::where_predicates() const {
    PlainArray<NodeIndex> out;
    for (const NodeIndex clause : children(NodeKind::WhereClause)) {
        views_detail::append_children(syntax_->tree, clause, nullptr, out);
    }
    return out;
}

FieldsView DeclarationView::fields() const {
    return FieldsView(*syntax_, views_detail::fields_child(*syntax_, node_));
}

PlainArray<VariantView> DeclarationView::variants() const {
    const NodeIndex body = child(NodeKind::EnumBody);
    if (body == kNoNode) return {};
    return views_detail::views_of<VariantView>(
        *syntax_, views_detail::children_in_order(syntax_->tree, body, nullptr));
}

// Finds the identifier in an attribute such as `a(b)`, or gives kNoToken when the arguments have
// another shape. With `a` at token 10, the group opens at 11 and `b` is 12; the sibling after 12
// is the close token 13, so 12 is returned. In `a(b, c)` that sibling is the comma, and in `a()`
// token 12 is the close itself, so both give kNoToken.
TokenIndex sole_list_argument(const Syntax& syntax, NodeIndex attribute) {
    const Tree& tree = syntax.tree;
    const NodeIndex meta =
        tree.expect(tree.child(tree.expect(attribute, NodeKind::Attribute), NodeKind::AttributeMeta),
                    NodeKind::AttributeMeta);
    const NodeIndex path = tree.expect(tree.child(meta, NodeKind::Path), NodeKind::Path);
    const TokenBuffer& tokens = syntax.tokens;
    const TokenIndex group = syntax.tree[path].end_token;
    // For a bare path, `group` equals the end of the meta and already lies outside the attribute's
    // arguments, so the bound is tested before the token's kind.
    if (group >= syntax.tree[meta].end_token || tokens[group].kind != TokenKind::Open) {
        return kNoToken;
    }
    const TokenIndex only = group + 1;
    if (tokens[only].kind != TokenKind::Ident || tokens.next_sibling(only) != tokens[group].link) {
        return kNoToken;
    }
    return only;
}

}  // namespace velk::syntax
