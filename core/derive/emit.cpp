/*
 * Shared steps for writing an implementation: reading back a composed predicate, filling a
 * template from the prepared inputs, and measuring what those inputs carry over from the
 * declaration. Type parameters and predicates are index ranges into the declaration's tokens, so
 * both filling and measuring go back to that token buffer.
 */
#include "derive/emit.hpp"

#include "derive/lib.hpp"
#include "syntax/print.hpp"
#include "syntax/syntax.hpp"
#include "token/text.hpp"
#include "token/utility.hpp"

namespace velk {

void parse_composed_predicate_into(syntax::TokenBuffer tokens, syntax::TokenBuffer& out) {
    Result<syntax::Syntax> parsed = syntax::parse_where_predicate(velk::move(tokens));
    // The throw comes before anything is printed, so a failed parse leaves `out` as it was.
    if (const SpannedError* error = parsed.error_if()) {
        throw DerivePanic(error->messages.empty() ? Text("cannot read a composed predicate")
                                                  : error->messages.front().text);
    }
    const syntax::Syntax& syntax = parsed.value();
    const syntax::Node& root = syntax.tree[syntax.root];
    syntax::print(syntax, root.first_token, root.end_token, out);
}

namespace emit_detail {

// The tokens of `pieces`, and their text added to `text`.
[[nodiscard]] std::size_t add_size(const syntax::TokenBuffer& tokens,
                                   const PlainArray<PrintedPiece>& pieces, std::size_t& text) {
    std::size_t count = 0;
    for (const PrintedPiece& piece : pieces) {
        count += piece.end - piece.first;
        // The end is exclusive: a piece from 4 to 7 counts 3 tokens and adds the text of 4, 5 and
        // 6.
        for (syntax::TokenIndex t = piece.first; t < piece.end; ++t) text += tokens[t].text_length;
    }
    return count;
}

}  // namespace emit_detail

void quote_impl_inputs(syntax::TokenBuffer& out, const Template& tmpl, const ImplInputs& inputs) {
    quote_into(out, tmpl,
               {{"type_params", inputs.printed(inputs.type_params)},
                {"name", inputs.name},
                {"type_param_names", inputs.type_param_names},
                {"type_names", inputs.type_names},
                {"where_predicates", inputs.printed(inputs.where_predicates)},
                {"F", inputs.closure_param}});
}

CarriedSize carried_size(const ImplInputs& inputs) {
    CarriedSize size;
    const syntax::TokenBuffer& tokens = inputs.input->tokens;
    // Both calls add to the same text total, while the token counts stay apart. Lengths are the
    // declaration's own, so a lifetime printed as `'static` counts at its declared length.
    size.param_tokens = emit_detail::add_size(tokens, inputs.type_params, size.text);
    size.predicate_tokens = emit_detail::add_size(tokens, inputs.where_predicates, size.text);
    return size;
}

}  // namespace velk
