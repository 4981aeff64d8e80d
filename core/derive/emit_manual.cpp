#include <cstddef>
#include <cstdint>

#include "derive/emit.hpp"
#include "derive/lib.hpp"
#include "derive/visitor.hpp"
#include "quote/quote.hpp"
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
    bool names_type_param = false;
    bool holds_nonstatic_lifetime = false;

    // A field that involves neither is moved as it is.
    [[nodiscard]] bool converted() const { return names_type_param || holds_nonstatic_lifetime; }
};

// Const parameters are values, never types a field could name.
[[nodiscard]] TypeParamSet type_param_set(const ImplInputs& inputs) {
    TypeParamSet set;
    for (const Ident& name : inputs.type_names) set.insert(name.text);
    return set;
}

[[nodiscard]] bool begins_with_binder(const TokenBuffer& ty) {
    if (ty.size() < 2) return false;
    return ty[0].kind == syntax::TokenKind::Ident && ty.text(0) == "for" &&
           ty[1].kind == syntax::TokenKind::Punct && ty.punct_char(1) == '<';
}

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

// The implementation, written front to back into one array: the field bounds
// of the where clause, then the arms of `transform`'s check and of
// `transform_owned`. Each field's type is walked once; its `'static` and `'a`
// forms are printed from the input wherever they go.
class ManualImpl {
  public:
    ManualImpl(const ImplInputs& inputs, const Structure& structure)
        : inputs_(inputs), structure_(structure), params_(type_param_set(inputs)) {
        if (!structure.variants().empty()) input_tokens_ = structure.variants().front().tokens;
    }

    // `tree` is the declaration's, released once read.
    [[nodiscard]] TokenBuffer write(syntax::Tree& tree) {
        read_field_types();
        tree = syntax::Tree();
        single_lifetime::impl_head_into(out_, inputs_);
        quote_into(
            out_, "where #(#type_names: 'static,)* #(#where_predicates,)*",
            {{"type_names", inputs_.type_names}, {"where_predicates", inputs_.where_predicates}});
        reserve_rest();
        for (const FieldType& ty : types_) {
            if (ty.names_type_param) write_field_bound(ty);
        }
        const TokenIndex body = out_.open_group(Delimiter::Brace, 0);
        single_lifetime::output_type_into(out_, inputs_);
        quote_into(out_, kTransform);
        const TokenIndex transform = out_.open_group(Delimiter::Brace, 0);
        quote_into(out_, kIfFalse);
        const TokenIndex never = out_.open_group(Delimiter::Brace, 0);
        quote_into(out_, kMatchSelf);
        const TokenIndex checks = out_.open_group(Delimiter::Brace, 0);
        write_check_arms();
        out_.close_group(checks);
        out_.close_group(never);
        quote_into(out_, kTransmute);
        out_.close_group(transform);
        quote_into(out_, kTransformOwned);
        const TokenIndex transform_owned = out_.open_group(Delimiter::Brace, 0);
        quote_into(out_, kMatchSelf);
        const TokenIndex owned = out_.open_group(Delimiter::Brace, 0);
        write_owned_arms();
        out_.close_group(owned);
        out_.close_group(transform_owned);
        single_lifetime::make_and_transform_mut_into(out_, inputs_);
        out_.close_group(body);
        return velk::move(out_);
    }

  private:
    void read_field_types() {
        types_.reserve(structure_.field_count());
        visitor::TypeVisitor detect{params_};
        for (const VariantInfo& v : structure_.variants()) {
            for (const BindingInfo& b : v.bindings) {
                const syntax::Syntax& input = b.field.syntax();
                const syntax::NodeIndex node = b.field.type();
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
    }

    // The type with every lifetime of its own written as `'lifetime`. The
    // value refers to replaced_, which holds this type's lifetimes until the
    // next call.
    [[nodiscard]] PrintedTokens printed(const FieldType& ty, Str lifetime) {
        replaced_.clear();
        replaced_.append(lifetimes_.begin() + ty.lifetimes_first,
                         lifetimes_.begin() + ty.lifetimes_end);
        return PrintedTokens{input_tokens_, ty.first, ty.end, &replaced_, lifetime};
    }

    // `{ty_static}: velk::Velkable<'a, Output = {ty_a or ty_static}>` for a
    // field that names a type parameter, read back as a where-predicate.
    void write_field_bound(const FieldType& ty) {
        const PrintedTokens ty_static = printed(ty, "static");
        TokenBuffer bound;
        const std::size_t at_static = printed_text(ty, "static");
        const QuoteSize tail = quote_size(kBoundTail);
        bound.reserve(2 * (ty.end - ty.first) + tail.tokens + 2, 2 * at_static + tail.text + 8);
        quote_into(bound, "#ty", {{"ty", ty_static}});
        // Read back as a predicate, a leading `for<...>` would become the
        // predicate's own binder instead of part of the bounded type: keep it
        // inside parentheses.
        if (begins_with_binder(bound)) {
            TokenBuffer parenthesized;
            const TokenIndex open = parenthesized.open_group(Delimiter::Parenthesis, 0);
            parenthesized.append(bound);
            parenthesized.close_group(open);
            bound = velk::move(parenthesized);
        }
        const PrintedTokens output =
            ty.holds_nonstatic_lifetime
                ? PrintedTokens{ty_static.tokens, ty.first, ty.end, &replaced_, "a"}
                : ty_static;
        quote_into(bound, kBoundTail, {{"output", output}});
        parse_composed_predicate_into(velk::move(bound), out_);
        out_.push_punct(',', Spacing::Alone, 0, kNoOrigin);
    }

    // `pattern => { { check } ... }`: one brace group per field, empty for a
    // field that is moved as it is.
    void write_check_arms() {
        std::size_t field = 0;
        for (const VariantInfo& v : structure_.variants()) {
            v.pat_into(out_);
            quote_into(out_, kArrow);
            const TokenIndex arm = out_.open_group(Delimiter::Brace, 0);
            for (const BindingInfo& b : v.bindings) {
                const FieldType& ty = types_[field++];
                const TokenIndex check = out_.open_group(Delimiter::Brace, 0);
                if (ty.converted()) {
                    const PrintedTokens ty_static = printed(ty, "static");
                    const PrintedTokens ty_a{ty_static.tokens, ty.first, ty.end, &replaced_, "a"};
                    quote_into(out_, kCheck,
                               {{"ty_a", ty_a}, {"ty_static", ty_static}, {"binding", b.binding}});
                }
                out_.close_group(check);
            }
            out_.close_group(arm);
        }
    }

    // `pattern => { path { name: value, ... } }`, each value the binding moved
    // as it is or converted.
    void write_owned_arms() {
        std::size_t field = 0;
        for (const VariantInfo& v : structure_.variants()) {
            v.pat_into(out_);
            quote_into(out_, kArrow);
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
                    if (ty.converted()) {
                        quote_into(out_, kOwned,
                                   {{"ty_static", printed(ty, "static")}, {"binding", binding}});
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

    // The rest of the output is known in size up to a few tokens: reserving
    // it keeps the array from being copied as it grows, and from holding up
    // to twice what it needs. Each count follows the writing above.
    void reserve_rest() {
        QuoteSize size{out_.size(), text_size(out_)};
        add(size, fixed_size());
        const QuoteSize check = quote_size(kCheck);
        const QuoteSize owned = quote_size(kOwned);
        const QuoteSize bound = quote_size(kBoundTail);
        std::size_t field = 0;
        for (const VariantInfo& v : structure_.variants()) {
            const QuoteSize path = path_size(v);
            const std::size_t group = v.kind == FieldsKind::Unit ? 0 : 2;
            // Both arms: pattern, `=>` and braces; the owned arm's path again.
            size.tokens += 3 * path.tokens + 3 * group + 2 * 4;
            size.text += 3 * path.text + 2 * 2;
            for (const BindingInfo& b : v.bindings) {
                const FieldType& ty = types_[field++];
                const std::size_t n = ty.end - ty.first;
                const std::size_t binding = b.binding.text.size();
                const QuoteSize label = label_size(v, b);
                // Two patterns and the value: label, binding and `,`; the
                // check's braces.
                size.tokens += 3 * (label.tokens + 2) + 2;
                size.text += 3 * (label.text + binding + 1);
                const std::size_t at_static = printed_text(ty, "static");
                if (ty.converted()) {
                    size.tokens += check.tokens + 1 + 2 * n + owned.tokens + n;
                    size.text += check.text + binding + printed_text(ty, "a") + at_static +
                                 owned.text + at_static;
                }
                if (ty.names_type_param) {
                    size.tokens += bound.tokens + 2 * n + 3;
                    const std::size_t output =
                        ty.holds_nonstatic_lifetime ? printed_text(ty, "a") : at_static;
                    size.text += bound.text + at_static + output + 3;
                }
            }
        }
        out_.reserve(size.tokens, size.text);
    }

    [[nodiscard]] static std::size_t text_size(const TokenBuffer& tokens) {
        std::size_t bytes = 0;
        for (TokenIndex t = 0; t < tokens.size(); ++t) bytes += tokens[t].text_length;
        return bytes;
    }

    // `Name` or `Name::Variant`.
    [[nodiscard]] static QuoteSize path_size(const VariantInfo& v) {
        const TokenBuffer& tokens = *v.tokens;
        if (v.variant_name == syntax::kNoToken) return {1, tokens[v.type_name].text_length};
        return {4, tokens[v.type_name].text_length + 2 + tokens[v.variant_name].text_length};
    }

    // `name:` before a named field's pattern or value.
    [[nodiscard]] QuoteSize label_size(const VariantInfo& v, const BindingInfo& b) const {
        if (v.kind != FieldsKind::Named) return {};
        if (b.name == syntax::kNoToken) return {1, 1};
        return {2, (*v.tokens)[b.name].text_length + 1u};
    }

    // The text of the type with its own lifetimes written as `'lifetime`.
    [[nodiscard]] std::size_t printed_text(const FieldType& ty, Str lifetime) const {
        const TokenBuffer& tokens = *input_tokens_;
        std::size_t bytes = 0;
        for (TokenIndex t = ty.first; t < ty.end; ++t) bytes += tokens[t].text_length;
        for (std::uint32_t k = ty.lifetimes_first; k < ty.lifetimes_end; ++k) {
            bytes += lifetime.size();
            bytes -= tokens[lifetimes_[k] + 1].text_length;
        }
        return bytes;
    }

    static void add(QuoteSize& size, const QuoteSize& more) {
        size.tokens += more.tokens;
        size.text += more.text;
    }

    // The methods around the arms and the groups they open.
    [[nodiscard]] QuoteSize fixed_size() const {
        QuoteSize size{14, 0};
        add(size, single_lifetime::output_type_size(inputs_));
        add(size, single_lifetime::make_and_transform_mut_size(inputs_));
        for (const Str piece :
             {kTransform, kIfFalse, kMatchSelf, kTransmute, kTransformOwned, kMatchSelf}) {
            add(size, quote_size(piece));
        }
        return size;
    }

    const ImplInputs& inputs_;
    const Structure& structure_;
    const TypeParamSet params_;
    const TokenBuffer* input_tokens_ = nullptr;  // the declaration's, when it has a variant
    PlainArray<FieldType> types_;                // one per field, variants in order
    PlainArray<TokenIndex> lifetimes_;           // every field type's own lifetimes
    PlainArray<TokenIndex> replaced_;            // one type's, as printing takes them
    TokenBuffer out_;
};

}  // namespace emit_manual_detail

syntax::TokenBuffer emit_manual(const ImplInputs& inputs, Structure structure,
                                syntax::Syntax& input) {
    structure.bind_with(BindStyle::Move);
    return emit_manual_detail::ManualImpl(inputs, structure).write(input.tree);
}

}  // namespace velk
