// Paths and generic arguments: `a::b::<T>`, `Vec<T>`, `Fn(A) -> B`,
// `Iterator<Item = T>`, `<T as Trait>::Assoc`.
#pragma once

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "syntax/box.hpp"
#include "syntax/lifetime.hpp"
#include "syntax/punctuated.hpp"

namespace velk {

struct Type;
struct Expr;
struct TypeParamBound;
struct AngleBracketedGenericArguments;

// `Item = T`, or `Item<'x> = T` with the binding's own generic arguments.
struct AssocType {
    Ident ident;
    OptionalBox<AngleBracketedGenericArguments> generics;
    Span eq_token{};
    Box<Type> ty;
};

// `N = 3`
struct AssocConst {
    Ident ident;
    OptionalBox<AngleBracketedGenericArguments> generics;
    Span eq_token{};
    Box<Expr> value;
};

// `Item: Clone + 'x`
struct Constraint {
    Ident ident;
    OptionalBox<AngleBracketedGenericArguments> generics;
    Span colon_token{};
    Punctuated<TypeParamBound> bounds;  // separated by `+`
};

// One argument between angle brackets: a lifetime, a type, a const argument
// (a literal, a block, or a negated literal), or an associated item binding.
// Every form is boxed: an argument list is a pointer per argument, the type
// arguments that most lists hold no wider than the rest.
struct GenericArgument {
    std::variant<Box<Lifetime>, Box<Type>, Box<Expr>, Box<AssocType>, Box<AssocConst>,
                 Box<Constraint>>
        value;
};

// `<'a, T, N = 3>`, with `::` before it when written as a turbofish.
struct AngleBracketedGenericArguments {
    OptionalBox<Span2> colon2_token;
    Span lt_token{};
    Punctuated<GenericArgument> args;
    Span gt_token{};
};

// `-> T`; absent when `arrow` is empty.
struct ReturnType {
    std::optional<Span2> arrow;
    OptionalBox<Type> ty;
};

// `(A, B) -> C` of `Fn(A, B) -> C`.
struct ParenthesizedGenericArguments {
    OptionalBox<Span2> colon2_token;  // `Fn::(A)`, which Rust takes too
    Span paren_token{};
    Punctuated<Type> inputs;
    ReturnType output;
};

// Most segments have no arguments: both forms are boxed.
using PathArguments = std::variant<std::monostate, Box<AngleBracketedGenericArguments>,
                                   Box<ParenthesizedGenericArguments>>;

struct PathSegment {
    Ident ident;
    PathArguments arguments;
};

struct Path {
    OptionalBox<Span2> leading_colon;
    Punctuated<PathSegment, Span2> segments;

    // `x`: no leading `::`, one segment, no arguments.
    [[nodiscard]] const Ident* get_ident() const;
};

// The `<T as Trait>` of `<T as Trait>::Assoc`. The path that follows it (in
// TypePath, ExprPath, ...) holds the segments after the `>`, its
// `leading_colon` being the `::` after the `>`.
struct QSelf {
    Span lt_token{};
    Box<Type> ty;
    Span as_token{};
    std::optional<Path> trait_path;  // present when `as` was written
    Span gt_token{};
};

// A name: any identifier but `_` and a keyword of every edition. `async`, `await`,
// `dyn`, `try` and `gen` name things in code of the editions before they became
// keywords, and a token stream does not say which edition wrote it.
[[nodiscard]] bool is_name(std::string_view text);
[[nodiscard]] bool peek_name(const ParseStream& input, std::size_t n = 0);
[[nodiscard]] Ident parse_name(ParseStream& input);

// How a path is being read: in type position a segment may take `<...>`
// directly and `Fn(A) -> B` arguments; in expression position only `::<...>`.
enum class PathStyle : std::uint8_t { Type, Expr, Mod };

[[nodiscard]] Path parse_path(ParseStream& input, PathStyle style);
// A path with an optional qualified self type in front.
void parse_qpath(ParseStream& input, PathStyle style, OptionalBox<QSelf>& qself, Path& path);
[[nodiscard]] AngleBracketedGenericArguments parse_angle_bracketed(ParseStream& input);
[[nodiscard]] ReturnType parse_return_type(ParseStream& input);
void print(const Path& path, Printer& out);
void print_qpath(const OptionalBox<QSelf>& qself, const Path& path, Printer& out);
void print(const GenericArgument& arg, Printer& out);
void print(const AngleBracketedGenericArguments& args, Printer& out);
void print(const ParenthesizedGenericArguments& args, Printer& out);
void print(const ReturnType& ret, Printer& out);

}  // namespace velk
