// Types: every form a field type can take.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "syntax/attr.hpp"
#include "syntax/box.hpp"
#include "syntax/generics.hpp"
#include "syntax/mac.hpp"
#include "syntax/path.hpp"

namespace velk {

struct Expr;
struct Type;

// `[T; N]`
struct TypeArray {
    Span bracket_token{};
    Box<Type> elem;
    Span semi_token{};
    Box<Expr> len;
};

// `extern "C"`, `extern`
struct Abi {
    Span extern_token{};
    std::optional<Literal> name;
};

// `name: T`, `_: T` or `T` in a function pointer's parameters.
struct BareFnArg {
    std::vector<Attribute> attrs;
    std::optional<Ident> name;  // `_` included
    Span colon_token{};         // when `name` is present
    Box<Type> ty;
};

// `...` or `args: ...` at the end of a function pointer's parameters.
struct BareVariadic {
    std::vector<Attribute> attrs;
    std::optional<Ident> name;
    Span colon_token{};
    Span3 dots{};
    std::optional<Span> comma;
};

// `for<'a> unsafe extern "C" fn(x: &'a u8, ...) -> R`
struct TypeBareFn {
    OptionalBox<BoundLifetimes> lifetimes;
    std::optional<Span> unsafe_token;
    OptionalBox<Abi> abi;
    Span fn_token{};
    Span paren_token{};
    Punctuated<BareFnArg> inputs;
    OptionalBox<BareVariadic> variadic;
    ReturnType output;
};

// A type in invisible delimiters, as macro expansion hands them over.
struct TypeGroup {
    Span group_token{};
    Box<Type> elem;
};

// `impl Trait + 'a`
struct TypeImplTrait {
    Span impl_token{};
    Punctuated<TypeParamBound> bounds;
};

// `_`
struct TypeInfer {
    Span underscore_token{};
};

struct TypeMacro {
    Macro mac;
};

// `!`
struct TypeNever {
    Span bang_token{};
};

// `(T)`
struct TypeParen {
    Span paren_token{};
    Box<Type> elem;
};

// `T`, `Vec<T>`, `<T as Trait>::Assoc`
struct TypePath {
    OptionalBox<QSelf> qself;
    Path path;
};

// `*const T`, `*mut T`
struct TypePtr {
    Span star_token{};
    std::optional<Span> const_token;
    std::optional<Span> mut_token;
    Box<Type> elem;
};

// `&'a mut T`
struct TypeReference {
    Span and_token{};
    std::optional<Lifetime> lifetime;
    std::optional<Span> mut_token;
    Box<Type> elem;
};

// `[T]`
struct TypeSlice {
    Span bracket_token{};
    Box<Type> elem;
};

// `dyn Trait + 'a`, or a bare `Trait + Send` of older code.
struct TypeTraitObject {
    std::optional<Span> dyn_token;
    Punctuated<TypeParamBound> bounds;
};

// `(A, B)`, `()`
struct TypeTuple {
    Span paren_token{};
    Punctuated<Type> elems;
};

// Type syntax kept as tokens.
struct TypeVerbatim {
    TokenStream tokens;
};

// A type is as wide as a path, its most common form; the forms that are
// wider are boxed. Read a form with get_node_if / visit_node, which look
// through the box.
struct Type {
    std::variant<TypeVerbatim, TypeArray, Box<TypeBareFn>, TypeGroup, Box<TypeImplTrait>, TypeInfer,
                 Box<TypeMacro>, TypeNever, TypeParen, TypePath, Box<TypePtr>, Box<TypeReference>,
                 TypeSlice, Box<TypeTraitObject>, Box<TypeTuple>>
        value;
};

// A type, `dyn A + B` and `impl A + B` with all their bounds.
[[nodiscard]] Type parse_type(ParseStream& input);
// A type where a following `+` belongs to the context (`&dyn A + B` is an error
// in Rust; the bounds of `impl` in `-> impl A` and similar).
[[nodiscard]] Type parse_type_no_plus(ParseStream& input);
// The same, straight into a box. Nested types recurse through these, so each
// level keeps one node on the stack, not a node and its copy on the way in.
[[nodiscard]] Box<Type> parse_boxed_type(ParseStream& input);
[[nodiscard]] Box<Type> parse_boxed_type_no_plus(ParseStream& input);
// One type from tokens; fails unless every token is taken.
[[nodiscard]] Result<Type> parse_type(const TokenStream& tokens);
void print(const Type& ty, Printer& out);
void print(const TypePath& ty, Printer& out);
void print(const TypeBareFn& ty, Printer& out);

}  // namespace velk
