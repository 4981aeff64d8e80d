/*
 * Reads a lifetime as two tokens, a joint apostrophe and then an identifier, keywords included so
 * that `'static` parses, and prints them back likewise.
 */
#include "syntax/lifetime.hpp"

namespace velk {

Lifetime parse_lifetime(ParseStream& input) {
    if (!input.peek_lifetime()) input.expected("lifetime");
    Lifetime lifetime;
    lifetime.apostrophe = input.advance().punct()->span;
    lifetime.ident = *input.advance().ident();
    return lifetime;
}

void print(const Lifetime& lifetime, Printer& out) {
    out.punct('\'', lifetime.apostrophe, Spacing::Joint);
    out.ident(lifetime.ident);
}

}  // namespace velk
