/*
 * Reads paths and their generic arguments from a ParseStream into syntax nodes and prints those
 * nodes back as tokens. parse_qpath sends input that starts with `<` to parse_qualified_path and
 * everything else to parse_path; both end in parse_segments, which reads a name and then the
 * arguments that the PathStyle allows. Arguments call back into the type parser, so a path inside
 * a type inside a path recurses through here. The stream is the only state shared while parsing,
 * and each choice rests on peeking before tokens are taken. Printing follows the stored fields,
 * writing optional tokens only when they were read.
 */
#include "syntax/path.hpp"

// The syntax tree is one recursive family of types: every node must be
// complete where any of them is built or destroyed.
#include "syntax/syntax.hpp"

#include <type_traits>

namespace velk {

namespace path_detail {

// Keywords in 2015 code already; `async`, `await`, `dyn`, `try` and `gen` are
// left out on purpose (see `is_name`).
[[nodiscard]] bool is_keyword_of_every_edition(std::string_view text) {
    if (text == "async" || text == "await" || text == "dyn" || text == "try" || text == "gen") {
        return false;
    }
    return is_keyword(text);
}

// Keywords that may still stand as a path segment, as in `crate::a` or `Self::B`. Only
// peek_segment_ident consults this list; parse_name does not.
[[nodiscard]] bool is_segment_keyword(std::string_view text) {
    return text == "self" || text == "Self" || text == "super" || text == "crate";
}

[[nodiscard]] bool peek_segment_ident(const ParseStream& input, std::size_t n = 0) {
    const TokenTree* t = input.peek(n);
    return t != nullptr && t->ident() != nullptr &&
           (is_name(t->ident()->text) || is_segment_keyword(t->ident()->text));
}

[[nodiscard]] Ident parse_segment_ident(ParseStream& input) {
    // Whatever fails this test also fails the narrower one in parse_name, so that call is made for
    // its error message.
    if (!peek_segment_ident(input)) return parse_name(input);
    return *input.advance().ident();
}

[[nodiscard]] bool peek_turbofish(const ParseStream& input) {
    // The `::` fills tokens 0 and 1, so the `<` is looked for at offset 2.
    return input.peek_op("::") && input.peek_punct('<', 2);
}

// A generic argument that can only be a constant: a literal, `true`/`false`,
// a negated literal, or a block. An invisible group is looked through, since a
// macro's `$n:expr` arrives wrapped in one.
[[nodiscard]] bool starts_const_argument(const TokenStream& stream, std::size_t at);

[[nodiscard]] bool starts_const_argument(const TokenTree& t, const TokenTree* next) {
    if (t.literal() != nullptr) return true;
    if (const Ident* i = t.ident()) return i->text == "true" || i->text == "false";
    // `-1` qualifies because a literal follows the minus; `-x`, or a minus at the end of the
    // stream, does not.
    if (const Punct* p = t.punct())
        return p->ch == '-' && next != nullptr && next->literal() != nullptr;
    // Literals, identifiers and punctuation have all returned by now, and the dereference relies
    // on the tree being a group.
    const Group& g = *t.group();
    if (g.delimiter == Delimiter::Brace) return true;
    return g.delimiter == Delimiter::None && starts_const_argument(g.stream, 0);
}

// An empty invisible group ends here with false. The last token of a stream gets a null `next`, so
// a lone `-` is not taken for a negated literal.
bool starts_const_argument(const TokenStream& stream, std::size_t at) {
    if (at >= stream.size()) return false;
    const TokenTree* next = at + 1 < stream.size() ? &stream.trees[at + 1] : nullptr;
    return starts_const_argument(stream.trees[at], next);
}

[[nodiscard]] bool peek_const_argument(const ParseStream& input) {
    const TokenTree* t = input.peek();
    return t != nullptr && starts_const_argument(*t, input.peek(1));
}

// `Item` or `Item<'a>`: a type argument that may turn out to name an
// associated item (`Item = T`, `Item: Bound`).
[[nodiscard]] bool is_assoc_item_name(const Type& ty) {
    // `Item` and `Item<'a>` pass; `::Item`, `a::Item` and `<T>::Item` do not, since a binding is
    // named by a single plain segment.
    const TypePath* tp = std::get_if<TypePath>(&ty.value);
    if (tp == nullptr || tp->qself || tp->path.leading_colon || tp->path.segments.size() != 1) {
        return false;
    }
    // `Fn(A)` is refused because AssocName has room for angle-bracketed arguments only.
    return !holds_node<ParenthesizedGenericArguments>(tp->path.segments.items[0].arguments);
}

struct AssocName {
    Ident ident;
    OptionalBox<AngleBracketedGenericArguments> generics;
};

// Call this only after is_assoc_item_name has accepted the type: std::get throws on another form,
// and items[0] needs a segment. The name and generics are moved out, so the type must not be used
// as a node afterwards.
[[nodiscard]] AssocName take_assoc_name(Type& ty) {
    PathSegment& seg = std::get<TypePath>(ty.value).path.segments.items[0];
    AssocName name{std::move(seg.ident), std::nullopt};
    if (auto* angle = std::get_if<Box<AngleBracketedGenericArguments>>(&seg.arguments)) {
        name.generics = std::move(*angle);
    }
    return name;
}

// Out of line, like the other rare branches below: the frames of the common
// path are what every level of nesting costs on the stack.
[[gnu::noinline]] [[nodiscard]] GenericArgument parse_assoc_binding(ParseStream& input, Type& ty) {
    AssocName name = take_assoc_name(ty);
    const Span eq = input.expect_punct('=');
    // Constants are tested first: `N = 3` becomes an AssocConst, `Item = T` an AssocType. `N = M`
    // also becomes an AssocType, because a bare identifier does not look like a constant.
    if (peek_const_argument(input)) {
        return GenericArgument{AssocConst{std::move(name.ident), std::move(name.generics), eq,
                                          Box<Expr>(parse_const_argument(input))}};
    }
    return GenericArgument{
        AssocType{std::move(name.ident), std::move(name.generics), eq, parse_boxed_type(input)}};
}

[[gnu::noinline]] [[nodiscard]] GenericArgument parse_constraint(ParseStream& input, Type& ty) {
    AssocName name = take_assoc_name(ty);
    Constraint c;
    c.ident = std::move(name.ident);
    c.generics = std::move(name.generics);
    c.colon_token = input.expect_punct(':');
    c.bounds = parse_bounds(input);
    return GenericArgument{std::move(c)};
}

[[gnu::noinline]] [[nodiscard]] GenericArgument parse_const_generic_argument(ParseStream& input) {
    return GenericArgument{Box<Expr>(parse_const_argument(input))};
}

// Tries a lifetime, then a constant, then a type. An associated item is recognised late: `Item =
// T` first parses `Item` as a type, and the token after it decides whether that type is turned
// into a name. A lifetime is an apostrophe and an identifier, hence the `+` at offset 2.
[[nodiscard]] GenericArgument parse_generic_argument(ParseStream& input) {
    // `'a + Trait` is a bare trait object of older code, not a lifetime argument.
    if (input.peek_lifetime() && !input.peek_punct('+', 2)) {
        return GenericArgument{parse_lifetime(input)};
    }
    if (peek_const_argument(input)) return parse_const_generic_argument(input);
    Box<Type> ty = parse_boxed_type(input);
    if (is_assoc_item_name(*ty)) {
        // For `a::B = T` the name test fails, so `a::B` is returned as a type and
        // parse_angle_bracketed then rejects the `=`.
        if (input.peek_punct('=') && !input.peek_op("==")) return parse_assoc_binding(input, *ty);
        if (input.peek_punct(':') && !input.peek_op("::")) return parse_constraint(input, *ty);
    }
    return GenericArgument{std::move(ty)};
}

// Moves a parsed type into a list outside the frame that parsed it, so that
// the frame holds a pointer instead of a whole node while nested types recurse.
[[gnu::noinline]] void push_type(Punctuated<Type>& list, Box<Type> ty) {
    list.push(std::move(*ty));
}

[[nodiscard]] ParenthesizedGenericArguments parse_parenthesized(ParseStream& input) {
    ParenthesizedGenericArguments args;
    ParseStream inner = input.enter_group(Delimiter::Parenthesis, args.paren_token);
    while (!inner.at_end()) {
        push_type(args.inputs, parse_boxed_type(inner));
        // `(A, B)` leaves here with two inputs and one comma. `(A, B,)` stores a second comma and
        // ends at the loop condition, so a trailing comma survives printing.
        if (inner.at_end()) break;
        args.inputs.puncts.push_back(inner.expect_punct(','));
    }
    // Read from `input`, not `inner`: the `->` stands after the closing parenthesis.
    args.output = parse_return_type(input);
    return args;
}

// A `<` after a type's segment opens its generic arguments unless it begins
// `<=` or `<<=`: the compiler reads those as one operator, so
// `x as *const u8 <= p` compares. (`<<` and `<-` do open arguments there.)
[[nodiscard]] bool peek_generic_open(const ParseStream& input) {
    return input.peek_punct('<') && !input.peek_op("<=") && !input.peek_op("<<=");
}

// Accepts `Vec<T>`, `Vec::<T>`, `Fn(A)` and `Fn::(A)`. A `::` before anything else is left in the
// stream, because parse_segments needs it as the separator before the next segment.
[[nodiscard]] PathArguments parse_type_style_arguments(ParseStream& input) {
    if (peek_generic_open(input)) return parse_angle_bracketed(input);
    if (peek_turbofish(input)) {
        const Span2 colon2 = input.expect_op2("::");
        AngleBracketedGenericArguments args = parse_angle_bracketed(input);
        args.colon2_token = colon2;
        return args;
    }
    if (input.peek_group(Delimiter::Parenthesis)) return parse_parenthesized(input);
    if (input.peek_op("::") && input.peek_group(Delimiter::Parenthesis, 2)) {
        const Span2 colon2 = input.expect_op2("::");
        ParenthesizedGenericArguments args = parse_parenthesized(input);
        args.colon2_token = colon2;
        return args;
    }
    return std::monostate{};
}

[[nodiscard]] PathArguments parse_expr_style_arguments(ParseStream& input) {
    // A bare `<` stays unread, so in `a < b` it is left for the caller as a comparison.
    if (!peek_turbofish(input)) return std::monostate{};
    const Span2 colon2 = input.expect_op2("::");
    AngleBracketedGenericArguments args = parse_angle_bracketed(input);
    args.colon2_token = colon2;
    return args;
}

// PathStyle::Mod matches neither branch, so its segments keep empty arguments.
[[nodiscard]] PathSegment parse_segment(ParseStream& input, PathStyle style) {
    PathSegment segment;
    segment.ident = parse_segment_ident(input);
    if (style == PathStyle::Type) {
        segment.arguments = parse_type_style_arguments(input);
    } else if (style == PathStyle::Expr) {
        segment.arguments = parse_expr_style_arguments(input);
    }
    return segment;
}

// Segments after an optional leading `::`; a `::` always continues the path.
void parse_segments(ParseStream& input, PathStyle style, Path& path) {
    for (;;) {
        path.segments.items.push_back(parse_segment(input, style));
        // A second turbofish, as in `a::<T>::<U>`, ends an expression path with its `::` unread.
        // Any other `::` commits the loop to one more segment, so on return there is one separator
        // fewer than segments.
        if (!input.peek_op("::") || (style == PathStyle::Expr && peek_turbofish(input))) return;
        path.segments.puncts.push_back(input.expect_op2("::"));
    }
}

[[gnu::noinline]] void parse_qualified_path(ParseStream& input, PathStyle style,
                                            OptionalBox<QSelf>& qself, Path& path) {
    // Braced initialisers are evaluated left to right, which guarantees that `<` is consumed
    // before the type. Function call arguments would give no such order.
    QSelf q{input.expect_punct('<'), parse_boxed_type(input), Span{}, std::nullopt, Span{}};
    if (input.peek_ident("as")) {
        q.as_token = input.advance().ident()->span;
        // Always Type style, whatever `style` says, because the trait sits inside the angle
        // brackets. The caller's style applies to the segments after `>`.
        q.trait_path = parse_path(input, PathStyle::Type);
    }
    q.gt_token = input.expect_punct('>');
    qself = std::move(q);
    // Drops anything the caller left in `path`. For `<T as A>::B` the `::` becomes leading_colon
    // and `B` the only segment.
    path = Path{};
    path.leading_colon = input.expect_op2("::");
    parse_segments(input, style, path);
}

void print_segment(const PathSegment& segment, Printer& out) {
    out.ident(segment.ident);
    if (const auto* angle = get_node_if<AngleBracketedGenericArguments>(&segment.arguments)) {
        print(*angle, out);
    } else if (const auto* paren = get_node_if<ParenthesizedGenericArguments>(&segment.arguments)) {
        print(*paren, out);
    }
}

}  // namespace path_detail

bool is_name(std::string_view text) {
    return text != "_" && !path_detail::is_keyword_of_every_edition(text);
}

bool peek_name(const ParseStream& input, std::size_t n) {
    const TokenTree* t = input.peek(n);
    return t != nullptr && t->ident() != nullptr && is_name(t->ident()->text);
}

Ident parse_name(ParseStream& input) {
    if (peek_name(input)) return *input.advance().ident();
    // `fn` gets the message that names the keyword; a literal such as `3` gets the general one.
    if (input.peek_any_ident()) {
        input.error("expected identifier, found keyword `" + input.peek()->ident()->text + "`");
    }
    // No return follows, so this function relies on expected() not coming back.
    input.expected("identifier");
}

// The pointer refers into this path and dangles once the path or its segments are destroyed or
// moved.
const Ident* Path::get_ident() const {
    if (leading_colon || segments.size() != 1) return nullptr;
    const PathSegment& seg = segments.items[0];
    return std::holds_alternative<std::monostate>(seg.arguments) ? &seg.ident : nullptr;
}

Path parse_path(ParseStream& input, PathStyle style) {
    Path path;
    if (input.peek_op("::")) path.leading_colon = input.expect_op2("::");
    path_detail::parse_segments(input, style, path);
    return path;
}

// Without a leading `<`, qself is not written, so pass it in empty or an old value will remain.
void parse_qpath(ParseStream& input, PathStyle style, OptionalBox<QSelf>& qself, Path& path) {
    if (input.peek_punct('<')) {
        path_detail::parse_qualified_path(input, style, qself, path);
        return;
    }
    path = parse_path(input, style);
}

AngleBracketedGenericArguments parse_angle_bracketed(ParseStream& input) {
    AngleBracketedGenericArguments args;
    args.lt_token = input.expect_punct('<');
    // `>` is taken alone whatever its spacing, so `>>`, `>=` and `>>=` close
    // one list at a time.
    while (!input.peek_punct('>')) {
        // `<>` never gets here and yields an empty list. In `Vec<Vec<T>>` the inner call takes the
        // first `>` and the outer call the second.
        args.args.push(path_detail::parse_generic_argument(input));
        if (input.peek_punct('>')) break;
        if (!input.peek_punct(',')) input.expected("`,` or `>`");
        args.args.puncts.push_back(input.expect_punct(','));
    }
    args.gt_token = input.expect_punct('>');
    return args;
}

ReturnType parse_return_type(ParseStream& input) {
    ReturnType ret;
    if (!input.peek_op("->")) return ret;
    ret.arrow = input.expect_op2("->");
    // The type stops before a `+`: in `dyn Fn() -> A + B`, `B` is a further bound of the trait
    // object, not part of the return type.
    ret.ty = parse_boxed_type_no_plus(input);
    return ret;
}

void print(const Path& path, Printer& out) {
    if (path.leading_colon) out.op("::", *path.leading_colon);
    out.punctuated(path.segments, "::", path_detail::print_segment);
}

void print_qpath(const OptionalBox<QSelf>& qself, const Path& path, Printer& out) {
    if (qself) {
        out.punct('<', qself->lt_token);
        print(*qself->ty, out);
        // Presence is judged by trait_path, since as_token is a plain Span that holds a value even
        // for `<T>::B`.
        if (qself->trait_path) {
            out.keyword("as", qself->as_token);
            print(*qself->trait_path, out);
        }
        out.punct('>', qself->gt_token);
    }
    // Also writes the `::` after `>`, which is stored as the path's leading_colon.
    print(path, out);
}

void print(const GenericArgument& arg, Printer& out) {
    visit_node(
        [&out](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            // visit_node looks through the box, so T is the node itself. The choice must be made
            // at compile time because these three types lack the fields used in the other branch.
            if constexpr (std::is_same_v<T, Lifetime> || std::is_same_v<T, Type> ||
                          std::is_same_v<T, Expr>) {
                print(value, out);
            } else {
                out.ident(value.ident);
                if (value.generics) print(*value.generics, out);
                if constexpr (std::is_same_v<T, AssocType>) {
                    out.punct('=', value.eq_token);
                    print(*value.ty, out);
                } else if constexpr (std::is_same_v<T, AssocConst>) {
                    out.punct('=', value.eq_token);
                    print(*value.value, out);
                } else {
                    // Constraint is reached by elimination. A new form added to the variant would
                    // land here too and need its own branch.
                    out.punct(':', value.colon_token);
                    out.punctuated(value.bounds, '+',
                                   [](const TypeParamBound& b, Printer& p) { print(b, p); });
                }
            }
        },
        arg.value);
}

void print(const AngleBracketedGenericArguments& args, Printer& out) {
    if (args.colon2_token) out.op("::", *args.colon2_token);
    out.punct('<', args.lt_token);
    out.punctuated(args.args, ',', [](const GenericArgument& a, Printer& p) { print(a, p); });
    out.punct('>', args.gt_token);
}

void print(const ParenthesizedGenericArguments& args, Printer& out) {
    if (args.colon2_token) out.op("::", *args.colon2_token);
    out.group(Delimiter::Parenthesis, args.paren_token, [&args](Printer& p) {
        p.punctuated(args.inputs, ',', [](const Type& t, Printer& q) { print(t, q); });
    });
    // Printed to `out` rather than the group's inner printer, so that the arrow follows the
    // closing parenthesis.
    print(args.output, out);
}

void print(const ReturnType& ret, Printer& out) {
    if (!ret.arrow || !ret.ty) return;
    out.op("->", *ret.arrow);
    print(*ret.ty, out);
}

}  // namespace velk
