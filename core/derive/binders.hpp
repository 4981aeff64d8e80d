// The lifetimes declared by the `for<...>` binders around the node a traversal
// is at. A lifetime a binder declares belongs to the field type itself (it is
// not the derived type's lifetime), so the lifetime utilities leave it and its
// uses alone while they are inside the binder.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "syntax/generics.hpp"

namespace velk {

class BinderScopes {
  public:
    // Opens a scope for the binders of one node (a trait bound may carry two).
    void enter(const OptionalBox<BoundLifetimes>& outer,
               const OptionalBox<BoundLifetimes>& inner = std::nullopt) {
        marks_.push_back(names_.size());
        declare(outer);
        declare(inner);
    }

    void leave() {
        names_.resize(marks_.back());
        marks_.pop_back();
    }

    [[nodiscard]] bool binds(const Lifetime& lifetime) const {
        return std::find(names_.begin(), names_.end(), lifetime.ident.text) != names_.end();
    }

  private:
    void declare(const OptionalBox<BoundLifetimes>& binder) {
        if (!binder) return;
        for (const LifetimeParam& param : binder->lifetimes.items) {
            names_.push_back(param.lifetime.ident.text);
        }
    }

    std::vector<std::string> names_;
    std::vector<std::size_t> marks_;
};

// Keeps a binder scope open for as long as it lives.
class [[nodiscard]] BinderScope {
  public:
    BinderScope(BinderScopes& scopes, const OptionalBox<BoundLifetimes>& outer,
                const OptionalBox<BoundLifetimes>& inner = std::nullopt)
        : scopes_(scopes) {
        scopes_.enter(outer, inner);
    }
    BinderScope(const BinderScope&) = delete;
    BinderScope& operator=(const BinderScope&) = delete;
    ~BinderScope() { scopes_.leave(); }

  private:
    BinderScopes& scopes_;
};

}  // namespace velk
