#include <cstddef>
#include <cstdint>

#include "derive/emit.hpp"
#include "derive/lib.hpp"
#include "derive/visitor.hpp"
#include "quote/quote.hpp"
#include "token/error.hpp"
#include "token/plain_array.hpp"
#include "token/utility.hpp"

namespace velk {

namespace emit_manual_detail {

using syntax::TokenBuffer;
using syntax::TokenIndex;
using visitor::TypeParamSet;

// What the impl needs of a field's declared type, read once from the input:
// each form of the type is printed from the input where it is written.
struct FieldType {
    TokenIndex first = 0;  // the type's tokens in the input
    TokenIndex end = 0;
    // Its own lifetimes (not a `for<...>` binder's), as their apostrophes:
    // a range of ManualImpl::lifetimes.
    std::uint32_t lifetimes_first = 0;
    std::uint32_t lifetimes_end = 0;
    // A field that involves neither is moved as it is.
    bool names_type_param = false;
    bool holds_nonstatic_lifetime = false;
};

// The pieces of the implementation written once per field.
constexpr Str kCheck = "let _: &#ty_a = &<#ty_static as velk::Velkable<'a>>::transform(#binding);";
constexpr Str kOwned = "<#ty_static as velk::Velkable<'a>>::transform_owned(#binding)";
constexpr Str kBoundTail = ": velk::Velkable<'a, Output = #output>";
constexpr Str kArrow = "=>";
// The methods around the arms, in order.
constexpr Str kTransform = "#[inline] fn transform(&'a self) -> &'a Self::Output";
constexpr Str kIfFalse = "if false";
constexpr Str kMatchSelf = "match self";
constexpr Str kTransmute = "unsafe { ::core::mem::transmute(self) }";
constexpr Str kTransformOwned = "#[inline] fn transform_owned(self) -> Self::Output";
constexpr Str kAroundArms[] = {kTransform, kIfFalse,        kMatchSelf,
                               kTransmute, kTransformOwned, kMatchSelf};
// The lifetimes a field type is printed with.
constexpr Str kStatic = "static";
constexpr Str kA = "a";
// What the single-lifetime form writes too.
constexpr Str kHeadAndWhere =
    VELK_IMPL_HEAD " where #(#type_names: 'static,)* #(#where_predicates,)*";
constexpr Str kOutputType = VELK_OUTPUT_TYPE;
constexpr Str kMakeAndTransformMut = VELK_MAKE_AND_TRANSFORM_MUT;

// The implementation, written front to back into one array: the field bounds
// of the where clause, then the arms of `transform`'s check and of
// `transform_owned`. Each field's type is walked once; its `'static` and `'a`
// forms are printed from the input wherever they go.
struct ManualImpl {
    const ImplInputs& inputs;
    const Structure& structure;
    // Const parameters are values, never types a field could name.
    const TypeParamSet& params;
    const syntax::Syntax* input;       // the declaration, its tree released
    PlainArray<FieldType> types;       // one per field, variants in order
    PlainArray<TokenIndex> lifetimes;  // every field type's own lifetimes
    PlainArray<TokenIndex> replaced;   // one type's, as printing takes them
    TokenBuffer out;

    // `tree` is the declaration's, released once the field types are read.
    [[nodiscard]] TokenBuffer write(syntax::Tree& tree) {
        types.reserve(structure.field_count());
        visitor::TypeVisitor detect{params};
        for (const VariantInfo& v : structure.variants()) {
            for (const BindingInfo& b : v.bindings) {
                const syntax::Syntax& input = b.field.syntax();
                const syntax::NodeIndex node = b.field.type().node();
                const syntax::TypeWalk walk = syntax::walk_type(input.tree, input.tokens, node);
                detect.saw_type_param = false;
                detect.saw_nonstatic_lifetime = false;
                detect.visit_walk(input, walk);
                FieldType ty;
                ty.first = input.tree[node].first_token;
                ty.end = input.tree[node].end_token;
                ty.lifetimes_first = static_cast<std::uint32_t>(lifetimes.size());
                lifetimes.append(walk.lifetimes.begin(), walk.lifetimes.end());
                ty.lifetimes_end = static_cast<std::uint32_t>(lifetimes.size());
                ty.names_type_param = detect.saw_type_param;
                ty.holds_nonstatic_lifetime = detect.saw_nonstatic_lifetime;
                types.push_back(ty);
            }
        }
        tree = syntax::Tree();
        quote_into(out, kHeadAndWhere,
                   {{"type_params", inputs.type_params},
                    {"name", inputs.name},
                    {"type_param_names", inputs.type_param_names},
                    {"type_names", inputs.type_names},
                    {"where_predicates", inputs.where_predicates}});

        // The rest of the output is known in size up to a few tokens:
        // reserving it keeps the array from being copied as it grows, and
        // from holding up to twice what it needs. Each count follows the
        // writing below.
        QuoteSize size{out.size(), 0};
        for (TokenIndex t = 0; t < out.size(); ++t) size.text += out[t].text_length;
        // The methods around the arms and the groups they open.
        size.tokens += 14;
        const QuoteSize output_type = expansion_size(
            kOutputType, {{"name", inputs.name}, {"type_param_names", inputs.type_param_names}});
        const QuoteSize make = expansion_size(kMakeAndTransformMut, {{"F", inputs.closure_param}});
        size.tokens += output_type.tokens + make.tokens;
        size.text += output_type.text + make.text;
        for (const Str piece : kAroundArms) {
            const QuoteSize more = quote_size(piece);
            size.tokens += more.tokens;
            size.text += more.text;
        }
        const QuoteSize check = quote_size(kCheck);
        const QuoteSize owned = quote_size(kOwned);
        const QuoteSize bound = quote_size(kBoundTail);
        std::size_t field = 0;
        for (const VariantInfo& v : structure.variants()) {
            // `Name` or `Name::Variant`.
            const TokenBuffer& tokens = *v.tokens;
            QuoteSize path{1, tokens[v.type_name].text_length};
            if (v.variant_name != syntax::kNoToken) {
                path = {4, path.text + 2 + tokens[v.variant_name].text_length};
            }
            const std::size_t group = v.kind == FieldsKind::Unit ? 0 : 2;
            // Both arms: pattern, `=>` and braces; the owned arm's path again.
            size.tokens += 3 * path.tokens + 3 * group + 2 * 4;
            size.text += 3 * path.text + 2 * 2;
            for (const BindingInfo& b : v.bindings) {
                const FieldType& ty = types[field++];
                const std::size_t n = ty.end - ty.first;
                const std::size_t binding = b.binding.text.size();
                // `name:` before a named field's pattern or value.
                QuoteSize label;
                if (v.kind == FieldsKind::Named) {
                    label = b.name == syntax::kNoToken
                                ? QuoteSize{1, 1}
                                : QuoteSize{2, tokens[b.name].text_length + 1u};
                }
                // Two patterns and the value: label, binding and `,`; the
                // check's braces.
                size.tokens += 3 * (label.tokens + 2) + 2;
                size.text += 3 * (label.text + binding + 1);
                const std::size_t at_static = printed_text(ty, kStatic);
                if (ty.names_type_param || ty.holds_nonstatic_lifetime) {
                    size.tokens += check.tokens + 1 + 2 * n + owned.tokens + n;
                    size.text += check.text + binding + printed_text(ty, kA) + at_static +
                                 owned.text + at_static;
                }
                if (ty.names_type_param) {
                    size.tokens += bound.tokens + 2 * n + 3;
                    const std::size_t output =
                        ty.holds_nonstatic_lifetime ? printed_text(ty, kA) : at_static;
                    size.text += bound.text + at_static + output + 3;
                }
            }
        }
        out.reserve(size.tokens, size.text);

        for (const FieldType& ty : types) {
            if (ty.names_type_param) write_field_bound(ty);
        }
        const TokenIndex body = out.open_group(Delimiter::Brace, 0);
        quote_into(out, kOutputType,
                   {{"name", inputs.name}, {"type_param_names", inputs.type_param_names}});
        quote_into(out, kTransform);
        const TokenIndex transform = out.open_group(Delimiter::Brace, 0);
        quote_into(out, kIfFalse);
        const TokenIndex never = out.open_group(Delimiter::Brace, 0);
        quote_into(out, kMatchSelf);
        const TokenIndex checks = out.open_group(Delimiter::Brace, 0);
        // `pattern => { { check } ... }`: one brace group per field, empty for
        // a field that is moved as it is.
        field = 0;
        for (const VariantInfo& v : structure.variants()) {
            v.pat_into(out);
            quote_into(out, kArrow);
            const TokenIndex arm = out.open_group(Delimiter::Brace, 0);
            for (const BindingInfo& b : v.bindings) {
                const FieldType& ty = types[field++];
                const TokenIndex check_group = out.open_group(Delimiter::Brace, 0);
                if (ty.names_type_param || ty.holds_nonstatic_lifetime) {
                    const PrintedTokens ty_static = printed(ty, kStatic);
                    const PrintedTokens ty_a{ty_static.syntax, ty.first, ty.end, &replaced, kA};
                    quote_into(out, kCheck,
                               {{"ty_a", ty_a}, {"ty_static", ty_static}, {"binding", b.binding}});
                }
                out.close_group(check_group);
            }
            out.close_group(arm);
        }
        out.close_group(checks);
        out.close_group(never);
        quote_into(out, kTransmute);
        out.close_group(transform);
        quote_into(out, kTransformOwned);
        const TokenIndex transform_owned = out.open_group(Delimiter::Brace, 0);
        quote_into(out, kMatchSelf);
        const TokenIndex owned_arms = out.open_group(Delimiter::Brace, 0);
        // `pattern => { path { name: value, ... } }`, each value the binding
        // moved as it is or converted.
        field = 0;
        for (const VariantInfo& v : structure.variants()) {
            v.pat_into(out);
            quote_into(out, kArrow);
            const TokenIndex arm = out.open_group(Delimiter::Brace, 0);
            v.path_into(out);
            if (v.kind != FieldsKind::Unit) {
                const TokenIndex fields = out.open_group(
                    v.kind == FieldsKind::Named ? Delimiter::Brace : Delimiter::Parenthesis, 0);
                for (const BindingInfo& b : v.bindings) {
                    const FieldType& ty = types[field++];
                    v.field_label_into(out, b);
                    // The value's binding resolves and reports at the call site.
                    const Ident binding(b.binding.text);
                    if (ty.names_type_param || ty.holds_nonstatic_lifetime) {
                        quote_into(out, kOwned,
                                   {{"ty_static", printed(ty, kStatic)}, {"binding", binding}});
                    } else {
                        out.push(binding);
                    }
                    out.push_punct(',', Spacing::Alone, 0, kNoOrigin);
                }
                out.close_group(fields);
            }
            out.close_group(arm);
        }
        out.close_group(owned_arms);
        out.close_group(transform_owned);
        quote_into(out, kMakeAndTransformMut, {{"F", inputs.closure_param}});
        out.close_group(body);
        return velk::move(out);
    }

    // The type with every lifetime of its own written as `'lifetime`. The
    // value refers to `replaced`, which holds this type's lifetimes until the
    // next call.
    [[nodiscard]] PrintedTokens printed(const FieldType& ty, Str lifetime) {
        replaced.clear();
        replaced.append(lifetimes.begin() + ty.lifetimes_first,
                        lifetimes.begin() + ty.lifetimes_end);
        return PrintedTokens{input, ty.first, ty.end, &replaced, lifetime};
    }

    // The text of the type with its own lifetimes written as `'lifetime`.
    [[nodiscard]] std::size_t printed_text(const FieldType& ty, Str lifetime) const {
        const TokenBuffer& tokens = input->tokens;
        std::size_t bytes = 0;
        for (TokenIndex t = ty.first; t < ty.end; ++t) bytes += tokens[t].text_length;
        for (std::uint32_t k = ty.lifetimes_first; k < ty.lifetimes_end; ++k) {
            bytes += lifetime.size();
            bytes -= tokens[lifetimes[k] + 1].text_length;
        }
        return bytes;
    }

    // `{ty_static}: velk::Velkable<'a, Output = {ty_a or ty_static}>` for a
    // field that names a type parameter, read back as a where-predicate.
    void write_field_bound(const FieldType& ty) {
        const PrintedTokens ty_static = printed(ty, kStatic);
        TokenBuffer bound;
        const std::size_t at_static = printed_text(ty, kStatic);
        const QuoteSize tail = quote_size(kBoundTail);
        bound.reserve(2 * (ty.end - ty.first) + tail.tokens + 2, 2 * at_static + tail.text + 8);
        quote_into(bound, "#ty", {{"ty", ty_static}});
        // Read back as a predicate, a leading `for<...>` would become the
        // predicate's own binder instead of part of the bounded type: keep it
        // inside parentheses.
        const bool binder = bound.size() >= 2 && bound[0].kind == syntax::TokenKind::Ident &&
                            bound.text(0) == "for" && bound[1].kind == syntax::TokenKind::Punct &&
                            bound.punct_char(1) == '<';
        TokenBuffer parenthesized;
        if (binder) {
            const TokenIndex open = parenthesized.open_group(Delimiter::Parenthesis, 0);
            parenthesized.append(bound);
            parenthesized.close_group(open);
        }
        TokenBuffer& predicate = binder ? parenthesized : bound;
        const PrintedTokens output =
            ty.holds_nonstatic_lifetime
                ? PrintedTokens{ty_static.syntax, ty.first, ty.end, &replaced, kA}
                : ty_static;
        quote_into(predicate, kBoundTail, {{"output", output}});
        parse_composed_predicate_into(velk::move(predicate), out);
        out.push_punct(',', Spacing::Alone, 0, kNoOrigin);
    }
};

}  // namespace emit_manual_detail

syntax::TokenBuffer emit_manual(const ImplInputs& inputs, syntax::Syntax& input) {
    Result<Structure> described = Structure::try_new(input);
    if (const auto* error = described.error_if()) {
        throw DerivePanic(joined({"failed to create the structure description: Error(",
                                  string_literal(error->messages.front().text).view(), ")"}));
    }
    Structure& structure = described.value();
    structure.bind_with(BindStyle::Move);
    visitor::TypeParamSet params;
    for (const Ident& name : inputs.type_names) params.insert(name.text);
    return emit_manual_detail::ManualImpl{inputs, structure, params, &input, {}, {}, {}, {}}.write(
        input.tree);
}

}  // namespace velk
