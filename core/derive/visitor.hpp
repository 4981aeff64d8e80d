// Detection over a field type: does it name one of the derived type's type
// parameters, and does it hold a lifetime other than `'static`?
#pragma once

#include <unordered_set>
#include <utility>

#include "derive/binders.hpp"
#include "syntax/visit.hpp"
#include "token/token.hpp"

namespace velk::visitor {

// The derived type's type-parameter names; membership is by identifier text.
using TypeParamSet = std::unordered_set<Ident, IdentHash>;

class TypeVisitor : public Visit {
  public:
    explicit TypeVisitor(const TypeParamSet& param_idents) : param_idents(param_idents) {}

    void visit_lifetime(const Lifetime& node) override;
    void visit_type_path(const TypePath& node) override;
    void visit_type_bare_fn(const TypeBareFn& node) override;
    void visit_trait_bound(const TraitBound& node) override;

    const TypeParamSet& param_idents;
    bool saw_type_param = false;
    bool saw_nonstatic_lifetime = false;

  private:
    BinderScopes binders_;
};

// First: the type names a type parameter of `param_idents`; second: it holds a
// lifetime other than `'static` that no `for<...>` binder inside it declares.
[[nodiscard]] std::pair<bool, bool> check_type_for_parameters(const Type& ty,
                                                              const TypeParamSet& param_idents);

}  // namespace velk::visitor
