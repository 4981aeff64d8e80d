// The structure description: a struct's or enum's variants and fields, one
// binding per field, and the patterns written from them. The
// manual-covariance implementation takes values apart and rebuilds them with
// it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/views.hpp"
#include "token/array.hpp"
#include "token/error.hpp"
#include "token/token.hpp"

namespace velk {

// How a pattern binds a field: by move (`__binding_0`), or by reference
// (`ref __binding_0`, `ref mut __binding_0`).
enum class BindStyle : std::uint8_t { Move, Ref, RefMut };

struct BindingInfo {
    // The declared field, in the declaration the structure was made from:
    // the declaration outlives the structure, and a field is read, never changed.
    syntax::FieldView field;
    std::size_t index;  // the field's position in its variant, from 0
    // `__binding_{index}`: resolves at the call site, reports at the field.
    Ident binding;
    BindStyle style = BindStyle::Move;
    // A named field's name, as a token of the declaration; kNoToken for a
    // positional one. Patterns are written from it without the tree.
    syntax::TokenIndex name = syntax::kNoToken;

    // The binding as a pattern writes it, with `ref` / `ref mut` for its style.
    [[nodiscard]] syntax::TokenBuffer pattern() const;
    void pattern_into(syntax::TokenBuffer& out) const;
};

using syntax::FieldsKind;

struct VariantInfo {
    // The declaration's tokens, and in them the type's name and the variant's
    // (kNoToken for a struct): the path is written from them where it is used.
    const syntax::TokenBuffer* tokens = nullptr;
    syntax::TokenIndex type_name = syntax::kNoToken;
    syntax::TokenIndex variant_name = syntax::kNoToken;
    FieldsKind kind = FieldsKind::Unit;
    Array<BindingInfo> bindings;

    // `Name` for a struct, `Name::Variant` for an enum variant.
    void path_into(syntax::TokenBuffer& out) const;
    // `path { field: binding, ... }`, `path(binding, ...)` or `path`.
    [[nodiscard]] syntax::TokenBuffer pat() const;
    void pat_into(syntax::TokenBuffer& out) const;
    // A named field's name and `:`, or nothing for a positional one: what
    // comes before a field's pattern or value.
    void field_label_into(syntax::TokenBuffer& out, const BindingInfo& binding) const;
};

class Structure {
  public:
    // Fails for a union: its fields cannot be matched on safely. The
    // structure refers to the input's fields, so the input must outlive it.
    [[nodiscard]] static Result<Structure> try_new(const syntax::Syntax& input);
    static Result<Structure> try_new(syntax::Syntax&&) = delete;

    void bind_with(BindStyle style);

    [[nodiscard]] const Array<VariantInfo>& variants() const { return variants_; }
    // Every variant's fields added up.
    [[nodiscard]] std::size_t field_count() const { return field_count_; }

  private:
    Array<VariantInfo> variants_;
    std::size_t field_count_ = 0;
};

}  // namespace velk
