#include "derive/structure.hpp"

#include <string>

#include "quote/quote.hpp"

namespace velk {

namespace structure_detail {

// Reported at the field's place, so that an error about a binding points at
// the field it binds.
[[nodiscard]] Ident binding_ident(const syntax::FieldView& field, std::size_t index) {
    return Ident("__binding_" + std::to_string(index),
                 Span::call_site_located_at(field.first_span()));
}

[[nodiscard]] std::vector<BindingInfo> bind_fields(const syntax::FieldsView& fields) {
    std::vector<BindingInfo> bindings;
    const std::vector<syntax::NodeIndex> list = fields.fields();
    bindings.reserve(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
        const syntax::FieldView field(fields.syntax(), list[k]);
        bindings.push_back(BindingInfo{field, k, binding_ident(field, k)});
    }
    return bindings;
}

[[nodiscard]] VariantInfo describe_variant(syntax::TokenBuffer path,
                                           const syntax::FieldsView& fields) {
    return VariantInfo{std::move(path), fields.fields_kind(), bind_fields(fields)};
}

}  // namespace structure_detail

syntax::TokenBuffer BindingInfo::pattern() const {
    syntax::TokenBuffer out;
    pattern_into(out);
    return out;
}

void BindingInfo::pattern_into(syntax::TokenBuffer& out) const {
    switch (style) {
        case BindStyle::Ref:
            out.push_ident("ref", 0, kNoOrigin);
            break;
        case BindStyle::RefMut:
            out.push_ident("ref", 0, kNoOrigin);
            out.push_ident("mut", 0, kNoOrigin);
            break;
        case BindStyle::Move:
            break;
    }
    out.push(binding);
}

syntax::TokenBuffer VariantInfo::pat() const {
    syntax::TokenBuffer out;
    pat_into(out);
    return out;
}

void VariantInfo::pat_into(syntax::TokenBuffer& out) const {
    shaped_into(out, nullptr);
}

// Written in place: a match has a pattern per variant, and each would
// otherwise cost an array per field.
void VariantInfo::shaped_into(syntax::TokenBuffer& out,
                              const std::vector<syntax::TokenBuffer>* values) const {
    out.append(path);
    if (kind == FieldsKind::Unit) return;
    const bool named = kind == FieldsKind::Named;
    const syntax::TokenIndex open =
        out.open_group(named ? Delimiter::Brace : Delimiter::Parenthesis, 0);
    for (std::size_t k = 0; k < bindings.size(); ++k) {
        const BindingInfo& b = bindings[k];
        if (named) {
            if (b.field.named()) out.push(b.field.name());
            out.push_punct(':', Spacing::Alone, 0, kNoOrigin);
        }
        if (values == nullptr) {
            b.pattern_into(out);
        } else {
            out.append(values->at(k));
        }
        out.push_punct(',', Spacing::Alone, 0, kNoOrigin);
    }
    out.close_group(open);
}

syntax::TokenBuffer VariantInfo::construct_from(
    const std::vector<syntax::TokenBuffer>& values) const {
    syntax::TokenBuffer out;
    shaped_into(out, &values);
    return out;
}

Result<Structure> Structure::try_new(const syntax::Syntax& input) {
    const syntax::DeclarationView declaration(input);
    const Ident name = declaration.name();
    Structure structure;
    switch (declaration.data()) {
        case syntax::DataKind::Struct: {
            syntax::TokenBuffer path;
            path.push(name);
            structure.variants_.push_back(
                structure_detail::describe_variant(std::move(path), declaration.fields()));
            break;
        }
        case syntax::DataKind::Enum:
            for (const syntax::VariantView& v : declaration.variants()) {
                syntax::TokenBuffer path =
                    quote("#name::#variant", {{"name", name}, {"variant", v.name()}});
                structure.variants_.push_back(
                    structure_detail::describe_variant(std::move(path), v.fields()));
            }
            break;
        case syntax::DataKind::Union: {
            const syntax::TokenIndex keyword =
                input.tree[declaration.child(syntax::NodeKind::Name)].first_token - 1;
            return SpannedError::at(input.tokens.span(keyword),
                                    "unexpected unsupported untagged union");
        }
    }
    return structure;
}

void Structure::bind_with(BindStyle style) {
    for (VariantInfo& v : variants_) {
        for (BindingInfo& b : v.bindings) b.style = style;
    }
}

void Structure::match_arm(syntax::TokenBuffer& out, const VariantInfo& variant,
                          const syntax::TokenBuffer& body) {
    variant.pat_into(out);
    quote_into(out, "=> { #body }", {{"body", body}});
}

void Structure::braced(syntax::TokenBuffer& out, const syntax::TokenBuffer& body) {
    quote_into(out, "{ #body }", {{"body", body}});
}

}  // namespace velk
