// Detection over a field type: does it name one of the derived type's type
// parameters, and does it hold a lifetime other than `'static`?
#pragma once

#include <initializer_list>

#include "derive/lib.hpp"
#include "token/plain_array.hpp"
#include "token/str.hpp"
#include "token/text.hpp"

namespace velk::visitor {

// The derived type's type-parameter names; membership is by identifier text.
// A declaration has a handful, so a list searched in order is the fastest set.
// The names are viewed, not copied: they outlive the set, as a declaration's
// parameters outlive its derive.
class TypeParamSet {
  public:
    TypeParamSet() = default;
    TypeParamSet(std::initializer_list<Str> names);

    void insert(Str name);
    [[nodiscard]] bool contains(Str name) const;

  private:
    PlainArray<Str> names_;
};

// The visitor: it reads a type's lifetimes and type paths in place.
struct TypeVisitor {
    const TypeParamSet& param_idents;
    bool saw_type_param = false;
    bool saw_nonstatic_lifetime = false;

    void visit_type(const syntax::TypeView& ty);
    // The same over a walk already made of a type of `syntax`.
    void visit_walk(const syntax::Syntax& syntax, const syntax::TypeWalk& walk);
};

// What check_type_for_parameters found.
struct ParameterFlags {
    // The type names a type parameter of `param_idents`.
    bool names_type_param = false;
    // It holds a lifetime other than `'static` that no `for<...>` binder
    // inside it declares.
    bool holds_nonstatic_lifetime = false;
};

[[nodiscard]] ParameterFlags check_type_for_parameters(const syntax::TypeView& ty,
                                                       const TypeParamSet& param_idents);

}  // namespace velk::visitor
