/*
 * Describes a struct or enum declaration as variants whose fields each carry a generated binding
 * name, then writes match patterns and paths from that description. `try_new` builds it,
 * `bind_with` may then change how the bindings are taken, and the `_into` methods append tokens to
 * the caller's buffer. Variants keep a pointer to the input's tokens plus indices into them, so
 * that buffer must outlive them unchanged. The writers do not read the syntax tree, which lets
 * `emit_manual` release it before they run.
 */
#include "derive/structure.hpp"
#include "token/array.hpp"
#include "token/plain_array.hpp"
#include "token/text.hpp"

namespace velk {

namespace structure_detail {

// The identifier at `token` as the input has it: its text, span and origin.
void push_input_ident(syntax::TokenBuffer& out, const syntax::TokenBuffer& tokens,
                      syntax::TokenIndex token) {
    out.push_ident(tokens.text(token), out.add_span(tokens.span(token)), tokens[token].link);
}

// Does not check for a missing Name child, so `bind_fields` asks `named()` before calling this for
// a field.
[[nodiscard]] syntax::TokenIndex name_token(const syntax::View& view) {
    return view.syntax().tree[view.child(syntax::NodeKind::Name)].first_token;
}

// Each binding is `__binding_{index}`, reported at the field's place, so that
// an error about a binding points at the field it binds.
[[nodiscard]] Array<BindingInfo> bind_fields(const syntax::FieldsView& fields) {
    Array<BindingInfo> bindings;
    const PlainArray<syntax::NodeIndex> list = fields.fields();
    bindings.reserve(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
        const syntax::FieldView field(fields.syntax(), list[k]);
        const syntax::TokenIndex name = field.named() ? name_token(field) : syntax::kNoToken;
        // The index restarts in each variant: two variants of two fields both use `__binding_0`
        // and `__binding_1`, which cannot clash because each match arm has its own scope.
        Text binding = "__binding_";
        binding += decimal_text(k).view();
        bindings.push_back(BindingInfo{
            field, k, Ident(velk::move(binding), Span::call_site_located_at(field.first_span())),
            BindStyle::Move, name});
    }
    return bindings;
}

}  // namespace structure_detail

syntax::TokenBuffer BindingInfo::pattern() const {
    syntax::TokenBuffer out;
    pattern_into(out);
    return out;
}

void BindingInfo::pattern_into(syntax::TokenBuffer& out) const {
    // `RefMut` gives `ref mut __binding_0`; `Move` adds no keyword and leaves the bare name.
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

void VariantInfo::path_into(syntax::TokenBuffer& out) const {
    structure_detail::push_input_ident(out, *tokens, type_name);
    if (variant_name == syntax::kNoToken) return;
    // The first colon is Joint so that the pair reads as one `::`, as in `E::B`; a struct has
    // already returned with its type name alone.
    out.push_punct(':', Spacing::Joint, 0, kNoOrigin);
    out.push_punct(':', Spacing::Alone, 0, kNoOrigin);
    structure_detail::push_input_ident(out, *tokens, variant_name);
}

syntax::TokenBuffer VariantInfo::pat() const {
    syntax::TokenBuffer out;
    pat_into(out);
    return out;
}

// Tuple fields get no label. `write_owned_arms` uses this for the rebuilt value too, so pattern
// and value name their fields alike.
void VariantInfo::field_label_into(syntax::TokenBuffer& out, const BindingInfo& binding) const {
    if (kind != FieldsKind::Named) return;
    if (binding.name != syntax::kNoToken) {
        structure_detail::push_input_ident(out, *tokens, binding.name);
    }
    out.push_punct(':', Spacing::Alone, 0, kNoOrigin);
}

// Written in place: a match has a pattern per variant, and each would
// otherwise cost an array per field.
void VariantInfo::pat_into(syntax::TokenBuffer& out) const {
    // For an enum `E`, a named variant `B` with field `x` gives `E::B{x: __binding_0,}`, a tuple
    // one `E::B(__binding_0,)`, and a unit one stops at `E::B`.
    path_into(out);
    if (kind == FieldsKind::Unit) return;
    const syntax::TokenIndex open =
        out.open_group(kind == FieldsKind::Named ? Delimiter::Brace : Delimiter::Parenthesis, 0);
    for (const BindingInfo& b : bindings) {
        field_label_into(out, b);
        b.pattern_into(out);
        out.push_punct(',', Spacing::Alone, 0, kNoOrigin);
    }
    out.close_group(open);
}

// A struct is described as one variant without a name of its own.
Result<Structure> Structure::try_new(const syntax::Syntax& input) {
    const syntax::DeclarationView declaration(input);
    const syntax::TokenIndex name = structure_detail::name_token(declaration);
    const syntax::DataKind data = declaration.data();
    if (data == syntax::DataKind::Union) {
        // `emit_manual` turns this error into a DerivePanic carrying its text.
        return SpannedError::at(input.tokens.span(declaration.data_keyword()),
                                "unexpected unsupported untagged union");
    }
    const bool is_enum = data == syntax::DataKind::Enum;
    const PlainArray<syntax::VariantView> variants =
        is_enum ? declaration.variants() : PlainArray<syntax::VariantView>();
    const std::size_t count = is_enum ? variants.size() : 1;
    Structure structure;
    structure.variants_.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const syntax::FieldsView fields = is_enum ? variants[k].fields() : declaration.fields();
        const syntax::TokenIndex variant_name =
            is_enum ? structure_detail::name_token(variants[k]) : syntax::kNoToken;
        structure.variants_.push_back(VariantInfo{&input.tokens, name, variant_name,
                                                  fields.fields_kind(),
                                                  structure_detail::bind_fields(fields)});
        // Variants of 2, 0 and 3 fields total 5, the size `read_field_types` reserves for its flat
        // list.
        structure.field_count_ += structure.variants_.back().bindings.size();
    }
    return structure;
}

void Structure::bind_with(BindStyle style) {
    for (VariantInfo& v : variants_) {
        for (BindingInfo& b : v.bindings) b.style = style;
    }
}

}  // namespace velk
