#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "derive/emit.hpp"
#include "derive/lib.hpp"
#include "derive/visitor.hpp"
#include "quote/quote.hpp"

namespace velk {

namespace emit_manual_detail {

using visitor::TypeParamSet;

// A field's declared type, read once for both rules.
struct FieldForms {
    syntax::TokenBuffer ty_static;  // every lifetime `'static`
    syntax::TokenBuffer ty_a;       // every lifetime `'a`
    bool names_type_param = false;
    bool holds_nonstatic_lifetime = false;

    // A field that involves neither is moved as it is.
    [[nodiscard]] bool converted() const { return names_type_param || holds_nonstatic_lifetime; }
};

[[nodiscard]] FieldForms field_forms(const TypeView& ty, const TypeParamSet& params) {
    const auto [names_type_param, holds_nonstatic_lifetime] =
        visitor::check_type_for_parameters(ty, params);
    return FieldForms{replace_lifetime(ty, static_lt()), replace_lifetime(ty, custom_lt("'a")),
                      names_type_param, holds_nonstatic_lifetime};
}

// Both the owned arms and the check arms need every field's forms; each field
// is read once, at its first use.
class FieldFormsCache {
  public:
    explicit FieldFormsCache(const TypeParamSet& params) : params_(params) {}

    [[nodiscard]] const FieldForms& of(const syntax::FieldView& field) {
        const auto [at, inserted] = forms_.try_emplace(field.node());
        if (inserted) at->second = field_forms(TypeView(field.syntax(), field.type()), params_);
        return at->second;
    }

  private:
    const TypeParamSet& params_;
    std::unordered_map<syntax::NodeIndex, FieldForms> forms_;
};

// Const parameters are values, never types a field could name.
[[nodiscard]] TypeParamSet type_param_set(const ImplInputs& inputs) {
    return TypeParamSet(inputs.type_names.begin(), inputs.type_names.end());
}

[[nodiscard]] bool begins_with_binder(const syntax::TokenBuffer& ty) {
    if (ty.size() < 2) return false;
    return ty[0].kind == syntax::TokenKind::Ident && ty.text(0) == "for" &&
           ty[1].kind == syntax::TokenKind::Punct && ty.punct_char(1) == '<';
}

// Read back as a predicate, a leading `for<...>` would become the predicate's
// own binder instead of part of the bounded type: keep it inside parentheses.
[[nodiscard]] syntax::TokenBuffer bounded_type(const syntax::TokenBuffer& ty_static) {
    if (!begins_with_binder(ty_static)) return ty_static;
    return quote("(#ty)", {{"ty", ty_static}});
}

// `{ty_static}: velk::Velkable<'a, Output = {ty_a or ty_static}>` for a field
// that names a type parameter.
[[nodiscard]] std::optional<syntax::TokenBuffer> field_bound(const FieldForms& forms) {
    if (!forms.names_type_param) return std::nullopt;
    const syntax::TokenBuffer& output =
        forms.holds_nonstatic_lifetime ? forms.ty_a : forms.ty_static;
    return parse_composed_predicate(
        quote("#ty: velk::Velkable<'a, Output = #output>",
              {{"ty", bounded_type(forms.ty_static)}, {"output", output}}));
}

[[nodiscard]] syntax::TokenBuffer owned_value(const FieldForms& forms, std::size_t index) {
    const Ident binding("__binding_" + std::to_string(index), Span::call_site());
    if (!forms.converted()) return quote("#binding", {{"binding", binding}});
    return quote("<#ty_static as velk::Velkable<'a>>::transform_owned(#binding)",
                 {{"ty_static", forms.ty_static}, {"binding", binding}});
}

[[nodiscard]] syntax::TokenBuffer check(const FieldForms& forms, const Ident& binding) {
    if (!forms.converted()) return {};
    return quote("let _: &#ty_a = &<#ty_static as velk::Velkable<'a>>::transform(#binding);",
                 {{"ty_a", forms.ty_a}, {"ty_static", forms.ty_static}, {"binding", binding}});
}

}  // namespace emit_manual_detail

syntax::TokenBuffer emit_manual(const ImplInputs& inputs, Structure structure) {
    using namespace emit_manual_detail;
    const TypeParamSet params = type_param_set(inputs);
    structure.bind_with(BindStyle::Move);

    FieldFormsCache forms_of(params);
    std::vector<syntax::TokenBuffer> field_bounds;
    syntax::TokenBuffer owned_arms = structure.each_variant([&](const VariantInfo& variant) {
        return variant.construct([&](const syntax::FieldView& field, std::size_t index) {
            const FieldForms& forms = forms_of.of(field);
            if (std::optional<syntax::TokenBuffer> bound = field_bound(forms)) {
                field_bounds.push_back(std::move(*bound));
            }
            return owned_value(forms, index);
        });
    });
    syntax::TokenBuffer check_arms = structure.each([&](const BindingInfo& binding) {
        return check(forms_of.of(binding.field), binding.binding);
    });

    return quote(R"(
        #head
        where #(#static_bounds,)* #(#where_predicates,)* #(#field_bounds,)* {
            #output_type
            #[inline]
            fn transform(&'a self) -> &'a Self::Output {
                if false {
                    match self { #check_arms }
                }
                unsafe { ::core::mem::transmute(self) }
            }
            #[inline]
            fn transform_owned(self) -> Self::Output {
                match self { #owned_arms }
            }
            #make_and_transform_mut
        }
    )",
                 {{"head", single_lifetime::impl_head(inputs)},
                  {"static_bounds", inputs.static_bounds},
                  {"where_predicates", inputs.where_predicates},
                  {"field_bounds", std::move(field_bounds)},
                  {"output_type", single_lifetime::output_type(inputs)},
                  {"check_arms", std::move(check_arms)},
                  {"owned_arms", std::move(owned_arms)},
                  {"make_and_transform_mut", single_lifetime::make_and_transform_mut(inputs)}});
}

}  // namespace velk
