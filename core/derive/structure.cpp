#include "derive/structure.hpp"

#include <string>
#include <variant>

#include "quote/quote.hpp"

namespace velk {

namespace structure_detail {

// The span of the field's first token, attributes included. Only a field
// with nothing before its type needs printing, and then only the type.
[[nodiscard]] Span first_token_span(const Field& field) {
    if (!field.attrs.empty()) return field.attrs.front().pound_token;
    if (const auto* pub = std::get_if<VisPublic>(&field.vis.value)) return pub->pub_token;
    if (const auto* restricted = get_node_if<VisRestricted>(&field.vis.value)) {
        return restricted->pub_token;
    }
    if (field.ident) return field.ident->span;
    const TokenStream printed = to_tokens(field.ty);
    return printed.empty() ? Span::call_site() : printed.trees.front().span();
}

// Reported at the field's place, so that an error about a binding points at
// the field it binds.
[[nodiscard]] Ident binding_ident(const Field& field, std::size_t index) {
    return Ident("__binding_" + std::to_string(index),
                 Span::call_site_located_at(first_token_span(field)));
}

[[nodiscard]] std::vector<BindingInfo> bind_fields(const Fields& fields) {
    std::vector<BindingInfo> bindings;
    const std::vector<Field>* list = fields.list();
    if (list == nullptr) return bindings;
    bindings.reserve(list->size());
    for (std::size_t k = 0; k < list->size(); ++k) {
        const Field& field = (*list)[k];
        bindings.push_back(BindingInfo{std::cref(field), k, binding_ident(field, k)});
    }
    return bindings;
}

[[nodiscard]] FieldsKind kind_of(const Fields& fields) {
    if (std::holds_alternative<FieldsNamed>(fields.value)) return FieldsKind::Named;
    if (std::holds_alternative<FieldsUnnamed>(fields.value)) return FieldsKind::Unnamed;
    return FieldsKind::Unit;
}

[[nodiscard]] VariantInfo describe_variant(TokenStream path, const Fields& fields) {
    return VariantInfo{std::move(path), kind_of(fields), bind_fields(fields)};
}

[[nodiscard]] std::vector<TokenStream> field_names(const std::vector<BindingInfo>& bindings) {
    std::vector<TokenStream> names;
    for (const BindingInfo& b : bindings) {
        TokenStream name;
        if (b.field.get().ident) name.push(*b.field.get().ident);
        names.push_back(std::move(name));
    }
    return names;
}

// `path { name: item, ... }`, `path(item, ...)` or `path`, a comma after every item.
[[nodiscard]] TokenStream shaped(const VariantInfo& variant, std::vector<TokenStream> items) {
    switch (variant.kind) {
        case FieldsKind::Named:
            return quote("#path { #(#names: #items,)* }", {{"path", variant.path},
                                                           {"names", field_names(variant.bindings)},
                                                           {"items", std::move(items)}});
        case FieldsKind::Unnamed:
            return quote("#path ( #(#items,)* )",
                         {{"path", variant.path}, {"items", std::move(items)}});
        case FieldsKind::Unit:
            break;
    }
    return variant.path;
}

}  // namespace structure_detail

TokenStream BindingInfo::pattern() const {
    switch (style) {
        case BindStyle::Ref:
            return quote("ref #b", {{"b", binding}});
        case BindStyle::RefMut:
            return quote("ref mut #b", {{"b", binding}});
        case BindStyle::Move:
            break;
    }
    TokenStream out;
    out.push(binding);
    return out;
}

TokenStream VariantInfo::pat() const {
    std::vector<TokenStream> patterns;
    patterns.reserve(bindings.size());
    for (const BindingInfo& b : bindings) patterns.push_back(b.pattern());
    return structure_detail::shaped(*this, std::move(patterns));
}

TokenStream VariantInfo::construct_from(const std::vector<TokenStream>& values) const {
    return structure_detail::shaped(*this, values);
}

Result<Structure> Structure::try_new(const DeriveInput& input) {
    Structure structure;
    if (const auto* s = std::get_if<DataStruct>(&input.data)) {
        TokenStream path;
        path.push(input.ident);
        structure.variants_.push_back(
            structure_detail::describe_variant(std::move(path), s->fields));
    } else if (const auto* e = std::get_if<DataEnum>(&input.data)) {
        for (const Variant& v : e->variants.items) {
            TokenStream path =
                quote("#name::#variant", {{"name", input.ident}, {"variant", v.ident}});
            structure.variants_.push_back(
                structure_detail::describe_variant(std::move(path), v.fields));
        }
    } else {
        const auto& u = std::get<DataUnion>(input.data);
        return SpannedError::at(u.union_token, "unexpected unsupported untagged union");
    }
    return structure;
}

void Structure::bind_with(BindStyle style) {
    for (VariantInfo& v : variants_) {
        for (BindingInfo& b : v.bindings) b.style = style;
    }
}

TokenStream Structure::match_arm(TokenStream pattern, TokenStream body) {
    return quote("#pattern => { #body }",
                 {{"pattern", std::move(pattern)}, {"body", std::move(body)}});
}

TokenStream Structure::braced(TokenStream body) {
    return quote("{ #body }", {{"body", std::move(body)}});
}

}  // namespace velk
