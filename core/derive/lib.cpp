#include "derive/lib.hpp"

#include <cstdint>

#include "derive/emit.hpp"
#include "derive/structure.hpp"
#include "quote/quote.hpp"
#include "syntax/print.hpp"
#include "token/array.hpp"
#include "token/plain_array.hpp"
#include "token/text.hpp"
#include "token/utility.hpp"

namespace velk {

void ReplaceLifetime::find_replaced(const syntax::Syntax& syntax, syntax::NodeIndex node,
                                    syntax::TokenIndex end,
                                    PlainArray<syntax::TokenIndex>& out) const {
    for (const syntax::TokenIndex apostrophe :
         syntax::walk_type(syntax.tree, syntax.tokens, node).lifetimes) {
        if (apostrophe >= end) break;
        if (!only.empty() && syntax.tokens.text(apostrophe + 1) != only) continue;
        out.push_back(apostrophe);
    }
}

syntax::TokenBuffer ReplaceLifetime::print(const syntax::Syntax& syntax, syntax::NodeIndex node,
                                           syntax::TokenIndex end) const {
    syntax::TokenBuffer out;
    PlainArray<syntax::TokenIndex> apostrophes;
    find_replaced(syntax, node, end, apostrophes);
    syntax::print(syntax, syntax.tree[node].first_token, end, out,
                  {apostrophes.data(), apostrophes.size(), replacement.name});
    return out;
}

namespace lib_detail {

inline constexpr Str kMultipleLifetimes =
    "derive(Velkable) cannot have multiple lifetime parameters";

// [node's first token, end) as the impl prints it. The impl is for the type
// taken at `'static`, so the bounds it carries from the declaration are taken
// there too: the declared lifetime (`at_static`'s, when it is given) becomes
// `'static`, every other lifetime stays the declaration's own. Most bounds
// and predicates do not name the declared lifetime, and finding which of its
// uses a binder or a macro body owns takes a walk of the tree, so the walk
// waits for a written `'name`. The lifetimes to replace are appended to
// `static_lifetimes`, and the piece keeps their range.
[[nodiscard]] PrintedPiece printed_piece(const syntax::Syntax& input, syntax::NodeIndex node,
                                         syntax::TokenIndex end, const ReplaceLifetime* at_static,
                                         PlainArray<syntax::TokenIndex>& static_lifetimes) {
    const auto renamed = static_cast<std::uint32_t>(static_lifetimes.size());
    PrintedPiece piece{input.tree[node].first_token, end, renamed, renamed};
    if (at_static == nullptr) return piece;
    const syntax::TokenBuffer& tokens = input.tokens;
    bool named = false;
    for (syntax::TokenIndex t = piece.first; t + 1 < end && !named; ++t) {
        named = tokens[t].kind == syntax::TokenKind::Punct && tokens.punct_char(t) == '\'' &&
                tokens.text(t + 1) == at_static->only;
    }
    if (!named) return piece;
    at_static->find_replaced(input, node, end, static_lifetimes);
    piece.renamed_end = static_cast<std::uint32_t>(static_lifetimes.size());
    return piece;
}

// `transform_mut` declares its own type parameter; a declaration parameter of
// the same name would clash with it, so it moves to `F_`, `F__`, ...
[[nodiscard]] Ident closure_param(const Array<Ident>& declared) {
    Text closure = "F";
    for (std::size_t k = 0; k < declared.size();) {
        if (declared[k].text.view() == closure.view()) {
            closure.append(Str("_", 1));
            k = 0;
        } else {
            ++k;
        }
    }
    return Ident(velk::move(closure), Span::call_site());
}

}  // namespace lib_detail

ImplInputs prepare_impl_inputs(const syntax::Syntax& input) {
    const syntax::DeclarationView declaration(input);
    const PlainArray<syntax::GenericParamView> params = declaration.generic_params();
    ImplInputs inputs;
    // The one lifetime parameter's name, taken at `'static`; none when the
    // declaration has none or several.
    Text declared;
    for (const syntax::GenericParamView& param : params) {
        if (param.kind() != syntax::NodeKind::LifetimeParam) continue;
        if (++inputs.lifetime_params == 1) declared = param.ident().text;
    }
    if (inputs.lifetime_params > 1) declared.clear();
    const ReplaceLifetime declared_at_static{{}, velk::move(declared)};
    const ReplaceLifetime* at_static =
        declared_at_static.only.empty() ? nullptr : &declared_at_static;

    inputs.input = &input;
    inputs.name = declaration.name();
    // Each list is made at its size: a declaration has a handful of
    // parameters, and growing would cost an allocation per step.
    inputs.type_params.reserve(params.size());
    inputs.type_param_names.reserve(params.size());
    inputs.type_names.reserve(params.size());
    for (const syntax::GenericParamView& param : params) {
        if (param.kind() == syntax::NodeKind::LifetimeParam) continue;
        Ident ident = param.ident();
        // The impl's generics cannot carry defaults; a type parameter's bounds
        // are taken at `'static`. Everything else stays as written.
        const bool type_param = param.kind() == syntax::NodeKind::TypeParam;
        inputs.type_params.push_back(
            lib_detail::printed_piece(input, param.node(), param.end_without_default(),
                                      type_param ? at_static : nullptr, inputs.static_lifetimes));
        if (type_param) inputs.type_names.push_back(Ident(ident));
        inputs.type_param_names.push_back(velk::move(ident));
    }
    const PlainArray<syntax::NodeIndex> predicates = declaration.where_predicates();
    inputs.where_predicates.reserve(predicates.size());
    for (const syntax::NodeIndex predicate : predicates) {
        inputs.where_predicates.push_back(
            lib_detail::printed_piece(input, predicate, input.tree[predicate].end_token, at_static,
                                      inputs.static_lifetimes));
    }
    inputs.closure_param = lib_detail::closure_param(inputs.type_param_names);
    return inputs;
}

bool is_manual_covariance_marker(const syntax::Syntax& input, syntax::NodeIndex attribute) {
    const syntax::TokenIndex only = syntax::sole_list_argument(input, attribute);
    return only != syntax::kNoToken && input.tokens.text(only) == "prove_covariance_manually";
}

Span generic_params_span(const syntax::Syntax& input) {
    const syntax::NodeIndex generics = syntax::DeclarationView(input).generics();
    if (generics == syntax::kNoNode) return Span::call_site();
    const syntax::Node& node = input.tree[generics];
    return join(input.tokens.span(node.first_token), input.tokens.span(node.end_token - 1));
}

syntax::TokenBuffer velkable_derive_impl(syntax::Syntax& input) {
    const ImplInputs inputs = prepare_impl_inputs(input);
    const std::size_t lifetimes = inputs.lifetime_params;
    if (lifetimes == 0) return emit_lifetime_free(inputs);
    if (lifetimes > 1) {
        return compile_error_tokens(
            SpannedError::at(generic_params_span(input), Text(lib_detail::kMultipleLifetimes)));
    }
    for (const syntax::NodeIndex attr : syntax::DeclarationView(input).attributes()) {
        if (is_manual_covariance_marker(input, attr)) return emit_manual(inputs, input);
    }
    return emit_single_lifetime(inputs);
}

syntax::TokenBuffer velkable_derive(syntax::TokenBuffer input) {
    Result<syntax::Syntax> parsed = syntax::parse_declaration(velk::move(input));
    if (const auto* error = parsed.error_if()) return compile_error_tokens(*error);
    return velkable_derive_impl(parsed.value());
}

Lifetime static_lt() {
    return custom_lt("'static");
}

Lifetime custom_lt(Str text) {
    const Str name = text.substr(text.empty() || text.front() != '\'' ? 0 : 1);
    return Lifetime{Text(name)};
}

syntax::TokenBuffer replace_lifetime(const syntax::TypeView& ty, const Lifetime& lifetime) {
    const ReplaceLifetime replace{lifetime, {}};
    return replace.print(ty.syntax(), ty.node(), ty.info().end_token);
}

}  // namespace velk
