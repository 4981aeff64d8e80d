#include "derive/emit.hpp"

#include "derive/lib.hpp"
#include "syntax/print.hpp"
#include "syntax/syntax.hpp"
#include "token/text.hpp"
#include "token/utility.hpp"

namespace velk {

void parse_composed_predicate_into(syntax::TokenBuffer tokens, syntax::TokenBuffer& out) {
    Result<syntax::Syntax> parsed = syntax::parse_where_predicate(velk::move(tokens));
    if (const SpannedError* error = parsed.error_if()) {
        throw DerivePanic(error->messages.empty() ? Text("cannot read a composed predicate")
                                                  : error->messages.front().text);
    }
    const syntax::Syntax& syntax = parsed.value();
    const syntax::Node& root = syntax.tree[syntax.root];
    syntax::print(syntax, root.first_token, root.end_token, out);
}

}  // namespace velk
