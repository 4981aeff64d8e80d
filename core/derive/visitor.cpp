/*
 * One walk of a type answers both questions: lone identifiers are looked up in the parameter set,
 * and lifetime names are compared with `static`. The flags are only ever raised, so a visitor used
 * on several types answers for them together.
 */
#include "derive/visitor.hpp"
#include "token/text.hpp"

namespace velk::visitor {

TypeParamSet::TypeParamSet(std::initializer_list<Str> names) {
    for (const Str name : names) insert(name);
}

void TypeParamSet::insert(Str name) {
    // A repeated name is dropped, so the list holds each name once.
    if (!contains(name)) names_.push_back(name);
}

bool TypeParamSet::contains(Str name) const {
    for (const Str n : names_) {
        if (n == name) return true;
    }
    return false;
}

void TypeVisitor::visit_type(const syntax::TypeView& ty) {
    const syntax::Syntax& syntax = ty.syntax();
    visit_walk(syntax, syntax::walk_type(syntax.tree, syntax.tokens, ty.node()));
}

void TypeVisitor::visit_walk(const syntax::Syntax& syntax, const syntax::TypeWalk& walk) {
    // Only a lone identifier can be a type parameter: `T::Item`, `::T`, `T<>`
    // and `<X>::T` name something else.
    for (const syntax::NodeIndex path : walk.type_paths) {
        // An earlier walk may have set this already; the lifetimes below are still checked.
        if (saw_type_param) break;
        const syntax::TokenIndex ident = syntax::bare_ident(syntax.tree, syntax.tokens, path);
        if (ident != syntax::kNoToken && param_idents.contains(syntax.tokens.text(ident))) {
            saw_type_param = true;
        }
    }
    for (const syntax::TokenIndex apostrophe : walk.lifetimes) {
        // The name is the token after the apostrophe: `'a` compares `a` and raises the flag.
        if (syntax.tokens.text(apostrophe + 1) != "static") {
            saw_nonstatic_lifetime = true;
            break;
        }
    }
}

ParameterFlags check_type_for_parameters(const syntax::TypeView& ty, const TypeParamSet& param_idents) {
    TypeVisitor visitor{param_idents};
    visitor.visit_type(ty);
    return {visitor.saw_type_param, visitor.saw_nonstatic_lifetime};
}

}  // namespace velk::visitor
