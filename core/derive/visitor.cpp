#include "derive/visitor.hpp"

#include <variant>

namespace velk::visitor {

namespace visitor_detail {

// Only a lone identifier can be a type parameter: `T::Item`, `::T`, `T<>` and
// `<X>::T` name something else.
[[nodiscard]] const Ident* bare_ident(const TypePath& node) {
    const Path& path = node.path;
    if (node.qself || path.leading_colon || path.segments.size() != 1) return nullptr;
    const PathSegment& segment = path.segments.items.front();
    if (!std::holds_alternative<std::monostate>(segment.arguments)) return nullptr;
    return &segment.ident;
}

}  // namespace visitor_detail

void TypeVisitor::visit_lifetime(const Lifetime& node) {
    if (node.ident.text != "static" && !binders_.binds(node)) saw_nonstatic_lifetime = true;
    visit::visit_lifetime(*this, node);
}

void TypeVisitor::visit_type_path(const TypePath& node) {
    const Ident* ident = visitor_detail::bare_ident(node);
    if (ident != nullptr && param_idents.count(*ident) != 0) saw_type_param = true;
    visit::visit_type_path(*this, node);
}

void TypeVisitor::visit_type_bare_fn(const TypeBareFn& node) {
    const BinderScope scope(binders_, node.lifetimes);
    visit::visit_type_bare_fn(*this, node);
}

void TypeVisitor::visit_trait_bound(const TraitBound& node) {
    const BinderScope scope(binders_, node.lifetimes, node.inner_lifetimes);
    visit::visit_trait_bound(*this, node);
}

std::pair<bool, bool> check_type_for_parameters(const Type& ty, const TypeParamSet& param_idents) {
    TypeVisitor visitor(param_idents);
    visitor.visit_type(ty);
    return {visitor.saw_type_param, visitor.saw_nonstatic_lifetime};
}

}  // namespace velk::visitor
