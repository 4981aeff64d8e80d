#include "derive/emit.hpp"

#include "derive/lib.hpp"
#include "syntax/syntax.hpp"

namespace velk {

std::vector<syntax::TokenBuffer> printed_type_param_names(const ImplInputs& inputs) {
    std::vector<syntax::TokenBuffer> out;
    out.reserve(inputs.type_param_names.size());
    for (const Ident& name : inputs.type_param_names) {
        syntax::TokenBuffer tokens;
        tokens.push(name);
        out.push_back(std::move(tokens));
    }
    return out;
}

syntax::TokenBuffer parse_composed_predicate(const syntax::TokenBuffer& tokens) {
    syntax::TokenBuffer out;
    parse_composed_predicate_into(syntax::TokenBuffer(tokens), out);
    return out;
}

void parse_composed_predicate_into(syntax::TokenBuffer tokens, syntax::TokenBuffer& out) {
    Result<syntax::Syntax> parsed = syntax::parse_where_predicate(std::move(tokens));
    if (const SpannedError* error = parsed.error_if()) {
        throw DerivePanic(error->messages.empty() ? std::string("cannot read a composed predicate")
                                                  : error->messages.front().text);
    }
    const syntax::Syntax& syntax = parsed.value();
    const syntax::Node& root = syntax.tree[syntax.root];
    syntax::print_into(syntax.tokens, root.first_token, root.end_token, out);
}

}  // namespace velk
