// Detection over a field type: does it name one of the derived type's type
// parameters, and does it hold a lifetime other than `'static`?
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "derive/lib.hpp"

namespace velk::visitor {

// The derived type's type-parameter names; membership is by identifier text.
using TypeParamSet = std::unordered_set<std::string>;

// The visitor: it reads a type's lifetimes and type paths in place.
struct TypeVisitor {
    const TypeParamSet& param_idents;
    bool saw_type_param = false;
    bool saw_nonstatic_lifetime = false;

    void visit_type(const TypeView& ty);
};

// First: the type names a type parameter of `param_idents`; second: it holds a
// lifetime other than `'static` that no `for<...>` binder inside it declares.
[[nodiscard]] std::pair<bool, bool> check_type_for_parameters(const TypeView& ty,
                                                              const TypeParamSet& param_idents);

}  // namespace velk::visitor
