/*
 * Turns Rust type syntax from a token stream into the Type variant and prints such values back as
 * tokens. Each parsing entry point ends in parse_type_impl, which picks the form from the next
 * token and passes words, `<` and `::` on to parse_keyword_led_type; nested types come back
 * through the same entry points. The allow_plus flag goes down with the calls and says whether a
 * `+` behind the type may be taken as a further bound. The peek functions only look ahead, and
 * several parsers advance without checking again, so they must run only after the matching peek
 * has succeeded. Spans kept in the nodes let the printing half write each token with its source
 * position.
 */
#include "syntax/ty.hpp"

// The syntax tree is one recursive family of types: every node must be
// complete where any of them is built or destroyed.
#include "syntax/syntax.hpp"

#include <type_traits>

namespace velk {

namespace ty_detail {

[[nodiscard]] Type parse_type_impl(ParseStream& input, bool allow_plus);

// Tells a lone `:` from the first half of `::`. Joint spacing alone does not decide it, because in
// `x:&T` the colon may be joined to the `&`; only a second colon behind it makes it a path
// separator.
[[nodiscard]] bool peek_single_colon(const ParseStream& input, std::size_t n) {
    const TokenTree* t = input.peek(n);
    const Punct* p = t != nullptr ? t->punct() : nullptr;
    if (p == nullptr || p->ch != ':') return false;
    return p->spacing == Spacing::Alone || !input.peek_punct(':', n + 1);
}

// `...` starting `n` tokens ahead.
[[nodiscard]] bool peek_dots(const ParseStream& input, std::size_t n) {
    for (std::size_t k = 0; k < 3; ++k) {
        const TokenTree* t = input.peek(n + k);
        const Punct* p = t != nullptr ? t->punct() : nullptr;
        if (p == nullptr || p->ch != '.') return false;
        // The first two dots must be joined to their successor, so `. . .` is refused. The third
        // may have any spacing, since what follows it is not part of the operator.
        if (k < 2 && p->spacing != Spacing::Joint) return false;
    }
    return true;
}

// The single colon is what makes a word a parameter name: in `fn(a: B)` the `a` is a name, while
// in `fn(a::B)` it stays the start of the type's path.
[[nodiscard]] bool peek_fn_param_name(const ParseStream& input) {
    return (peek_name(input) || input.peek_ident("_")) && peek_single_colon(input, 1);
}

// `dyn` is a keyword unless a path goes on from it (`dyn::x` of 2015 code).
[[nodiscard]] bool peek_dyn(const ParseStream& input) {
    if (!input.peek_ident("dyn")) return false;
    const TokenTree* next = input.peek(1);
    if (next == nullptr) return false;
    // Any word will do here, including the `for` of a binder as in `dyn for<'a> Fn(&'a u8)`.
    if (next->ident() != nullptr) return true;
    return input.peek_lifetime(1) || input.peek_punct('?', 1) || input.peek_punct('~', 1) ||
           input.peek_group(Delimiter::Parenthesis, 1);
}

// `unsafe` or `extern` is enough to commit to a function pointer; parse_bare_fn then insists on
// the `fn` itself.
[[nodiscard]] bool peek_bare_fn(const ParseStream& input) {
    return input.peek_ident("fn") || input.peek_ident("unsafe") || input.peek_ident("extern");
}

[[nodiscard]] bool peek_path_start(const ParseStream& input) {
    if (input.peek_punct('<') || input.peek_op("::") || peek_name(input)) return true;
    return input.peek_ident("self") || input.peek_ident("Self") || input.peek_ident("super") ||
           input.peek_ident("crate");
}

// Takes a `+` and the bounds after it, if written.
void parse_more_bounds(ParseStream& input, Punctuated<TypeParamBound>& bounds) {
    if (!input.peek_punct('+')) return;
    // Items and separators sit in two parallel lists, and the caller has pushed one bound and no
    // separator. For `A + B + C` this adds the first `+`, then B and C with the second, which
    // gives three items and two separators in source order.
    bounds.puncts.push_back(input.advance().punct()->span);
    Punctuated<TypeParamBound> rest = parse_bounds(input);
    for (TypeParamBound& b : rest.items) bounds.items.push_back(std::move(b));
    for (Span s : rest.puncts) bounds.puncts.push_back(s);
}

// Where no `+` may follow (`&dyn A + B`, `fn() -> impl A + B`), Rust refuses
// the `+` rather than guessing which type it extends.
void refuse_plus(ParseStream& input, bool allow_plus) {
    if (!allow_plus && input.peek_punct('+')) input.error("ambiguous `+` in a type");
}

// Shared tail of the `dyn` and bare forms, entered with the first bound already read. Without
// allow_plus the object keeps that one bound and a following `+` stays in the stream for the
// caller to judge.
[[nodiscard]] Type parse_trait_object_rest(ParseStream& input, std::optional<Span> dyn_token,
                                           TypeParamBound first, bool allow_plus) {
    TypeTraitObject object;
    object.dyn_token = dyn_token;
    object.bounds.push(std::move(first));
    if (allow_plus) parse_more_bounds(input, object.bounds);
    return Type{std::move(object)};
}

[[nodiscard]] Type parse_dyn(ParseStream& input, bool allow_plus) {
    const Span dyn_token = input.advance().ident()->span;
    // The first bound is parsed while the arguments are evaluated, so the stream already stands
    // behind it when parse_trait_object_rest looks for a `+`.
    Type ty = parse_trait_object_rest(input, dyn_token, parse_type_param_bound(input), allow_plus);
    refuse_plus(input, allow_plus);
    return ty;
}

[[nodiscard]] Type parse_impl(ParseStream& input, bool allow_plus) {
    TypeImplTrait impl;
    impl.impl_token = input.advance().ident()->span;
    impl.bounds.push(parse_type_param_bound(input));
    if (allow_plus) parse_more_bounds(input, impl.bounds);
    // Has an effect only when allow_plus is false; otherwise parse_more_bounds has had its chance
    // at the `+`.
    refuse_plus(input, allow_plus);
    return Type{std::move(impl)};
}

// Unlike parse_dyn and parse_impl, this does not refuse a `+` it may not take, but leaves it
// unread for the caller.
[[nodiscard]] Type parse_bare_trait_object(ParseStream& input, bool allow_plus) {
    return parse_trait_object_rest(input, std::nullopt, parse_type_param_bound(input), allow_plus);
}

[[nodiscard]] Abi parse_abi(ParseStream& input) {
    Abi abi;
    abi.extern_token = input.expect_keyword("extern");
    // The name is optional: `extern fn()` gives an Abi without one, which is distinct from having
    // no Abi at all.
    if (input.peek_literal()) abi.name = input.expect_literal();
    return abi;
}

[[nodiscard]] BareVariadic parse_variadic(ParseStream& input, std::vector<Attribute> attrs) {
    BareVariadic v;
    v.attrs = std::move(attrs);
    // Call only after peek_variadic. If the dots are not in front, that peek has already seen a
    // name and a single colon, so both tokens can be taken without a null check.
    if (!peek_dots(input, 0)) {
        v.name = *input.advance().ident();
        v.colon_token = input.advance().punct()->span;
    }
    v.dots = input.expect_op3("...");
    if (input.peek_punct(',')) v.comma = input.advance().punct()->span;
    // One trailing comma is accepted, but nothing after it: `fn(..., u8)` ends here with an error.
    if (!input.at_end()) input.error("`...` must be the last parameter");
    return v;
}

[[nodiscard]] bool peek_variadic(const ParseStream& input) {
    // The offset 2 skips the name and its colon, as in `args: ...`.
    return peek_dots(input, 0) || (peek_fn_param_name(input) && peek_dots(input, 2));
}

[[nodiscard]] BareFnArg parse_bare_fn_arg(ParseStream& input, std::vector<Attribute> attrs) {
    std::optional<Ident> name;
    Span colon_token;
    if (peek_fn_param_name(input)) {
        name = *input.advance().ident();
        colon_token = input.advance().punct()->span;
    }
    // A `+` is allowed in a parameter, because the comma or the closing parenthesis marks where
    // the type ends.
    Box<Type> ty = parse_boxed_type(input);
    return BareFnArg{std::move(attrs), std::move(name), colon_token, std::move(ty)};
}

void parse_bare_fn_params(ParseStream& input, TypeBareFn& fn) {
    while (!input.at_end()) {
        // Attributes are read before the choice between parameter and variadic, as they may
        // precede either. They are then moved into whichever node is built.
        std::vector<Attribute> attrs = parse_outer_attributes(input);
        if (peek_variadic(input)) {
            fn.variadic = parse_variadic(input, std::move(attrs));
            return;
        }
        fn.inputs.push(parse_bare_fn_arg(input, std::move(attrs)));
        if (input.at_end()) return;
        // The comma is stored before it is known what follows. `fn(A, B,)` gives two inputs and
        // two commas, and `fn(A, ...)` gives one of each plus the variadic, whose printing relies
        // on that stored comma.
        fn.inputs.puncts.push_back(input.expect_punct(','));
    }
}

[[nodiscard]] Type parse_bare_fn(ParseStream& input, std::optional<BoundLifetimes> lifetimes) {
    // Built in place: this frame is on the stack for every type nested in
    // its parameters, and a function pointer is the largest form.
    Type result{TypeBareFn{}};
    // This reference points into the node held by `result`, so `result` must not be assigned anew
    // while it is in use.
    TypeBareFn& fn = get_node<TypeBareFn>(result.value);
    fn.lifetimes = std::move(lifetimes);
    // The order `unsafe`, `extern`, `fn` is fixed: with `extern "C" unsafe fn()` the check for
    // `fn` meets `unsafe` and fails.
    if (input.peek_ident("unsafe")) fn.unsafe_token = input.advance().ident()->span;
    if (input.peek_ident("extern")) fn.abi = parse_abi(input);
    fn.fn_token = input.expect_keyword("fn");
    ParseStream params = input.enter_group(Delimiter::Parenthesis, fn.paren_token);
    parse_bare_fn_params(params, fn);
    fn.output = parse_return_type(input);
    return result;
}

// `for<'a> fn(&'a u8)` or a bound of a bare trait object, `for<'a> Fn(&'a u8)`.
// The binder is short, so reading it twice costs nothing.
[[nodiscard]] Type parse_for(ParseStream& input, bool allow_plus) {
    const std::size_t start = input.mark();
    BoundLifetimes binder = parse_bound_lifetimes(input);
    if (peek_bare_fn(input)) return parse_bare_fn(input, std::move(binder));
    // In the trait object form the binder belongs to the first bound, so the stream goes back to
    // `for` and the bound parser reads it as part of its own syntax.
    input.rewind(start);
    return parse_bare_trait_object(input, allow_plus);
}

[[nodiscard]] Type parse_reference(ParseStream& input) {
    const Span and_token = input.advance().punct()->span;
    std::optional<Lifetime> lifetime;
    if (input.peek_lifetime()) lifetime = parse_lifetime(input);
    std::optional<Span> mut_token;
    if (input.peek_ident("mut")) mut_token = input.advance().ident()->span;
    // The target may not take a `+`. For `&T + B` the reference ends after `T` and the `+` is left
    // to the caller, while `&dyn A + B` is refused inside parse_dyn.
    Box<Type> elem = parse_boxed_type_no_plus(input);
    return Type{TypeReference{and_token, std::move(lifetime), mut_token, std::move(elem)}};
}

// A pointer must name its mutability, so a parsed node has exactly one of const_token and
// mut_token set.
[[nodiscard]] Type parse_pointer(ParseStream& input) {
    const Span star_token = input.advance().punct()->span;
    std::optional<Span> const_token;
    std::optional<Span> mut_token;
    if (input.peek_ident("const")) {
        const_token = input.advance().ident()->span;
    } else if (input.peek_ident("mut")) {
        mut_token = input.advance().ident()->span;
    } else {
        input.error("expected `mut` or `const` keyword in raw pointer type");
    }
    Box<Type> elem = parse_boxed_type_no_plus(input);
    return Type{TypePtr{star_token, const_token, mut_token, std::move(elem)}};
}

[[nodiscard]] Type parse_array_or_slice(ParseStream& input) {
    Span bracket;
    ParseStream inner = input.enter_group(Delimiter::Bracket, bracket);
    Box<Type> elem = parse_boxed_type(inner);
    // Nothing after the element makes it a slice; otherwise a `;` and a length must follow. `[u8]`
    // returns here, and `[u8; 4]` goes on to the expression.
    if (inner.at_end()) return Type{TypeSlice{bracket, std::move(elem)}};
    if (!inner.peek_punct(';')) inner.expected("`;` or `]`");
    const Span semi = inner.advance().punct()->span;
    Box<Expr> len(parse_expr(inner));
    // Rejects leftovers after the length, as in `[u8; 4 5]`.
    inner.expect_end();
    return Type{TypeArray{bracket, std::move(elem), semi, std::move(len)}};
}

// `(Trait) + Send`: a parenthesized first bound of a bare trait object.
[[nodiscard]] std::optional<TypeParamBound> paren_as_bound(Type& elem, Span paren) {
    // On success the path is moved out of `elem`, which must not be used afterwards; when nullopt
    // is returned `elem` is untouched. A path with a qself, such as `<T as A>::B`, names a type
    // and cannot serve as a bound.
    if (auto* path = std::get_if<TypePath>(&elem.value); path != nullptr && !path->qself) {
        TraitBound bound;
        bound.paren_token = paren;
        bound.path = std::move(path->path);
        return TypeParamBound{std::move(bound)};
    }
    auto* object = get_node_if<TypeTraitObject>(&elem.value);
    // Covers first bounds that are not plain paths, such as `(?Sized) + Send` or `(for<'a> Fn(&'a
    // u8)) + Send`. An inner `dyn`, several bounds or a trailing `+` keep the parentheses as a
    // type of their own.
    if (object == nullptr || object->dyn_token || object->bounds.size() != 1 ||
        object->bounds.trailing_punct()) {
        return std::nullopt;
    }
    auto* bound = std::get_if<TraitBound>(&object->bounds.items[0].value);
    // A lifetime is not a trait bound, and paren_token has room for one pair only, so a bound that
    // already has one is turned down.
    if (bound == nullptr || bound->paren_token) return std::nullopt;
    bound->paren_token = paren;
    return TypeParamBound{std::move(*bound)};
}

// Entered when something follows the first element. It is kept out of line so that its locals do
// not widen the frame of parse_paren_or_tuple, which is live while that element is parsed.
[[gnu::noinline]] [[nodiscard]] Type parse_tuple_rest(ParseStream& inner, Span paren,
                                                      Box<Type> first) {
    TypeTuple tuple{paren, {}};
    tuple.elems.push(std::move(*first));
    while (!inner.at_end()) {
        if (!inner.peek_punct(',')) inner.expected("`,`");
        tuple.elems.puncts.push_back(inner.advance().punct()->span);
        // Ends after a trailing comma. `(A,)` thus becomes a tuple of one element and one comma,
        // whereas `(A)` never gets here and becomes a TypeParen.
        if (inner.at_end()) break;
        tuple.elems.push(parse_type(inner));
    }
    return Type{std::move(tuple)};
}

[[gnu::noinline]] [[nodiscard]] Type parse_paren_then_plus(ParseStream& input, Span paren,
                                                           Box<Type> elem) {
    if (std::optional<TypeParamBound> bound = paren_as_bound(*elem, paren)) {
        return parse_trait_object_rest(input, std::nullopt, std::move(*bound), true);
    }
    // The contents cannot be a bound, as in `(dyn A) + B`, so the parenthesized type is returned
    // whole and the `+` stays unread.
    return Type{TypeParen{paren, std::move(elem)}};
}

[[nodiscard]] Type parse_paren_or_tuple(ParseStream& input, bool allow_plus) {
    Span paren;
    ParseStream inner = input.enter_group(Delimiter::Parenthesis, paren);
    if (inner.at_end()) return Type{TypeTuple{paren, {}}};
    // Parentheses start afresh with `+` allowed whatever allow_plus says, which is why `&(dyn A +
    // B)` parses while `&dyn A + B` does not.
    Box<Type> first = parse_boxed_type(inner);
    if (!inner.at_end()) return parse_tuple_rest(inner, paren, std::move(first));
    // The `+` is looked for in the outer stream, behind the group, since `inner` is used up by
    // now.
    if (allow_plus && input.peek_punct('+'))
        return parse_paren_then_plus(input, paren, std::move(first));
    return Type{TypeParen{paren, std::move(first)}};
}

[[nodiscard]] Type parse_invisible_group(ParseStream& input) {
    Span span;
    ParseStream inner = input.enter_group(Delimiter::None, span);
    Box<Type> elem = parse_boxed_type(inner);
    inner.expect_end();
    return Type{TypeGroup{span, std::move(elem)}};
}

// A `!` counts only with a delimited group behind it, so a stray `!` after a path is not taken as
// a macro call.
[[nodiscard]] bool peek_macro_bang(const ParseStream& input) {
    if (!input.peek_punct('!')) return false;
    return input.peek_group(Delimiter::Parenthesis, 1) || input.peek_group(Delimiter::Bracket, 1) ||
           input.peek_group(Delimiter::Brace, 1);
}

// A macro invocation or the first bound of a bare trait object, out of line
// so that the common plain path keeps a small frame.
[[gnu::noinline]] [[nodiscard]] Type finish_unqualified_path_type(ParseStream& input, Path path) {
    if (peek_macro_bang(input)) return Type{TypeMacro{parse_macro_rest(input, std::move(path))}};
    TraitBound bound;
    bound.path = std::move(path);
    // With the macro case excluded, the caller's test leaves only a permitted `+` as the reason
    // for being here, so passing true is right.
    return parse_trait_object_rest(input, std::nullopt, TypeParamBound{std::move(bound)}, true);
}

[[nodiscard]] Type parse_path_type(ParseStream& input, bool allow_plus) {
    TypePath tp;
    parse_qpath(input, PathStyle::Type, tp.qself, tp.path);
    // Plain paths such as `Vec<T>` skip this branch. If a `+` follows but is not allowed, the path
    // is returned alone and the `+` is left in place.
    if (!tp.qself && (peek_macro_bang(input) || (allow_plus && input.peek_punct('+')))) {
        return finish_unqualified_path_type(input, std::move(tp.path));
    }
    return Type{std::move(tp)};
}

[[nodiscard]] Type parse_keyword_led_type(ParseStream& input, bool allow_plus) {
    if (input.peek_ident("_")) return Type{TypeInfer{input.advance().ident()->span}};
    if (peek_bare_fn(input)) return parse_bare_fn(input, std::nullopt);
    if (input.peek_ident("for") && input.peek_punct('<', 1)) return parse_for(input, allow_plus);
    if (input.peek_ident("impl")) return parse_impl(input, allow_plus);
    // Must come before the path test. When peek_dyn says no, as for `dyn::x`, the word can still
    // be read as the start of a path below.
    if (peek_dyn(input)) return parse_dyn(input, allow_plus);
    if (peek_path_start(input)) return parse_path_type(input, allow_plus);
    input.expected("type");
}

Type parse_type_impl(ParseStream& input, bool allow_plus) {
    // Held until this level returns, so every nested type is parsed while the guards of its
    // enclosing levels are still alive.
    DepthGuard guard(input);
    if (input.peek_group(Delimiter::None)) return parse_invisible_group(input);
    if (input.peek_group(Delimiter::Parenthesis)) return parse_paren_or_tuple(input, allow_plus);
    if (input.peek_group(Delimiter::Bracket)) return parse_array_or_slice(input);
    if (input.peek_punct('&')) return parse_reference(input);
    if (input.peek_punct('*')) return parse_pointer(input);
    if (input.peek_punct('!')) return Type{TypeNever{input.advance().punct()->span}};
    // A lifetime or a `?` can begin a bound but no other type, so either one settles on a bare
    // trait object.
    if (input.peek_lifetime() || input.peek_punct('?')) {
        return parse_bare_trait_object(input, allow_plus);
    }
    if (input.peek_any_ident() || input.peek_punct('<') || input.peek_op("::")) {
        return parse_keyword_led_type(input, allow_plus);
    }
    input.expected("type");
}

void print_bounds(const Punctuated<TypeParamBound>& bounds, Printer& out) {
    out.punctuated(bounds, '+', [](const TypeParamBound& b, Printer& p) { print(b, p); });
}

void print_bare_fn_arg(const BareFnArg& arg, Printer& out) {
    print(arg.attrs, out);
    if (arg.name) {
        out.ident(*arg.name);
        out.punct(':', arg.colon_token);
    }
    print(*arg.ty, out);
}

void print_variadic(const BareVariadic& v, Printer& out) {
    print(v.attrs, out);
    if (v.name) {
        out.ident(*v.name);
        out.punct(':', v.colon_token);
    }
    out.op("...", v.dots);
    // This is a comma written after the dots; the one before them belongs to the inputs.
    if (v.comma) out.punct(',', *v.comma);
}

// No parser here builds this form. As the variant's first alternative it is also what a
// default-constructed Type holds.
void print_node(const TypeVerbatim& ty, Printer& out) {
    out.tokens(ty.tokens);
}

void print_node(const TypeArray& ty, Printer& out) {
    out.group(Delimiter::Bracket, ty.bracket_token, [&ty](Printer& p) {
        print(*ty.elem, p);
        p.punct(';', ty.semi_token);
        print(*ty.len, p);
    });
}

void print_node(const TypeBareFn& ty, Printer& out) {
    print(ty, out);
}

void print_node(const TypeGroup& ty, Printer& out) {
    out.group(Delimiter::None, ty.group_token, [&ty](Printer& p) { print(*ty.elem, p); });
}

void print_node(const TypeImplTrait& ty, Printer& out) {
    out.keyword("impl", ty.impl_token);
    print_bounds(ty.bounds, out);
}

void print_node(const TypeInfer& ty, Printer& out) {
    out.keyword("_", ty.underscore_token);
}

void print_node(const TypeMacro& ty, Printer& out) {
    print(ty.mac, out);
}

void print_node(const TypeNever& ty, Printer& out) {
    out.punct('!', ty.bang_token);
}

// Parentheses are kept as a node because they carry meaning: `&(dyn A + B)` printed without them
// would be refused when parsed again.
void print_node(const TypeParen& ty, Printer& out) {
    out.group(Delimiter::Parenthesis, ty.paren_token, [&ty](Printer& p) { print(*ty.elem, p); });
}

void print_node(const TypePath& ty, Printer& out) {
    print(ty, out);
}

// Writes whichever keywords are set without checking, so code that builds a node by hand must set
// exactly one.
void print_node(const TypePtr& ty, Printer& out) {
    out.punct('*', ty.star_token);
    if (ty.const_token) out.keyword("const", *ty.const_token);
    if (ty.mut_token) out.keyword("mut", *ty.mut_token);
    print(*ty.elem, out);
}

void print_node(const TypeReference& ty, Printer& out) {
    out.punct('&', ty.and_token);
    if (ty.lifetime) print(*ty.lifetime, out);
    if (ty.mut_token) out.keyword("mut", *ty.mut_token);
    print(*ty.elem, out);
}

void print_node(const TypeSlice& ty, Printer& out) {
    out.group(Delimiter::Bracket, ty.bracket_token, [&ty](Printer& p) { print(*ty.elem, p); });
}

void print_node(const TypeTraitObject& ty, Printer& out) {
    // The bare form is printed as it was written, with no `dyn` added.
    if (ty.dyn_token) out.keyword("dyn", *ty.dyn_token);
    print_bounds(ty.bounds, out);
}

void print_node(const TypeTuple& ty, Printer& out) {
    out.group(Delimiter::Parenthesis, ty.paren_token, [&ty](Printer& p) {
        p.punctuated(ty.elems, ',', [](const Type& t, Printer& q) { print(t, q); });
    });
}

}  // namespace ty_detail

Type parse_type(ParseStream& input) {
    return ty_detail::parse_type_impl(input, true);
}

Type parse_type_no_plus(ParseStream& input) {
    return ty_detail::parse_type_impl(input, false);
}

Box<Type> parse_boxed_type(ParseStream& input) {
    return Box<Type>(ty_detail::parse_type_impl(input, true));
}

Box<Type> parse_boxed_type_no_plus(ParseStream& input) {
    return Box<Type>(ty_detail::parse_type_impl(input, false));
}

Result<Type> parse_type(const TokenStream& tokens) {
    try {
        ParseContext ctx;
        // The context is declared before the stream that is given it, so it is destroyed after the
        // stream.
        ParseStream input(tokens, Span::call_site(), ctx);
        Type ty = parse_type(input);
        input.expect_end();
        return ty;
    } catch (ParseError& e) {
        return std::move(e.error);
    }
}

void print(const Type& ty, Printer& out) {
    // visit_node looks through the boxes, so print_node takes the plain node types. A new
    // alternative in Type needs its own overload, declared above this function, or the lambda will
    // not compile.
    visit_node([&out](const auto& node) { ty_detail::print_node(node, out); }, ty.value);
}

void print(const TypePath& ty, Printer& out) {
    print_qpath(ty.qself, ty.path, out);
}

void print(const TypeBareFn& ty, Printer& out) {
    if (ty.lifetimes) print(*ty.lifetimes, out);
    if (ty.unsafe_token) out.keyword("unsafe", *ty.unsafe_token);
    if (ty.abi) {
        out.keyword("extern", ty.abi->extern_token);
        if (ty.abi->name) out.literal(*ty.abi->name);
    }
    out.keyword("fn", ty.fn_token);
    out.group(Delimiter::Parenthesis, ty.paren_token, [&ty](Printer& p) {
        p.punctuated(ty.inputs, ',', ty_detail::print_bare_fn_arg);
        // No separator is written here: in `fn(u8, ...)` the comma is the trailing one that
        // parse_bare_fn_params stored with the inputs.
        if (ty.variadic) ty_detail::print_variadic(*ty.variadic, p);
    });
    print(ty.output, out);
}

}  // namespace velk
