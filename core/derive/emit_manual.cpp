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
    // a range of ManualImpl::lifetimes_.
    std::uint32_t lifetimes_first = 0;
    std::uint32_t lifetimes_end = 0;
    // A field that involves neither is moved as it is.
    bool names_type_param = false;
    bool holds_nonstatic_lifetime = false;
};

// The implementation, written front to back into one array: the head and
// the field bounds of the where clause, then the body with the arms of
// `transform`'s check and of `transform_owned`. Each field's type is walked
// once; its `'static` and `'a` forms are printed from the input wherever
// they go.
class ManualImpl {
  public:
    ManualImpl(const ImplInputs& inputs, const Structure& structure, const TypeParamSet& params,
               syntax::TokenBuffer& out)
        : inputs_(inputs), structure_(structure), params_(params), out_(out) {}

    // `tree` is the declaration's, released once the field types are read.
    void read_field_types(syntax::Tree& tree);
    // Reserves the output once, from the sizes of the declaration and its
    // field types.
    void reserve_output();
    void write_head_and_field_bounds();
    void write_body();

  private:
    void write_field_bound(const FieldType& ty);
    void write_transform();
    void write_check_arms();
    void write_transform_owned();
    void write_owned_arms();
    // The type with every lifetime of its own written as `'lifetime`. The
    // value refers to `replaced_`, which holds this type's lifetimes until
    // the next call.
    [[nodiscard]] PrintedTokens printed(const FieldType& ty, Str lifetime);
    // Whether the field is converted through its type's own implementation,
    // or moved as it is.
    [[nodiscard]] static bool converts(const FieldType& ty) {
        return ty.names_type_param || ty.holds_nonstatic_lifetime;
    }

    const ImplInputs& inputs_;
    const Structure& structure_;
    // Const parameters are values, never types a field could name.
    const TypeParamSet& params_;
    PlainArray<FieldType> types_;       // one per field, variants in order
    PlainArray<TokenIndex> lifetimes_;  // every field type's own lifetimes
    PlainArray<TokenIndex> replaced_;   // one type's, as printing takes them
    TokenBuffer& out_;
};

void ManualImpl::read_field_types(syntax::Tree& tree) {
    types_.reserve(structure_.field_count());
    visitor::TypeVisitor detect{params_};
    for (const VariantInfo& v : structure_.variants()) {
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
            ty.lifetimes_first = static_cast<std::uint32_t>(lifetimes_.size());
            lifetimes_.append(walk.lifetimes.begin(), walk.lifetimes.end());
            ty.lifetimes_end = static_cast<std::uint32_t>(lifetimes_.size());
            ty.names_type_param = detect.saw_type_param;
            ty.holds_nonstatic_lifetime = detect.saw_nonstatic_lifetime;
            types_.push_back(ty);
        }
    }
    tree = syntax::Tree();
}

// Room for the impl, from the declaration's sizes (emit.hpp): the head as
// the single-lifetime form's, and the body's own 300 tokens; for each
// variant its two arms, about 26 tokens with its path three times; for each
// field its patterns and its value, and when it is converted its check and
// its bound, about 72 tokens and 132 bytes with its binding's name four
// times, its own name three times and its type printed up to five times,
// each lifetime written as `'static` gaining six bytes.
void ManualImpl::reserve_output() {
    const CarriedSize carried = carried_size(inputs_);
    std::size_t tokens = 384 + 12 * carried.param_tokens + 2 * carried.predicate_tokens;
    std::size_t text =
        1024 + 4 * carried.text + 16 * (carried.param_tokens + carried.predicate_tokens);
    const TokenBuffer& input = inputs_.input->tokens;
    const FieldType* ty = types_.data();
    for (const VariantInfo& v : structure_.variants()) {
        const std::size_t variant_name =
            v.variant_name == syntax::kNoToken ? 0 : input[v.variant_name].text_length;
        tokens += 26;
        text += 16 + 3 * (input[v.type_name].text_length + variant_name);
        for (const BindingInfo& b : v.bindings) {
            if (b.name != syntax::kNoToken) text += 3 * input[b.name].text_length;
            if (!converts(*ty)) {
                tokens += 16;
                text += 8 + 3 * b.binding.text.size();
            } else {
                tokens += 72 + 5 * (ty->end - ty->first);
                text += 132 + 4 * b.binding.text.size() +
                        30 * (ty->lifetimes_end - ty->lifetimes_first);
                for (TokenIndex t = ty->first; t < ty->end; ++t) {
                    text += 5 * input[t].text_length;
                }
            }
            ++ty;
        }
    }
    out_.reserve(tokens, text);
}

PrintedTokens ManualImpl::printed(const FieldType& ty, Str lifetime) {
    replaced_.clear();
    replaced_.append(lifetimes_.begin() + ty.lifetimes_first,
                     lifetimes_.begin() + ty.lifetimes_end);
    return PrintedTokens{inputs_.input, ty.first, ty.end, &replaced_, lifetime};
}

// The lifetimes a field type is printed with.
constexpr Str kStatic = "static";
constexpr Str kA = "a";

// What the single-lifetime form writes too, then a bound for each field that
// names a type parameter.
void ManualImpl::write_head_and_field_bounds() {
    static const Template kHeadAndWhere(
        VELK_IMPL_HEAD " where #(#type_names: 'static,)* #(#where_predicates,)*");
    quote_impl_inputs(out_, kHeadAndWhere, inputs_);
    for (const FieldType& ty : types_) {
        if (ty.names_type_param) write_field_bound(ty);
    }
}

// `{ty_static}: velk::Velkable<'a, Output = {ty_a or ty_static}>,` for a
// field that names a type parameter, read back as a where-predicate.
void ManualImpl::write_field_bound(const FieldType& ty) {
    static const Template kType("#ty");
    static const Template kBoundTail(": velk::Velkable<'a, Output = #output>");
    const PrintedTokens ty_static = printed(ty, kStatic);
    TokenBuffer bound;
    quote_into(bound, kType, {{"ty", ty_static}});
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
            ? PrintedTokens{ty_static.syntax, ty.first, ty.end, &replaced_, kA}
            : ty_static;
    quote_into(predicate, kBoundTail, {{"output", output}});
    parse_composed_predicate_into(velk::move(predicate), out_);
    out_.push_punct(',', Spacing::Alone, 0, kNoOrigin);
}

// The body: Output, the two conversions, and what the single-lifetime form
// writes after them.
void ManualImpl::write_body() {
    static const Template kOutputType(VELK_OUTPUT_TYPE);
    static const Template kMakeAndTransformMut(VELK_MAKE_AND_TRANSFORM_MUT);
    const TokenIndex body = out_.open_group(Delimiter::Brace, 0);
    quote_impl_inputs(out_, kOutputType, inputs_);
    write_transform();
    write_transform_owned();
    quote_impl_inputs(out_, kMakeAndTransformMut, inputs_);
    out_.close_group(body);
}

// `transform`: `{ if false { match self { CHECK ARMS } } TRANSMUTE }`, the
// check never run but compiled, so that every field's conversion must type.
constexpr Str kMatchSelf = "match self";

void ManualImpl::write_transform() {
    static const Template kTransform("#[inline] fn transform(&'a self) -> &'a Self::Output");
    static const Template kIfFalse("if false");
    static const Template kMatch(kMatchSelf);
    static const Template kTransmute("unsafe { ::core::mem::transmute(self) }");
    quote_into(out_, kTransform);
    const TokenIndex transform = out_.open_group(Delimiter::Brace, 0);
    quote_into(out_, kIfFalse);
    const TokenIndex never = out_.open_group(Delimiter::Brace, 0);
    quote_into(out_, kMatch);
    const TokenIndex arms = out_.open_group(Delimiter::Brace, 0);
    write_check_arms();
    out_.close_group(arms);
    out_.close_group(never);
    quote_into(out_, kTransmute);
    out_.close_group(transform);
}

// `pattern => { { CHECK } ... }`: one brace group per field, empty for a
// field that is moved as it is.
constexpr Str kArrow = "=>";

void ManualImpl::write_check_arms() {
    static const Template kArm(kArrow);
    static const Template kCheck(
        "let _: &#ty_a = &<#ty_static as velk::Velkable<'a>>::transform(#binding);");
    std::size_t field = 0;
    for (const VariantInfo& v : structure_.variants()) {
        v.pat_into(out_);
        quote_into(out_, kArm);
        const TokenIndex arm = out_.open_group(Delimiter::Brace, 0);
        for (const BindingInfo& b : v.bindings) {
            const FieldType& ty = types_[field++];
            const TokenIndex check = out_.open_group(Delimiter::Brace, 0);
            if (converts(ty)) {
                const PrintedTokens ty_static = printed(ty, kStatic);
                const PrintedTokens ty_a{ty_static.syntax, ty.first, ty.end, &replaced_, kA};
                quote_into(out_, kCheck,
                           {{"ty_a", ty_a}, {"ty_static", ty_static}, {"binding", b.binding}});
            }
            out_.close_group(check);
        }
        out_.close_group(arm);
    }
}

// `transform_owned`: `{ match self { OWNED ARMS } }`.
void ManualImpl::write_transform_owned() {
    static const Template kTransformOwned("#[inline] fn transform_owned(self) -> Self::Output");
    static const Template kMatch(kMatchSelf);
    quote_into(out_, kTransformOwned);
    const TokenIndex transform_owned = out_.open_group(Delimiter::Brace, 0);
    quote_into(out_, kMatch);
    const TokenIndex arms = out_.open_group(Delimiter::Brace, 0);
    write_owned_arms();
    out_.close_group(arms);
    out_.close_group(transform_owned);
}

// `pattern => { path { name: VALUE, ... } }`, each value the binding moved
// as it is or converted.
void ManualImpl::write_owned_arms() {
    static const Template kArm(kArrow);
    static const Template kOwned("<#ty_static as velk::Velkable<'a>>::transform_owned(#binding)");
    std::size_t field = 0;
    for (const VariantInfo& v : structure_.variants()) {
        v.pat_into(out_);
        quote_into(out_, kArm);
        const TokenIndex arm = out_.open_group(Delimiter::Brace, 0);
        v.path_into(out_);
        if (v.kind != FieldsKind::Unit) {
            const TokenIndex fields = out_.open_group(
                v.kind == FieldsKind::Named ? Delimiter::Brace : Delimiter::Parenthesis, 0);
            for (const BindingInfo& b : v.bindings) {
                const FieldType& ty = types_[field++];
                v.field_label_into(out_, b);
                // The value's binding resolves and reports at the call site.
                const Ident binding(b.binding.text);
                if (converts(ty)) {
                    quote_into(out_, kOwned,
                               {{"ty_static", printed(ty, kStatic)}, {"binding", binding}});
                } else {
                    out_.push(binding);
                }
                out_.push_punct(',', Spacing::Alone, 0, kNoOrigin);
            }
            out_.close_group(fields);
        }
        out_.close_group(arm);
    }
}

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
    syntax::TokenBuffer out;
    emit_manual_detail::ManualImpl impl(inputs, structure, params, out);
    impl.read_field_types(input.tree);
    impl.reserve_output();
    impl.write_head_and_field_bounds();
    impl.write_body();
    return out;
}

}  // namespace velk
