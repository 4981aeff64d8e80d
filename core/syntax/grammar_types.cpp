// Paths, generic arguments, bounds and types.
#include "syntax/grammar.hpp"
#include "token/plain_array.hpp"

namespace velk::syntax::grammar {

namespace types_detail {

// `::` counts as two trees, which puts the `<` at index 2.
[[nodiscard]] bool peek_turbofish(const Parser& input) {
    return input.peek_op("::") && input.peek_punct('<', 2);
}

// A generic argument that can only be a constant: a literal, `true`/`false`,
// a negated literal, or a block. An invisible group is looked through, since a
// macro's `$n:expr` arrives wrapped in one.
[[nodiscard]] bool starts_const_argument(const Parser& input, TokenIndex t, TokenIndex end) {
    // This also answers for an empty invisible group, where `t` starts out equal to the group's
    // closing token.
    if (t >= end) return false;
    const TokenBuffer& tokens = input.tokens();
    const Token& token = tokens[t];
    switch (token.kind) {
        case TokenKind::Literal:
            return true;
        case TokenKind::Ident:
            return kBooleans.contains(input.keyword(t));
        case TokenKind::Punct: {
            // Without the `next < end` test, a `-` that comes last would look at a token beyond
            // the range.
            const TokenIndex next = tokens.next_sibling(t);
            return tokens.punct_char(t) == '-' && next < end &&
                   tokens[next].kind == TokenKind::Literal;
        }
        case TokenKind::Open:
            if (token.delimiter == Delimiter::Brace) return true;
            // Only the start of the group is judged. With `-1` inside, `t + 1` is the `-` and a
            // literal follows, so the answer is true; with `N` inside it is false and the group is
            // read as a type.
            return token.delimiter == Delimiter::None &&
                   starts_const_argument(input, t + 1, token.link);
        case TokenKind::Close:
            return false;
    }
    return false;
}

[[nodiscard]] bool peek_const_argument(const Parser& input) {
    const TokenIndex t = input.peek();
    if (t == kNoToken) return false;
    const TokenIndex next = input.peek(1);
    // The range has to hold the tree after `t` so that `-1` is seen whole: `-` is `t`, `1` is
    // `next`, and `end` is one past it. When nothing follows `t`, the range ends right after `t`
    // itself.
    const TokenIndex end = next == kNoToken ? input.tokens().next_sibling(t) : next + 1;
    return starts_const_argument(input, t, end);
}

// `Item` or `Item<'a>` as just parsed: a type argument that may turn out to
// name an associated item (`Item = T`, `Item: Bound`).
[[nodiscard]] bool is_assoc_item_name(const Parser& input, NodeIndex ty) {
    const Tree& tree = input.tree();
    if (tree[ty].kind != NodeKind::TypePath) return false;
    // A type path without a qualified self type is its path alone.
    const NodeIndex path = tree.sole_child(ty);
    // `<T as A>::B` stops here, since its QSelf and its Path are two children.
    if (path == kNoNode || tree[path].kind != NodeKind::Path) return false;
    const NodeIndex segment = tree.sole_child(path);
    // `a::Item` has two segments and `::Item` begins with punctuation; neither can name an
    // associated item.
    if (segment == kNoNode || input.tokens()[tree[path].first_token].kind == TokenKind::Punct) {
        return false;
    }
    // `Item<'a>` passes, while `Fn(A)` does not.
    return tree.child(segment, NodeKind::ParenArgs) == kNoNode;
}

void parse_generic_argument(Parser& input) {
    // `'a + Trait` is a bare trait object of older code, not a lifetime argument.
    if (input.peek_lifetime() && !input.peek_punct('+', 2)) {
        // A lifetime is two trees, the quote and its name, so the `+` that would make it a trait
        // object stands at index 2.
        parse_lifetime(input);
        return;
    }
    // Constants are tried first because what they begin with begins no type. A bare `N` could be
    // either, and syntax alone cannot tell, so it goes on to parse_type.
    if (peek_const_argument(input)) {
        parse_const_argument(input);
        return;
    }
    // The marker is taken before it is known to be needed. A plain argument never finishes it, and
    // its type node stands alone; for `Item = u8` the node begun here encloses the name and the
    // value.
    const Tree::Marker start = input.start();
    const NodeIndex ty = parse_type(input);
    if (!is_assoc_item_name(input, ty)) return;
    const bool binding = input.peek_lone_punct('=', "=");
    const bool constraint = input.peek_lone_punct(':', ":");
    if (!binding && !constraint) return;
    // The name is no type: its node becomes the binding's name.
    input.state().tree->set_kind(ty, NodeKind::AssocName);
    if (binding) {
        input.expect_punct('=');
        // The same test as for a plain argument decides: `N = 3` becomes AssocConst, while `N = M`
        // becomes AssocType.
        if (peek_const_argument(input)) {
            parse_const_argument(input);
            input.finish(start, NodeKind::AssocConst);
        } else {
            parse_type(input);
            input.finish(start, NodeKind::AssocType);
        }
        return;
    }
    input.expect_punct(':');
    parse_bounds(input);
    input.finish(start, NodeKind::Constraint);
}

// `start` comes from the caller so that the node can take in a `::` before the parentheses.
void parse_parenthesized(Parser& input, Tree::Marker start) {
    Parser inner = input.enter_group(Delimiter::Parenthesis);
    while (!inner.at_end()) {
        parse_type(inner);
        if (inner.at_end()) break;
        inner.expect_punct(',');
    }
    // The return type stands outside the parentheses, so it is read from `input`, not `inner`, but
    // still inside the ParenArgs node.
    parse_return_type(input);
    input.finish(start, NodeKind::ParenArgs);
}

void parse_type_style_arguments(Parser& input) {
    // A `<` after a type's segment opens its generic arguments unless it
    // begins `<=` or `<<=`: the compiler reads those as one operator, so
    // `x as *const u8 <= p` compares. (`<<` and `<-` do open arguments there.)
    if (input.peek_lone_punct('<', "=") && !input.peek_op("<<=")) {
        parse_angle_bracketed(input);
    } else if (peek_turbofish(input)) {
        const Tree::Marker start = input.start();
        input.expect_op("::");
        parse_angle_bracketed(input);
        // parse_angle_bracketed has finished its node with the `<` as first token; this stretches
        // that node back over the `::`.
        input.state().tree->extend_last(start);
    } else if (input.peek_group(Delimiter::Parenthesis)) {
        parse_parenthesized(input, input.start());
    } else if (input.peek_op("::") && input.peek_group(Delimiter::Parenthesis, 2)) {
        const Tree::Marker start = input.start();
        input.expect_op("::");
        parse_parenthesized(input, start);
    }
}

void parse_segment(Parser& input, PathStyle style) {
    const Tree::Marker start = input.start();
    if (input.at_any(kPathSegmentWords)) {
        input.advance();
    } else {
        parse_name(input);
    }
    // The style settles what a `<` means. In a type, `Vec<u8>` opens arguments at once; in an
    // expression, `a < b` must stay a comparison, so only `::<` does; a Mod path takes no
    // arguments at all.
    if (style == PathStyle::Type) {
        parse_type_style_arguments(input);
    } else if (style == PathStyle::Expr && peek_turbofish(input)) {
        const Tree::Marker args = input.start();
        input.expect_op("::");
        parse_angle_bracketed(input);
        input.state().tree->extend_last(args);
    }
    input.finish(start, NodeKind::PathSegment);
}

// Segments after an optional leading `::`; a `::` always continues the path.
void parse_segments(Parser& input, PathStyle style) {
    for (;;) {
        parse_segment(input, style);
        // An Expr segment takes at most one `::<...>`. In `a::<A>::<B>` the second one ends the
        // path and is left unread.
        if (!input.peek_op("::") || (style == PathStyle::Expr && peek_turbofish(input))) return;
        input.expect_op("::");
    }
}

[[nodiscard]] bool peek_single_colon(const Parser& input, std::size_t n) {
    const TokenIndex t = input.peek(n);
    if (t == kNoToken || input.tokens()[t].kind != TokenKind::Punct ||
        input.tokens().punct_char(t) != ':') {
        return false;
    }
    // A colon can be joined to a mark other than `:`, as in `x:&T`, and is still single, so joint
    // spacing alone does not rule it out.
    return input.tokens()[t].spacing == Spacing::Alone || !input.peek_punct(':', n + 1);
}

// `...` starting `n` trees ahead.
[[nodiscard]] bool peek_dots(const Parser& input, std::size_t n) {
    for (std::size_t k = 0; k < 3; ++k) {
        const TokenIndex t = input.peek(n + k);
        if (t == kNoToken || input.tokens()[t].kind != TokenKind::Punct ||
            input.tokens().punct_char(t) != '.') {
            return false;
        }
        // The first two dots must touch the next one; the spacing after the third does not matter.
        // `...` passes and `. ..` does not.
        if (k < 2 && input.tokens()[t].spacing != Spacing::Joint) return false;
    }
    return true;
}

[[nodiscard]] bool peek_fn_param_name(const Parser& input) {
    // The single colon tells the name in `x: u8` from a path type such as `a::B`, which has no
    // parameter name before it.
    return (peek_name(input) || input.at(Kw::Underscore)) && peek_single_colon(input, 1);
}

// `start` lies before a first bound that the caller has already written, so the finished node
// encloses it and those read here. When `allow_plus` is false a `+` is left unread for the caller,
// unlike in parse_keyword_bounds, which reports it.
NodeIndex parse_trait_object_rest(Parser& input, Tree::Marker start, bool allow_plus) {
    if (allow_plus && input.peek_punct('+')) {
        input.advance();
        parse_bounds(input);
    }
    return input.finish(start, NodeKind::TypeTraitObject);
}

// `dyn` or `impl` and its bounds, a node of `kind`.
NodeIndex parse_keyword_bounds(Parser& input, bool allow_plus, NodeKind kind) {
    const Tree::Marker start = input.start();
    input.take_keyword();
    // The first bound is read directly because parse_bounds accepts an empty list, and a `dyn` or
    // `impl` with no bound must be an error.
    parse_type_param_bound(input);
    if (input.peek_punct('+')) {
        // Where no `+` may follow (`&dyn A + B`, `fn() -> impl A + B`), Rust
        // refuses the `+` rather than guessing which type it extends.
        if (!allow_plus) input.error("ambiguous `+` in a type");
        input.advance();
        parse_bounds(input);
    }
    return input.finish(start, kind);
}

NodeIndex parse_bare_trait_object(Parser& input, bool allow_plus) {
    const Tree::Marker start = input.start();
    parse_type_param_bound(input);
    return parse_trait_object_rest(input, start, allow_plus);
}

void parse_variadic(Parser& input) {
    // If the dots are not next, the caller has already seen a name and a colon before them, as in
    // `args: ...`, and both are skipped.
    if (!peek_dots(input, 0)) {
        input.advance();
        input.advance();
    }
    input.expect_op("...");
    // One trailing comma is accepted; anything after it is an error.
    if (input.peek_punct(',')) input.advance();
    if (!input.at_end()) input.error("`...` must be the last parameter");
}

void parse_bare_fn_params(Parser& input) {
    while (!input.at_end()) {
        const Tree::Marker start = input.start();
        parse_outer_attributes(input);
        // Index 2 is the tree after the name and its colon. This test comes before the ordinary
        // parameter because `...` is no type and parse_type would refuse it.
        if (peek_dots(input, 0) || (peek_fn_param_name(input) && peek_dots(input, 2))) {
            parse_variadic(input);
            input.finish(start, NodeKind::BareFnArg);
            return;
        }
        // The name and the colon become part of BareFnArg without a node of their own.
        if (peek_fn_param_name(input)) {
            input.advance();
            input.advance();
        }
        parse_type(input);
        input.finish(start, NodeKind::BareFnArg);
        if (input.at_end()) return;
        input.expect_punct(',');
    }
}

// `start` is the caller's, so that for `for<'a> fn(&'a u8)` the Binder already read ends up inside
// TypeBareFn.
NodeIndex parse_bare_fn(Parser& input, Tree::Marker start) {
    if (input.at(Kw::Unsafe)) input.take_keyword();
    if (input.at(Kw::Extern)) {
        input.take_keyword();
        // The ABI string is optional: both `extern "C" fn()` and `extern fn()` are read.
        if (input.peek_literal()) input.advance();
    }
    input.expect_keyword(Kw::Fn);
    Parser params = input.enter_group(Delimiter::Parenthesis);
    parse_bare_fn_params(params);
    parse_return_type(input);
    return input.finish(start, NodeKind::TypeBareFn);
}

// `for<'a> fn(&'a u8)` or a bound of a bare trait object, `for<'a> Fn(&'a u8)`.
// The binder is short, so reading it twice costs nothing.
NodeIndex parse_for(Parser& input, bool allow_plus) {
    const Tree::Marker start = input.start();
    parse_binder(input);
    if (input.at_any(kFnStart)) return parse_bare_fn(input, start);
    // The binder must be given back, since parse_trait_bound_body reads it again and so places it
    // inside the TraitBound.
    input.rewind(start);
    return parse_bare_trait_object(input, allow_plus);
}

NodeIndex parse_reference(Parser& input) {
    const Tree::Marker start = input.start();
    // One `&` is taken at a time, so `&&T` becomes a reference within a reference.
    input.advance();
    if (input.peek_lifetime()) parse_lifetime(input);
    if (input.at(Kw::Mut)) input.take_keyword();
    // In `&A + B` the `+ B` is not part of the referent and is left unread.
    parse_type_no_plus(input);
    return input.finish(start, NodeKind::TypeReference);
}

NodeIndex parse_pointer(Parser& input) {
    const Tree::Marker start = input.start();
    input.advance();
    // One of the two words is required: a bare `*T` is an error.
    if (input.at_any({Kw::Const, Kw::Mut})) {
        input.take_keyword();
    } else {
        input.error("expected `mut` or `const` keyword in raw pointer type");
    }
    parse_type_no_plus(input);
    return input.finish(start, NodeKind::TypePtr);
}

NodeIndex parse_array_or_slice(Parser& input) {
    const Tree::Marker start = input.start();
    Parser inner = input.enter_group(Delimiter::Bracket);
    parse_type(inner);
    // The end right after the element type is what tells the slice `[T]` from the array `[T; N]`.
    if (inner.at_end()) return input.finish(start, NodeKind::TypeSlice);
    if (!inner.peek_punct(';')) inner.expected("`;` or `]`");
    inner.advance();
    parse_expr(inner);
    inner.expect_end();
    return input.finish(start, NodeKind::TypeArray);
}

// `(Trait) + Send`: a parenthesized first bound of a bare trait object. The
// type read inside the parentheses becomes that bound, when it can be one.
[[nodiscard]] bool paren_as_bound(Parser& input, NodeIndex elem) {
    Tree& tree = *input.state().tree;
    // A plain path, as in `(A) + Send`, turns into the TraitBound itself. One with a QSelf names a
    // type, not a trait.
    if (tree[elem].kind == NodeKind::TypePath && tree.child(elem, NodeKind::QSelf) == kNoNode) {
        tree.set_kind(elem, NodeKind::TraitBound);
        return true;
    }
    if (tree[elem].kind != NodeKind::TypeTraitObject) return false;
    // `(dyn A) + B` has a complete type in its parentheses, not a bound.
    if (input.keyword(tree[elem].first_token) == Kw::Dyn) return false;
    const NodeIndex bound = tree.sole_child(elem);
    // `(A + B)` has two bounds and `('a)` holds a LifetimeBound; neither can serve as one trait
    // bound.
    if (bound == kNoNode || tree[bound].kind != NodeKind::TraitBound) return false;
    // A trailing `+` after the one bound, or the bound's own parentheses.
    if (tree[bound].end_token != tree[elem].end_token) return false;
    if (input.tokens()[tree[bound].first_token].kind == TokenKind::Open) return false;
    // A trait object, for example from `(?Sized)`, already has a TraitBound inside. Giving the
    // outer node that kind too would nest one bound in another, so it becomes Bounds.
    tree.set_kind(elem, NodeKind::Bounds);
    return true;
}

// The comma makes the tuple: `()` and `(T,)` are tuples, `(T)` is a TypeParen, and `(A) + B` is a
// trait object whose first bound is parenthesized.
NodeIndex parse_paren_or_tuple(Parser& input, bool allow_plus) {
    const Tree::Marker start = input.start();
    Parser inner = input.enter_group(Delimiter::Parenthesis);
    if (inner.at_end()) return input.finish(start, NodeKind::TypeTuple);
    const NodeIndex first = parse_type(inner);
    if (!inner.at_end()) {
        while (!inner.at_end()) {
            // For `(T,)` the loop takes the comma, meets the end and stops, leaving a tuple of
            // one.
            inner.expect_punct(',');
            if (inner.at_end()) break;
            parse_type(inner);
        }
        return input.finish(start, NodeKind::TypeTuple);
    }
    // paren_as_bound must be tested last because it changes the tree. Run before the `+` is known
    // to be there, it would turn the type in a plain `(A)` into a bound.
    if (allow_plus && input.peek_punct('+') && paren_as_bound(input, first)) {
        // The bound covers the parentheses around it.
        input.state().tree->widen(first, start.first_token, input.pos());
        return parse_trait_object_rest(input, start, true);
    }
    return input.finish(start, NodeKind::TypeParen);
}

NodeIndex parse_invisible_group(Parser& input) {
    const Tree::Marker start = input.start();
    Parser inner = input.enter_group(Delimiter::None);
    // The caller's ban on `+` is not passed on: the group marks where the type ends, so `A + B`
    // inside it is unambiguous even after a `&`.
    parse_type(inner);
    inner.expect_end();
    return input.finish(start, NodeKind::TypeGroup);
}

NodeIndex parse_path_type(Parser& input, bool allow_plus) {
    const Tree::Marker start = input.start();
    const bool qualified = parse_qpath(input, PathStyle::Type).qualified;
    // The delimiter is checked together with the `!`, so parse_macro_rest cannot fail for want of
    // one. Both finish from the same `start`, which puts the Path in a Macro and that in a
    // TypeMacro.
    if (!qualified && input.peek_punct('!') && input.peek_delimited(1)) {
        parse_macro_rest(input, start);
        return input.finish(start, NodeKind::TypeMacro);
    }
    if (!qualified && allow_plus && input.peek_punct('+')) {
        // The first bound has to be finished before the others are read; finished later, it would
        // swallow them. They then become its siblings under TypeTraitObject.
        input.finish(start, NodeKind::TraitBound);
        return parse_trait_object_rest(input, start, true);
    }
    return input.finish(start, NodeKind::TypePath);
}

NodeIndex parse_keyword_led_type(Parser& input, bool allow_plus) {
    if (input.at(Kw::Underscore)) {
        const Tree::Marker start = input.start();
        input.take_keyword();
        return input.finish(start, NodeKind::TypeInfer);
    }
    if (input.at_any(kFnStart)) return parse_bare_fn(input, input.start());
    // `for` counts as a binder only with a `<` after it.
    if (input.at(Kw::For) && input.peek_punct('<', 1)) return parse_for(input, allow_plus);
    if (input.at(Kw::Impl))
        return parse_keyword_bounds(input, allow_plus, NodeKind::TypeImpl);
    // `dyn` is a keyword unless a path goes on from it (`dyn::x` of 2015 code).
    if (input.at(Kw::Dyn) &&
        (input.peek_any_ident(1) || input.peek_lifetime(1) || input.peek_punct('?', 1) ||
         input.peek_punct('~', 1) || input.peek_group(Delimiter::Parenthesis, 1))) {
        return parse_keyword_bounds(input, allow_plus, NodeKind::TypeTraitObject);
    }
    // A `<` here begins a qualified path such as `<T as A>::B`, which parse_qpath takes apart.
    if (input.peek_punct('<') || input.peek_op("::") || peek_name(input) ||
        input.at_any(kPathSegmentWords)) {
        return parse_path_type(input, allow_plus);
    }
    input.expected("type");
}

// Its callers enter its level of nesting.
NodeIndex parse_type_impl(Parser& input, bool allow_plus) {
    // The tests below look ahead without taking anything, so whichever function is chosen starts
    // at the type's first token and can place its marker there.
    if (input.peek_group(Delimiter::None)) return parse_invisible_group(input);
    if (input.peek_group(Delimiter::Parenthesis)) return parse_paren_or_tuple(input, allow_plus);
    if (input.peek_group(Delimiter::Bracket)) return parse_array_or_slice(input);
    if (input.peek_punct('&')) return parse_reference(input);
    if (input.peek_punct('*')) return parse_pointer(input);
    if (input.peek_punct('!')) {
        const Tree::Marker start = input.start();
        input.advance();
        return input.finish(start, NodeKind::TypeNever);
    }
    // A lifetime or a `?` can begin a type only as the first bound of a trait object written
    // without `dyn`, as in `'a + Trait`.
    if (input.peek_lifetime() || input.peek_punct('?')) {
        return parse_bare_trait_object(input, allow_plus);
    }
    if (input.peek_any_ident() || input.peek_punct('<') || input.peek_op("::")) {
        return parse_keyword_led_type(input, allow_plus);
    }
    input.expected("type");
}

void parse_trait_bound_body(Parser& input) {
    // A binder may stand before the modifier, `for<'a> ?A`, or after it, `?for<'a> A`.
    parse_optional_binder(input);
    // `?`, `~const`, `const`, `async` before the path.
    bool modified = true;
    if (input.peek_punct('?')) {
        input.advance();
    } else if (input.peek_punct('~') && input.at(Kw::Const, 1)) {
        input.advance();
        input.take_keyword();
    } else if (input.at(Kw::Const) ||
               (input.at(Kw::Async) && input.peek_any_ident(1))) {
        // `async` is taken as a modifier only when another word follows; otherwise it is left for
        // parse_path.
        input.take_keyword();
    } else {
        modified = false;
    }
    // With no modifier the first call has had its chance at the binder, so a second one is not
    // accepted.
    if (modified) parse_optional_binder(input);
    parse_path(input, PathStyle::Type);
}

void parse_precise_capture(Parser& input) {
    const Tree::Marker start = input.start();
    input.expect_keyword(Kw::Use);
    input.expect_punct('<');
    while (!input.peek_punct('>')) {
        if (input.peek_lifetime()) {
            parse_lifetime(input);
        } else if (input.at(Kw::SelfType)) {
            input.advance();
        } else {
            parse_name(input);
        }
        if (input.peek_punct('>')) break;
        if (!input.peek_punct(',')) input.expected("`,` or `>`");
        input.advance();
    }
    input.expect_punct('>');
    input.finish(start, NodeKind::PreciseCapture);
}

// The words a bound may begin with besides a name.
inline constexpr KeywordSet kBoundStartWords{Kw::For,       Kw::Const,    Kw::Use,   Kw::SelfType,
                                             Kw::SelfValue, Kw::Super,    Kw::Crate};

// Whether a bound can begin here, so that `T:` followed by `,`, `>`, `=`, `{`
// or the end has an empty list.
[[nodiscard]] bool peek_bound_start(const Parser& input) {
    // parse_bounds relies on this test to go on, so a bound form added to parse_type_param_bound
    // must be recognised here too; otherwise the list ends before it.
    if (input.peek_lifetime() || input.peek_punct('?') || input.peek_punct('~') ||
        input.peek_op("::") || input.peek_group(Delimiter::Parenthesis)) {
        return true;
    }
    return peek_name(input) || input.at_any(kBoundStartWords);
}

}  // namespace types_detail

bool peek_name(const Parser& input, std::size_t n) {
    const TokenIndex t = input.peek(n);
    return t != kNoToken && input.tokens()[t].kind == TokenKind::Ident && is_name(input.keyword(t));
}

// Returns the token and writes no node; a caller that wants a Name node wraps the call, as
// parse_declared_name does.
TokenIndex parse_name(Parser& input) {
    if (peek_name(input)) return input.advance();
    input.expected_identifier();
}

NodeIndex parse_lifetime(Parser& input) {
    if (!input.peek_lifetime()) input.expected("lifetime");
    const Tree::Marker start = input.start();
    // The flag goes on the quote, so it is set before the first advance leaves it behind.
    input.add_flag(input.pos(), kTakenJoint);
    input.advance();
    input.advance();
    return input.finish(start, NodeKind::Lifetime);
}

NodeIndex parse_path(Parser& input, PathStyle style) {
    const Tree::Marker start = input.start();
    if (input.peek_op("::")) input.expect_op("::");
    types_detail::parse_segments(input, style);
    return input.finish(start, NodeKind::Path);
}

QualifiedPath parse_qpath(Parser& input, PathStyle style) {
    // `qualified` tells the caller whether a QSelf node was written before the Path.
    if (!input.peek_punct('<')) return {parse_path(input, style), false};
    // QSelf and Path are two nodes side by side. For `<Vec<T> as IntoIterator>::Item`, QSelf runs
    // from the first `<` to its matching `>`, holding the type and the trait's path, and Path is
    // `::Item`. A caller that wants one node around both takes its own marker first, as
    // parse_path_type does.
    const Tree::Marker qself = input.start();
    input.expect_punct('<');
    parse_type(input);
    if (input.at(Kw::As)) {
        input.take_keyword();
        parse_path(input, PathStyle::Type);
    }
    input.expect_punct('>');
    input.finish(qself, NodeKind::QSelf);
    const Tree::Marker path = input.start();
    // The `::` is required, so `<T>` alone is not a path.
    input.expect_op("::");
    types_detail::parse_segments(input, style);
    return {input.finish(path, NodeKind::Path), true};
}

void parse_angle_bracketed(Parser& input) {
    const Tree::Marker start = input.start();
    input.expect_punct('<');
    // `>` is taken alone whatever its spacing, so `>>`, `>=` and `>>=` close
    // one list at a time.
    while (!input.peek_punct('>')) {
        types_detail::parse_generic_argument(input);
        if (input.peek_punct('>')) break;
        if (!input.peek_punct(',')) input.expected("`,` or `>`");
        input.expect_punct(',');
    }
    input.expect_punct('>');
    input.finish(start, NodeKind::AngleArgs);
}

void parse_return_type(Parser& input) {
    if (!input.peek_op("->")) return;
    const Tree::Marker start = input.start();
    input.expect_op("->");
    // In `dyn Fn() -> A + Send` the return type is `A`; the `+` stays for parse_keyword_bounds,
    // which makes `Send` a bound of the `dyn`.
    parse_type_no_plus(input);
    input.finish(start, NodeKind::ReturnType);
}

NodeIndex parse_type(Parser& input) {
    // Types within types are read through this function or parse_type_no_plus, so each level of
    // depth is entered here and left again when the call returns.
    const Nesting level(input);
    return types_detail::parse_type_impl(input, true);
}

NodeIndex parse_type_no_plus(Parser& input) {
    const Nesting level(input);
    return types_detail::parse_type_impl(input, false);
}

void parse_bounds(Parser& input) {
    // Looking before each bound allows an empty list and a trailing `+`: after `A +` the test
    // fails and the loop ends without an error. What follows the list is for the caller to judge.
    while (types_detail::peek_bound_start(input)) {
        parse_type_param_bound(input);
        if (!input.peek_punct('+')) break;
        input.advance();
    }
}

void parse_type_param_bound(Parser& input) {
    if (input.peek_lifetime()) {
        const Tree::Marker start = input.start();
        parse_lifetime(input);
        input.finish(start, NodeKind::LifetimeBound);
        return;
    }
    if (input.at(Kw::Use) && input.peek_punct('<', 1)) {
        types_detail::parse_precise_capture(input);
        return;
    }
    const Tree::Marker start = input.start();
    if (input.peek_group(Delimiter::Parenthesis)) {
        const Nesting level(input);
        // The marker precedes the parentheses, so they belong to the TraitBound. The body is read
        // directly, which means that a lifetime or a second pair of parentheses inside them is
        // refused.
        Parser inner = input.enter_group(Delimiter::Parenthesis);
        types_detail::parse_trait_bound_body(inner);
        inner.expect_end();
        input.finish(start, NodeKind::TraitBound);
        return;
    }
    types_detail::parse_trait_bound_body(input);
    input.finish(start, NodeKind::TraitBound);
}

bool parse_optional_binder(Parser& input) {
    if (!input.at(Kw::For) || !input.peek_punct('<', 1)) return false;
    parse_binder(input);
    return true;
}

void parse_lifetime_bounds(Parser& input) {
    // `'a + 'b` is read whole. After a `+` with no lifetime behind it the loop stops, and the
    // caller sees what comes next.
    while (input.peek_lifetime()) {
        parse_lifetime(input);
        if (!input.peek_punct('+')) break;
        input.advance();
    }
}

void parse_binder(Parser& input) {
    const Tree::Marker start = input.start();
    input.expect_keyword(Kw::For);
    input.expect_punct('<');
    while (!input.peek_punct('>')) {
        const Tree::Marker param = input.start();
        parse_outer_attributes(input);
        // Binders hold lifetimes only, so `for<T>` is an error here. Each parameter gets the
        // LifetimeParam kind that parse_generic_param also uses.
        parse_lifetime(input);
        if (types_detail::peek_single_colon(input, 0)) {
            input.advance();
            parse_lifetime_bounds(input);
        }
        input.finish(param, NodeKind::LifetimeParam);
        if (input.peek_punct('>')) break;
        if (!input.peek_punct(',')) input.expected("`,` or `>`");
        input.advance();
    }
    input.expect_punct('>');
    input.finish(start, NodeKind::Binder);
}

// The macro's path has been read already, and `start` lies before it, so the Macro node covers
// path, `!` and body. The body is taken verbatim, without being parsed, and the token returned is
// the one advance_verbatim gives for it.
TokenIndex parse_macro_rest(Parser& input, Tree::Marker start) {
    input.expect_punct('!');
    if (!input.peek_delimited())
        input.expected("one of: parentheses, square brackets, curly braces");
    const TokenIndex body = input.advance_verbatim();
    input.finish(start, NodeKind::Macro);
    return body;
}

}  // namespace velk::syntax::grammar
