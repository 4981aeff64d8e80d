#include "syntax/views.hpp"
#include "syntax/print.hpp"
#include "token/plain_array.hpp"
#include "token/text.hpp"

namespace velk::syntax {

Ident ident_at(const TokenBuffer& tokens, TokenIndex token) {
    return Ident(Text(tokens.text(token)), tokens.span(token), tokens[token].link);
}

PlainArray<NodeIndex> View::children(NodeKind kind) const {
    PlainArray<NodeIndex> out;
    for (const NodeIndex c : syntax_->tree.children(node_)) {
        if (syntax_->tree[c].kind == kind) out.push_back(c);
    }
    return out;
}

Ident View::name() const {
    return ident_at(syntax_->tokens, syntax_->tree[child(NodeKind::Name)].first_token);
}

TypeView::TypeView(const Syntax& syntax, NodeIndex node) : View(syntax, node) {
    if (!is_type_kind(kind())) throw TreeFault("a type", kind());
}

FieldsKind FieldsView::fields_kind() const {
    if (node_ == kNoNode) return FieldsKind::Unit;
    return kind() == NodeKind::NamedFields ? FieldsKind::Named : FieldsKind::Unnamed;
}

PlainArray<NodeIndex> FieldsView::fields() const {
    if (node_ == kNoNode) return {};
    return children(NodeKind::Field);
}

TypeView FieldView::type() const {
    return TypeView(*syntax_, syntax_->tree.last_child(node_));
}

Span FieldView::first_span() const {
    const TokenIndex first =
        first_printed_token(*syntax_, info().first_token, info().end_token);
    return first == kNoToken ? Span::call_site() : syntax_->tokens.span(first);
}

namespace views_detail {

[[nodiscard]] NodeIndex fields_child(const Syntax& syntax, NodeIndex node) {
    for (const NodeIndex c : syntax.tree.children(node)) {
        const NodeKind k = syntax.tree[c].kind;
        if (k == NodeKind::NamedFields || k == NodeKind::UnnamedFields) return c;
    }
    return kNoNode;
}

// One view per node. Made at its final size: filling the array costs the
// compiler less than the code that grows it.
template <class ViewT>
[[nodiscard]] PlainArray<ViewT> views_of(const Syntax& syntax, const PlainArray<NodeIndex>& nodes) {
    PlainArray<ViewT> out;
    out.resize(nodes.size(), ViewT(syntax, kNoNode));
    for (std::size_t k = 0; k < nodes.size(); ++k) out[k] = ViewT(syntax, nodes[k]);
    return out;
}

}  // namespace views_detail

FieldsView VariantView::fields() const {
    return FieldsView(*syntax_, views_detail::fields_child(*syntax_, node_));
}

Ident GenericParamView::ident() const {
    if (kind() == NodeKind::LifetimeParam) {
        const TokenIndex apostrophe = syntax_->tree[child(NodeKind::Lifetime)].first_token;
        return ident_at(syntax_->tokens, apostrophe + 1);
    }
    return name();
}

TokenIndex GenericParamView::end_without_default() const {
    const NodeIndex d = child(NodeKind::Default);
    return d == kNoNode ? info().end_token : syntax_->tree[d].first_token;
}

DataKind DeclarationView::data() const {
    // The keyword is the token before the declared name.
    const TokenIndex keyword = syntax_->tree[child(NodeKind::Name)].first_token - 1;
    const Str text = syntax_->tokens.text(keyword);
    if (text == "enum") return DataKind::Enum;
    if (text == "union") return DataKind::Union;
    return DataKind::Struct;
}

PlainArray<GenericParamView> DeclarationView::generic_params() const {
    const NodeIndex g = generics();
    if (g == kNoNode) return {};
    return views_detail::views_of<GenericParamView>(*syntax_, syntax_->tree.children(g));
}

PlainArray<NodeIndex> DeclarationView::where_predicates() const {
    PlainArray<NodeIndex> out;
    for (const NodeIndex clause : children(NodeKind::WhereClause)) {
        for (const NodeIndex p : syntax_->tree.children(clause)) out.push_back(p);
    }
    return out;
}

FieldsView DeclarationView::fields() const {
    return FieldsView(*syntax_, views_detail::fields_child(*syntax_, node_));
}

PlainArray<VariantView> DeclarationView::variants() const {
    const NodeIndex body = child(NodeKind::EnumBody);
    if (body == kNoNode) return {};
    return views_detail::views_of<VariantView>(*syntax_, syntax_->tree.children(body));
}

TokenIndex sole_list_argument(const Syntax& syntax, NodeIndex attribute) {
    const NodeIndex meta = syntax.tree.child(attribute, NodeKind::AttributeMeta);
    const NodeIndex path = syntax.tree.child(meta, NodeKind::Path);
    const TokenBuffer& tokens = syntax.tokens;
    const TokenIndex group = syntax.tree[path].end_token;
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
