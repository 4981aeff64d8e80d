#include "derive/visitor.hpp"

namespace velk::visitor {

void TypeVisitor::visit_type(const TypeView& ty) {
    const syntax::Syntax& syntax = ty.syntax();
    const syntax::TypeWalk walk = syntax::walk_type(syntax.tree, syntax.tokens, ty.node());
    // Only a lone identifier can be a type parameter: `T::Item`, `::T`, `T<>`
    // and `<X>::T` name something else.
    for (const syntax::NodeIndex path : walk.type_paths) {
        const syntax::TokenIndex ident = syntax::bare_ident(syntax.tree, syntax.tokens, path);
        if (ident != syntax::kNoToken &&
            param_idents.count(std::string(syntax.tokens.text(ident))) != 0) {
            saw_type_param = true;
        }
    }
    for (const syntax::TokenIndex apostrophe : walk.lifetimes) {
        if (syntax.tokens.text(apostrophe + 1) != "static") saw_nonstatic_lifetime = true;
    }
}

std::pair<bool, bool> check_type_for_parameters(const TypeView& ty,
                                                const TypeParamSet& param_idents) {
    TypeVisitor visitor{param_idents};
    visitor.visit_type(ty);
    return {visitor.saw_type_param, visitor.saw_nonstatic_lifetime};
}

}  // namespace velk::visitor
