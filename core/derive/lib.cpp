#include "derive/lib.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "derive/binders.hpp"
#include "derive/emit.hpp"
#include "derive/structure.hpp"
#include "quote/quote.hpp"
#include "syntax/fold.hpp"
#include "syntax/syntax.hpp"

namespace velk {

// The folder behind `replace_lifetime`.
class ReplaceLifetime : public Fold {
  public:
    explicit ReplaceLifetime(Lifetime replacement_) : replacement(std::move(replacement_)) {}

    [[nodiscard]] Lifetime fold_lifetime(Lifetime node) override {
        if (binders_.binds(node)) return node;
        return replacement;
    }

    [[nodiscard]] TypeBareFn fold_type_bare_fn(TypeBareFn node) override {
        const BinderScope scope(binders_, node.lifetimes);
        return fold::fold_type_bare_fn(*this, std::move(node));
    }

    [[nodiscard]] TraitBound fold_trait_bound(TraitBound node) override {
        const BinderScope scope(binders_, node.lifetimes, node.inner_lifetimes);
        return fold::fold_trait_bound(*this, std::move(node));
    }

    [[nodiscard]] PredicateType fold_predicate_type(PredicateType node) override {
        const BinderScope scope(binders_, node.lifetimes);
        return fold::fold_predicate_type(*this, std::move(node));
    }

    Lifetime replacement;

  private:
    BinderScopes binders_;
};

namespace lib_detail {

// The impl is for the type taken at `'static`, so the bounds it carries from
// the declaration are taken there too: the declared lifetime becomes
// `'static`, every other lifetime stays the declaration's own.
class DeclaredLifetimeAtStatic : public ReplaceLifetime {
  public:
    explicit DeclaredLifetimeAtStatic(std::string declared)
        : ReplaceLifetime(static_lt()), declared_(std::move(declared)) {}

    [[nodiscard]] Lifetime fold_lifetime(Lifetime node) override {
        if (node.ident.text != declared_) return node;
        return ReplaceLifetime::fold_lifetime(std::move(node));
    }

  private:
    std::string declared_;
};

// The one lifetime parameter's name, when the declaration has exactly one.
[[nodiscard]] std::optional<std::string> single_lifetime_name(const Generics& generics) {
    std::optional<std::string> name;
    for (const GenericParam& param : generics.params.items) {
        if (const auto* lifetime = std::get_if<LifetimeParam>(&param.value)) {
            if (name) return std::nullopt;
            name = lifetime->lifetime.ident.text;
        }
    }
    return name;
}

inline constexpr std::string_view kMultipleLifetimes =
    "derive(Velkable) cannot have multiple lifetime parameters";

// The impl's generics cannot carry defaults; with `at_static`, a type
// parameter's bounds are taken at `'static`. Everything else stays as written.
[[nodiscard]] GenericParam impl_param(const GenericParam& param,
                                      std::optional<DeclaredLifetimeAtStatic>& at_static) {
    GenericParam copy = param;
    if (auto* type_param = std::get_if<TypeParam>(&copy.value)) {
        type_param->eq_token.reset();
        type_param->default_type.reset();
        if (at_static) {
            for (TypeParamBound& bound : type_param->bounds.items) {
                bound = at_static->fold_type_param_bound(std::move(bound));
            }
        }
    } else if (auto* const_param = std::get_if<ConstParam>(&copy.value)) {
        const_param->eq_token.reset();
        const_param->default_value.reset();
    }
    return copy;
}

[[nodiscard]] WherePredicate static_bound(const Ident& type_param) {
    return parse_composed_predicate(quote("#T: 'static", {{"T", type_param}}));
}

[[nodiscard]] bool names_param(const std::vector<Ident>& names, std::string_view text) {
    return std::find(names.begin(), names.end(), text) != names.end();
}

// `transform_mut` declares its own type parameter; a declaration parameter of
// the same name would clash with it, so it moves to `F_`, `F__`, ...
[[nodiscard]] Ident closure_param(const std::vector<Ident>& declared_names) {
    std::string name = "F";
    if (names_param(declared_names, name)) {
        name += '_';
        while (names_param(declared_names, name)) name += '_';
    }
    return Ident(std::move(name), Span::call_site());
}

[[nodiscard]] bool has_manual_covariance_marker(const std::vector<Attribute>& attrs) {
    return std::any_of(attrs.begin(), attrs.end(), is_manual_covariance_marker);
}

[[nodiscard]] Structure describe_structure(const DeriveInput& input) {
    Result<Structure> structure = Structure::try_new(input);
    if (auto* error = std::get_if<SpannedError>(&structure)) {
        throw DerivePanic("failed to create the structure description: Error(" +
                          string_literal(error->messages.front().text) + ")");
    }
    return std::get<Structure>(std::move(structure));
}

[[nodiscard]] TokenStream multiple_lifetimes_error(const Generics& generics) {
    return to_compile_error(
        SpannedError::at(generic_params_span(generics), std::string(kMultipleLifetimes)));
}

}  // namespace lib_detail

ImplInputs prepare_impl_inputs(const DeriveInput& input) {
    using lib_detail::DeclaredLifetimeAtStatic;
    std::optional<DeclaredLifetimeAtStatic> at_static;
    if (std::optional<std::string> lifetime = lib_detail::single_lifetime_name(input.generics)) {
        at_static.emplace(std::move(*lifetime));
    }

    ImplInputs inputs;
    inputs.name = input.ident;
    for (const GenericParam& param : input.generics.params.items) {
        if (const auto* type_param = std::get_if<TypeParam>(&param.value)) {
            inputs.type_params.push_back(lib_detail::impl_param(param, at_static));
            inputs.type_param_names.push_back(type_param->ident);
            inputs.static_bounds.push_back(lib_detail::static_bound(type_param->ident));
        } else if (const auto* const_param = std::get_if<ConstParam>(&param.value)) {
            inputs.type_params.push_back(lib_detail::impl_param(param, at_static));
            inputs.type_param_names.push_back(const_param->ident);
        }
    }
    if (const auto& where_clause = input.generics.where_clause) {
        for (const WherePredicate& predicate : where_clause->predicates.items) {
            inputs.where_predicates.push_back(
                at_static ? at_static->fold_where_predicate(predicate) : predicate);
        }
    }
    inputs.closure_param = lib_detail::closure_param(inputs.type_param_names);
    return inputs;
}

std::size_t count_lifetime_params(const Generics& generics) {
    const auto& params = generics.params.items;
    return static_cast<std::size_t>(std::count_if(params.begin(), params.end(), [](const auto& p) {
        return std::holds_alternative<LifetimeParam>(p.value);
    }));
}

bool is_manual_covariance_marker(const Attribute& attr) {
    const auto* list = std::get_if<MetaList>(&attr.meta);
    if (list == nullptr || list->group.stream.size() != 1) return false;
    const Ident* ident = list->group.stream.trees.front().ident();
    return ident != nullptr && ident->text == "prove_covariance_manually";
}

Span generic_params_span(const Generics& generics) {
    const TokenStream printed = to_tokens(generics);
    if (printed.empty()) return Span::call_site();
    return join(printed.trees.front().span(), printed.trees.back().span());
}

TokenStream velkable_derive_impl(const DeriveInput& input) {
    const ImplInputs inputs = prepare_impl_inputs(input);
    const std::size_t lifetimes = count_lifetime_params(input.generics);
    if (lifetimes == 0) return emit_lifetime_free(inputs);
    if (lifetimes > 1) return lib_detail::multiple_lifetimes_error(input.generics);
    if (lib_detail::has_manual_covariance_marker(input.attrs)) {
        return emit_manual(inputs, lib_detail::describe_structure(input));
    }
    return emit_single_lifetime(inputs);
}

TokenStream velkable_derive(const TokenStream& input) {
    Result<DeriveInput> parsed = parse_derive_input(input);
    if (const auto* error = std::get_if<SpannedError>(&parsed)) return to_compile_error(*error);
    return velkable_derive_impl(std::get<DeriveInput>(parsed));
}

Lifetime static_lt() {
    return custom_lt("'static");
}

Lifetime custom_lt(std::string_view text) {
    const std::string_view name = text.substr(text.empty() || text.front() != '\'' ? 0 : 1);
    return Lifetime{Span::call_site(), Ident(std::string(name), Span::call_site())};
}

Type replace_lifetime(const Type& ty, Lifetime lifetime) {
    ReplaceLifetime folder(std::move(lifetime));
    return folder.fold_type(ty);
}

}  // namespace velk
