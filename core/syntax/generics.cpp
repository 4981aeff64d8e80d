/*
 * Parses Rust-style generic syntax (parameter lists, bounds, `for<...>` binders and `where`
 * clauses) from a token stream into syntax nodes, and prints those nodes back as tokens. Parsing
 * goes by recursive descent: a peek function looks at the next tokens without consuming them, and
 * the parse function it selects then consumes them. Parsed nodes keep the spans of their
 * punctuation, and the printers hand those spans back to the output. Some printers also read
 * whether an optional token span is set to decide what to write, so code that builds nodes by hand
 * has to set them with care. Bad input leaves the parsers as an exception, which is turned into a
 * Result only in the overload taking a TokenStream.
 */
#include "syntax/generics.hpp"

// The syntax tree is one recursive family of types: every node must be
// complete where any of them is built or destroyed.
#include "syntax/syntax.hpp"

#include <type_traits>

namespace velk {

namespace generics_detail {

// A `::` also starts with a colon character, so the second test keeps a path separator from being
// taken for the colon that introduces bounds.
[[nodiscard]] bool peek_single_colon(const ParseStream& input) {
    return input.peek_punct(':') && !input.peek_op("::");
}

// Lifetimes separated by `+`, a trailing `+` allowed: the bounds of `'a: 'b + 'c`.
[[nodiscard]] Punctuated<Lifetime> parse_lifetime_bounds(ParseStream& input) {
    Punctuated<Lifetime> bounds;
    // With no lifetime at the start the list comes back empty, so `'a:` is accepted. For `'b +`
    // the span of the `+` is stored, and the loop then ends because no lifetime follows, leaving
    // one element and one separator.
    while (input.peek_lifetime()) {
        bounds.push(parse_lifetime(input));
        if (!input.peek_punct('+')) break;
        bounds.puncts.push_back(input.advance().punct()->span);
    }
    return bounds;
}

[[nodiscard]] LifetimeParam parse_lifetime_param(ParseStream& input, std::vector<Attribute> attrs) {
    LifetimeParam param;
    param.attrs = std::move(attrs);
    param.lifetime = parse_lifetime(input);
    // The colon is recorded even if no bounds follow it; print for LifetimeParam relies on this to
    // write the colon again.
    if (peek_single_colon(input)) {
        param.colon_token = input.advance().punct()->span;
        param.bounds = parse_lifetime_bounds(input);
    }
    return param;
}

[[nodiscard]] TypeParam parse_type_param(ParseStream& input, std::vector<Attribute> attrs) {
    TypeParam param;
    param.attrs = std::move(attrs);
    param.ident = parse_name(input);
    if (peek_single_colon(input)) {
        param.colon_token = input.advance().punct()->span;
        param.bounds = parse_bounds(input);
    }
    if (input.peek_punct('=')) {
        param.eq_token = input.advance().punct()->span;
        param.default_type = parse_boxed_type(input);
    }
    return param;
}

[[nodiscard]] ConstParam parse_const_param(ParseStream& input, std::vector<Attribute> attrs) {
    // Elements of a braced initializer are evaluated left to right, so `const` is consumed before
    // the name. Turning this into an ordinary function call with parentheses would lose that
    // guarantee. The empty span and the empty boxed type only fill their slots until the colon and
    // the type are parsed below.
    ConstParam param{std::move(attrs),  input.expect_keyword("const"),
                     parse_name(input), Span{},
                     Box<Type>(Type{}), std::nullopt,
                     std::nullopt};
    param.colon_token = input.expect_punct(':');
    param.ty = parse_boxed_type(input);
    if (input.peek_punct('=')) {
        param.eq_token = input.advance().punct()->span;
        param.default_value = Box<Expr>(parse_const_argument(input));
    }
    return param;
}

[[nodiscard]] GenericParam parse_generic_param(ParseStream& input) {
    std::vector<Attribute> attrs = parse_outer_attributes(input);
    if (input.peek_lifetime()) return GenericParam{parse_lifetime_param(input, std::move(attrs))};
    if (input.peek_ident("const")) return GenericParam{parse_const_param(input, std::move(attrs))};
    if (peek_name(input)) return GenericParam{parse_type_param(input, std::move(attrs))};
    // This call must not return, since no value is left to return after it. The separator checks
    // in the list loops lean on the same behaviour: they advance right after it as if the comma
    // were there.
    input.expected("one of: lifetime, identifier, `const`");
}

// Both tokens are checked before anything is consumed, so a `for` without `<` after it stays in
// the stream.
[[nodiscard]] bool peek_binder(const ParseStream& input) {
    return input.peek_ident("for") && input.peek_punct('<', 1);
}

// `?`, `~const`, `const`, `async` before a trait bound's path.
[[nodiscard]] TraitBoundModifier parse_modifier(ParseStream& input) {
    // If no branch matches, nothing is consumed and the kind keeps its initial value, which the
    // caller compares with None. `~` counts only when `const` follows, and `async` only when
    // another identifier follows; otherwise the token is left for the path parser. The second span
    // slot is filled for MaybeConst alone.
    TraitBoundModifier m;
    if (input.peek_punct('?')) {
        m.kind = TraitBoundModifier::Kind::Maybe;
        m.spans[0] = input.advance().punct()->span;
    } else if (input.peek_punct('~') && input.peek_ident("const", 1)) {
        m.kind = TraitBoundModifier::Kind::MaybeConst;
        m.spans[0] = input.advance().punct()->span;
        m.spans[1] = input.advance().ident()->span;
    } else if (input.peek_ident("const")) {
        m.kind = TraitBoundModifier::Kind::Const;
        m.spans[0] = input.advance().ident()->span;
    } else if (input.peek_ident("async") && input.peek_any_ident(1)) {
        m.kind = TraitBoundModifier::Kind::Async;
        m.spans[0] = input.advance().ident()->span;
    }
    return m;
}

[[nodiscard]] TraitBound parse_trait_bound_body(ParseStream& input) {
    TraitBound bound;
    bound.lifetimes = parse_optional_bound_lifetimes(input);
    bound.modifier = parse_modifier(input);
    // A second binder is looked for only after a modifier. In `?for<'a> Tr<'a>` the outer binder
    // is absent, the modifier is Maybe and the binder lands in inner_lifetimes; in `for<'a>
    // Tr<'a>` it is the outer one.
    if (bound.modifier.kind != TraitBoundModifier::Kind::None) {
        bound.inner_lifetimes = parse_optional_bound_lifetimes(input);
    }
    bound.path = parse_path(input, PathStyle::Type);
    return bound;
}

[[nodiscard]] TraitBound parse_parenthesized_trait_bound(ParseStream& input) {
    // Declared first so that it stays alive until the whole group has been parsed.
    DepthGuard guard(input);
    Span paren;
    ParseStream inner = input.enter_group(Delimiter::Parenthesis, paren);
    TraitBound bound = parse_trait_bound_body(inner);
    // The parentheses hold exactly one bound: in `(A + B)` the `+ B` is left over after the path,
    // and this call rejects it.
    inner.expect_end();
    // Being set is what makes print write the bound inside a parenthesis group again.
    bound.paren_token = paren;
    return bound;
}

[[nodiscard]] CapturedParam parse_captured_param(ParseStream& input) {
    if (input.peek_lifetime()) return parse_lifetime(input);
    if (input.peek_ident("Self")) return *input.advance().ident();
    return parse_name(input);
}

[[nodiscard]] PreciseCapture parse_precise_capture(ParseStream& input) {
    PreciseCapture capture;
    capture.use_token = input.expect_keyword("use");
    capture.lt_token = input.expect_punct('<');
    // The test at the top accepts an empty `use<>` and also ends the loop after a trailing comma.
    // `use<'a, T>` yields two params and one comma span, `use<'a, T,>` two of each.
    while (!input.peek_punct('>')) {
        capture.params.push(parse_captured_param(input));
        if (input.peek_punct('>')) break;
        if (!input.peek_punct(',')) input.expected("`,` or `>`");
        capture.params.puncts.push_back(input.advance().punct()->span);
    }
    capture.gt_token = input.expect_punct('>');
    return capture;
}

// Whether a bound can begin here, so that `T:` followed by `,`, `>`, `=`, `{`
// or the end has an empty list.
[[nodiscard]] bool peek_bound_start(const ParseStream& input) {
    // parse_bounds enters its loop only when this returns true, so a new form of bound added to
    // parse_type_param_bound has to be recognised here too, or the list ends in front of it.
    if (input.peek_lifetime() || input.peek_punct('?') || input.peek_punct('~') ||
        input.peek_op("::") || input.peek_group(Delimiter::Parenthesis)) {
        return true;
    }
    const TokenTree* t = input.peek();
    if (t == nullptr || t->ident() == nullptr) return false;
    const std::string& text = t->ident()->text;
    // The words spelled out are accepted whatever is_name says of them: `for` opens a binder,
    // `const` is a modifier, `use` starts a capture list, and the rest can begin a path.
    return is_name(text) || text == "for" || text == "const" || text == "use" || text == "Self" ||
           text == "self" || text == "super" || text == "crate";
}

// Reads the span slots just as parse_modifier fills them, so the two must change together.
void print_modifier(const TraitBoundModifier& m, Printer& out) {
    switch (m.kind) {
        case TraitBoundModifier::Kind::None:
            break;
        case TraitBoundModifier::Kind::Maybe:
            out.punct('?', m.spans[0]);
            break;
        case TraitBoundModifier::Kind::MaybeConst:
            out.punct('~', m.spans[0]);
            out.keyword("const", m.spans[1]);
            break;
        case TraitBoundModifier::Kind::Const:
            out.keyword("const", m.spans[0]);
            break;
        case TraitBoundModifier::Kind::Async:
            out.keyword("async", m.spans[0]);
            break;
    }
}

// The order mirrors parse_trait_bound_body: outer binder, modifier, inner binder, path.
void print_trait_bound_body(const TraitBound& bound, Printer& out) {
    if (bound.lifetimes) print(*bound.lifetimes, out);
    print_modifier(bound.modifier, out);
    if (bound.inner_lifetimes) print(*bound.inner_lifetimes, out);
    print(bound.path, out);
}

void print_precise_capture(const PreciseCapture& capture, Printer& out) {
    out.keyword("use", capture.use_token);
    out.punct('<', capture.lt_token);
    out.punctuated(capture.params, ',', [](const CapturedParam& param, Printer& p) {
        if (const auto* lt = std::get_if<Lifetime>(&param)) {
            print(*lt, p);
        } else {
            // `Self` is stored as an Ident like any other name, so it takes this branch as well.
            // std::get throws if CapturedParam holds something other than these two alternatives.
            p.ident(std::get<Ident>(param));
        }
    });
    out.punct('>', capture.gt_token);
}

void print_lifetime_bounds(const Punctuated<Lifetime>& bounds, Printer& out) {
    out.punctuated(bounds, '+', [](const Lifetime& lt, Printer& p) { print(lt, p); });
}

void print_bounds(const Punctuated<TypeParamBound>& bounds, Printer& out) {
    out.punctuated(bounds, '+', [](const TypeParamBound& b, Printer& p) { print(b, p); });
}

[[nodiscard]] PredicateLifetime parse_predicate_lifetime(ParseStream& input) {
    PredicateLifetime predicate;
    predicate.lifetime = parse_lifetime(input);
    // Unlike in a parameter list, the colon is required here, while the bounds after it may be
    // empty.
    predicate.colon_token = input.expect_punct(':');
    predicate.bounds = parse_lifetime_bounds(input);
    return predicate;
}

[[nodiscard]] PredicateType parse_predicate_type(ParseStream& input,
                                                 std::optional<BoundLifetimes> lifetimes) {
    // The bounded type is parsed inside the initializer, so the binder must already have been
    // consumed by the caller.
    PredicateType predicate{std::move(lifetimes), parse_boxed_type(input), Span{}, {}};
    if (!peek_single_colon(input)) input.expected("`:`");
    predicate.colon_token = input.advance().punct()->span;
    predicate.bounds = parse_bounds(input);
    return predicate;
}

// Tested before each predicate, so both `where {` and a trailing comma as in `where T: A, {` end
// the clause without an error. The ending token is not consumed.
[[nodiscard]] bool peek_where_clause_end(const ParseStream& input) {
    return input.at_end() || input.peek_group(Delimiter::Brace) || input.peek_punct(';') ||
           input.peek_punct('=');
}

}  // namespace generics_detail

Generics parse_generics(ParseStream& input) {
    Generics generics;
    // Without a `<` the result has lt_token unset and nothing is consumed. An empty `<>` sets
    // lt_token but adds no params, so the two cases stay distinct when printed.
    if (!input.peek_punct('<')) return generics;
    generics.lt_token = input.advance().punct()->span;
    while (!input.peek_punct('>')) {
        generics.params.push(generics_detail::parse_generic_param(input));
        if (input.peek_punct('>')) break;
        if (!input.peek_punct(',')) input.expected("`,` or `>`");
        generics.params.puncts.push_back(input.advance().punct()->span);
    }
    generics.gt_token = input.expect_punct('>');
    return generics;
}

void parse_where_clause(ParseStream& input, Generics& generics) {
    // where_clause is left untouched when the keyword is absent. This is a separate step from
    // parse_generics, which stops at the `>`, so a caller can parse other tokens in between.
    if (input.peek_ident("where")) generics.where_clause = parse_where_clause(input);
}

WhereClause parse_where_clause(ParseStream& input) {
    WhereClause clause;
    clause.where_token = input.expect_keyword("where");
    while (!generics_detail::peek_where_clause_end(input)) {
        clause.predicates.push(parse_where_predicate(input));
        // A predicate without a comma after it ends the clause, and whatever follows is left for
        // the caller to check.
        if (!input.peek_punct(',')) break;
        clause.predicates.puncts.push_back(input.advance().punct()->span);
    }
    return clause;
}

WherePredicate parse_where_predicate(ParseStream& input) {
    std::vector<Attribute> attrs = parse_outer_attributes(input);
    std::optional<BoundLifetimes> lifetimes = parse_optional_bound_lifetimes(input);
    // A lifetime predicate cannot carry a binder, so once `for<...>` has been read the rest is
    // parsed as a type predicate even if a lifetime comes next.
    if (!lifetimes && input.peek_lifetime()) {
        return WherePredicate{generics_detail::parse_predicate_lifetime(input), std::move(attrs)};
    }
    return WherePredicate{generics_detail::parse_predicate_type(input, std::move(lifetimes)),
                          std::move(attrs)};
}

Result<WherePredicate> parse_where_predicate(const TokenStream& tokens) {
    try {
        // The context is declared before the stream that is built with it, and so outlives it.
        ParseContext ctx;
        ParseStream input(tokens, Span::call_site(), ctx);
        WherePredicate predicate = parse_where_predicate(input);
        // The tokens must hold one predicate and nothing more; `T: A, U: B` fails here at the
        // comma.
        input.expect_end();
        return predicate;
    } catch (ParseError& e) {
        return std::move(e.error);
    }
}

BoundLifetimes parse_bound_lifetimes(ParseStream& input) {
    BoundLifetimes binder;
    binder.for_token = input.expect_keyword("for");
    binder.lt_token = input.expect_punct('<');
    while (!input.peek_punct('>')) {
        std::vector<Attribute> attrs = parse_outer_attributes(input);
        // Binder entries go through the same parser as lifetime parameters, so attributes and
        // bounds, as in `for<'a: 'b>`, are accepted. Type and const parameters are not tried.
        binder.lifetimes.push(generics_detail::parse_lifetime_param(input, std::move(attrs)));
        if (input.peek_punct('>')) break;
        if (!input.peek_punct(',')) input.expected("`,` or `>`");
        binder.lifetimes.puncts.push_back(input.advance().punct()->span);
    }
    binder.gt_token = input.expect_punct('>');
    return binder;
}

std::optional<BoundLifetimes> parse_optional_bound_lifetimes(ParseStream& input) {
    if (!generics_detail::peek_binder(input)) return std::nullopt;
    return parse_bound_lifetimes(input);
}

TypeParamBound parse_type_param_bound(ParseStream& input) {
    if (input.peek_lifetime()) return TypeParamBound{parse_lifetime(input)};
    // `use` starts a capture list only with `<` right after it; otherwise it falls through to the
    // trait bound parser.
    if (input.peek_ident("use") && input.peek_punct('<', 1)) {
        return TypeParamBound{generics_detail::parse_precise_capture(input)};
    }
    if (input.peek_group(Delimiter::Parenthesis)) {
        return TypeParamBound{generics_detail::parse_parenthesized_trait_bound(input)};
    }
    return TypeParamBound{generics_detail::parse_trait_bound_body(input)};
}

Punctuated<TypeParamBound> parse_bounds(ParseStream& input) {
    Punctuated<TypeParamBound> bounds;
    // The start test runs again after each `+`, which allows a trailing one: `A + B +` followed by
    // `>` gives two bounds and two separators. A list that cannot start is returned empty, without
    // an error.
    while (generics_detail::peek_bound_start(input)) {
        bounds.push(parse_type_param_bound(input));
        if (!input.peek_punct('+')) break;
        bounds.puncts.push_back(input.advance().punct()->span);
    }
    return bounds;
}

void print(const TypeParam& param, Printer& out) {
    print(param.attrs, out);
    out.ident(param.ident);
    // The bounds, not colon_token, decide whether the colon is written, so a parsed `T:` prints as
    // `T`. value_or supplies a span for parameters that have bounds or a default but no recorded
    // token.
    if (!param.bounds.empty()) {
        out.punct(':', param.colon_token.value_or(Span::call_site()));
        generics_detail::print_bounds(param.bounds, out);
    }
    if (param.default_type) {
        out.punct('=', param.eq_token.value_or(Span::call_site()));
        print(*param.default_type, out);
    }
}

void print(const LifetimeParam& param, Printer& out) {
    print(param.attrs, out);
    print(param.lifetime, out);
    // Here a recorded colon is enough, so `'a:` keeps its colon with an empty list.
    if (param.colon_token || !param.bounds.empty()) {
        out.punct(':', param.colon_token.value_or(Span::call_site()));
        generics_detail::print_lifetime_bounds(param.bounds, out);
    }
}

void print(const ConstParam& param, Printer& out) {
    print(param.attrs, out);
    out.keyword("const", param.const_token);
    out.ident(param.ident);
    out.punct(':', param.colon_token);
    print(*param.ty, out);
    if (param.default_value) {
        out.punct('=', param.eq_token.value_or(Span::call_site()));
        print(*param.default_value, out);
    }
}

void print(const GenericParam& param, Printer& out) {
    // Picks the overload by the alternative held; a new kind of parameter needs its own print
    // overload or this will not compile.
    std::visit([&out](const auto& p) { print(p, out); }, param.value);
}

void print(const BoundLifetimes& binder, Printer& out) {
    out.keyword("for", binder.for_token);
    out.punct('<', binder.lt_token);
    out.punctuated(binder.lifetimes, ',', [](const LifetimeParam& p, Printer& q) { print(p, q); });
    out.punct('>', binder.gt_token);
}

void print(const TraitBound& bound, Printer& out) {
    // The group is written with the stored span, and the lambda fills its contents through the
    // same body printer as the plain form.
    if (bound.paren_token) {
        out.group(Delimiter::Parenthesis, *bound.paren_token,
                  [&bound](Printer& p) { generics_detail::print_trait_bound_body(bound, p); });
        return;
    }
    generics_detail::print_trait_bound_body(bound, out);
}

void print(const TypeParamBound& bound, Printer& out) {
    visit_node(
        [&out](const auto& b) {
            using T = std::decay_t<decltype(b)>;
            // PreciseCapture is printed by a helper with another name. With `if constexpr` the
            // general print call is not instantiated for that type.
            if constexpr (std::is_same_v<T, PreciseCapture>) {
                generics_detail::print_precise_capture(b, out);
            } else {
                print(b, out);
            }
        },
        bound.value);
}

void print(const WherePredicate& predicate, Printer& out) {
    print(predicate.attrs, out);
    if (const auto* lt = get_node_if<PredicateLifetime>(&predicate.value)) {
        print(lt->lifetime, out);
        out.punct(':', lt->colon_token);
        generics_detail::print_lifetime_bounds(lt->bounds, out);
        return;
    }
    const auto& ty = std::get<PredicateType>(predicate.value);
    if (ty.lifetimes) print(*ty.lifetimes, out);
    print(*ty.bounded_ty, out);
    // Written even when the bounds are empty, since a predicate is not parsed without its colon.
    out.punct(':', ty.colon_token);
    generics_detail::print_bounds(ty.bounds, out);
}

void print(const WhereClause& clause, Printer& out) {
    // The keyword is written even for a clause with no predicates, so `where` alone survives a
    // round trip.
    out.keyword("where", clause.where_token);
    out.punctuated(clause.predicates, ',',
                   [](const WherePredicate& w, Printer& p) { print(w, p); });
}

void print(const Generics& generics, Printer& out) {
    // lt_token decides, not the params: a Generics built by hand must set it, or its parameters
    // are not printed. Only a missing gt_token is filled in. The where clause is not written here,
    // so the caller has to print it in its own place.
    if (!generics.lt_token) return;
    out.punct('<', *generics.lt_token);
    out.punctuated(generics.params, ',', [](const GenericParam& g, Printer& p) { print(g, p); });
    out.punct('>', generics.gt_token.value_or(Span::call_site()));
}

}  // namespace velk
