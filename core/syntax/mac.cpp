#include "syntax/mac.hpp"

// The syntax tree is one recursive family of types: every node must be
// complete where any of them is built or destroyed.
#include "syntax/syntax.hpp"

namespace velk {

Macro parse_macro_rest(ParseStream& input, Path path) {
    Macro mac;
    mac.path = std::move(path);
    mac.bang_token = input.expect_punct('!');
    const bool delimited = input.peek_group(Delimiter::Parenthesis) ||
                           input.peek_group(Delimiter::Bracket) ||
                           input.peek_group(Delimiter::Brace);
    if (!delimited) input.expected("one of: parentheses, square brackets, curly braces");
    mac.body = *input.advance().group();
    return mac;
}

void print(const Macro& mac, Printer& out) {
    print(mac.path, out);
    out.punct('!', mac.bang_token);
    out.tree(mac.body);
}

}  // namespace velk
