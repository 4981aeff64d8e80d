// The structure description: a struct's or enum's variants and fields, one
// binding per field, and the patterns, constructors and match arms written
// from them. The manual-covariance implementation takes values apart and
// rebuilds them with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "syntax/views.hpp"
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

    // The binding as a pattern writes it, with `ref` / `ref mut` for its style.
    [[nodiscard]] syntax::TokenBuffer pattern() const;
    void pattern_into(syntax::TokenBuffer& out) const;
};

using syntax::FieldsKind;

struct VariantInfo {
    syntax::TokenBuffer path;  // `Name` for a struct, `Name::Variant` for an enum variant
    FieldsKind kind = FieldsKind::Unit;
    std::vector<BindingInfo> bindings;

    // `path { field: binding, ... }`, `path(binding, ...)` or `path`.
    [[nodiscard]] syntax::TokenBuffer pat() const;
    void pat_into(syntax::TokenBuffer& out) const;

    // The same shape with a value per field: `value_of(field, index)` gives it.
    template <class ValueOf>
    [[nodiscard]] syntax::TokenBuffer construct(ValueOf&& value_of) const {
        std::vector<syntax::TokenBuffer> values;
        values.reserve(bindings.size());
        for (const BindingInfo& b : bindings) values.push_back(value_of(b.field, b.index));
        return construct_from(values);
    }

    [[nodiscard]] syntax::TokenBuffer construct_from(
        const std::vector<syntax::TokenBuffer>& values) const;

    // `path { name: item, ... }`, `path(item, ...)` or `path`, a comma after
    // every item: the patterns when `values` is null, else one value per field.
    void shaped_into(syntax::TokenBuffer& out,
                     const std::vector<syntax::TokenBuffer>* values) const;
};

class Structure {
  public:
    // Fails for a union: its fields cannot be matched on safely. The
    // structure refers to the input's fields, so the input must outlive it.
    [[nodiscard]] static Result<Structure> try_new(const syntax::Syntax& input);
    static Result<Structure> try_new(syntax::Syntax&&) = delete;

    void bind_with(BindStyle style);

    [[nodiscard]] const std::vector<VariantInfo>& variants() const { return variants_; }

    // One arm `pattern => { body_of(variant) }` per variant, in declaration order.
    template <class BodyOf>
    [[nodiscard]] syntax::TokenBuffer each_variant(BodyOf&& body_of) const {
        syntax::TokenBuffer arms;
        for (const VariantInfo& v : variants_) match_arm(arms, v, body_of(v));
        return arms;
    }

    // One arm per variant whose body holds a brace group `{ each_of(binding) }`
    // for every binding, in field order.
    template <class EachOf>
    [[nodiscard]] syntax::TokenBuffer each(EachOf&& each_of) const {
        syntax::TokenBuffer arms;
        for (const VariantInfo& v : variants_) {
            syntax::TokenBuffer body;
            for (const BindingInfo& b : v.bindings) braced(body, each_of(b));
            match_arm(arms, v, body);
        }
        return arms;
    }

    // `pattern => { body }` with the variant's pattern, and `{ body }`,
    // appended to `out`.
    static void match_arm(syntax::TokenBuffer& out, const VariantInfo& variant,
                          const syntax::TokenBuffer& body);
    static void braced(syntax::TokenBuffer& out, const syntax::TokenBuffer& body);

  private:
    std::vector<VariantInfo> variants_;
};

}  // namespace velk
