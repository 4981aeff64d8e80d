#include "derive/emit.hpp"

#include <variant>

#include "derive/lib.hpp"

namespace velk {

std::vector<TokenStream> printed_type_params(const ImplInputs& inputs) {
    std::vector<TokenStream> out;
    out.reserve(inputs.type_params.size());
    for (const GenericParam& param : inputs.type_params) out.push_back(to_tokens(param));
    return out;
}

std::vector<TokenStream> printed_type_param_names(const ImplInputs& inputs) {
    std::vector<TokenStream> out;
    out.reserve(inputs.type_param_names.size());
    for (const Ident& name : inputs.type_param_names) {
        TokenStream tokens;
        tokens.push(name);
        out.push_back(std::move(tokens));
    }
    return out;
}

std::vector<TokenStream> printed_predicates(const std::vector<WherePredicate>& list) {
    std::vector<TokenStream> out;
    out.reserve(list.size());
    for (const WherePredicate& predicate : list) out.push_back(to_tokens(predicate));
    return out;
}

WherePredicate parse_composed_predicate(const TokenStream& tokens) {
    Result<WherePredicate> parsed = parse_where_predicate(tokens);
    if (auto* error = std::get_if<SpannedError>(&parsed)) {
        throw DerivePanic(error->messages.empty() ? std::string("cannot read a composed predicate")
                                                  : error->messages.front().text);
    }
    return std::get<WherePredicate>(std::move(parsed));
}

}  // namespace velk
