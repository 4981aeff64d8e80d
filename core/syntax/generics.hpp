// Generics: parameter lists `<'a, T: Bound = Default, const N: usize>`, the
// bounds of type parameters and trait objects, `for<'x>` binders and where
// clauses.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "syntax/attr.hpp"
#include "syntax/box.hpp"
#include "syntax/lifetime.hpp"
#include "syntax/path.hpp"

namespace velk {

struct Type;
struct Expr;

// `'a: 'b + 'c`
struct LifetimeParam {
    std::vector<Attribute> attrs;
    Lifetime lifetime;
    std::optional<Span> colon_token;
    Punctuated<Lifetime> bounds;  // separated by `+`
};

// `for<'a, 'b: 'a>`
struct BoundLifetimes {
    Span for_token{};
    Span lt_token{};
    Punctuated<LifetimeParam> lifetimes;
    Span gt_token{};
};

// `?Sized`, `~const Trait`, `const Trait`, `async Fn()`, or no modifier.
struct TraitBoundModifier {
    enum class Kind : std::uint8_t { None, Maybe, MaybeConst, Const, Async };
    Kind kind = Kind::None;
    Span spans[2]{};  // `?` / `~` `const` / `const` / `async`
};

// `Trait`, `?Sized`, `for<'a> Fn(&'a u8)`, `(Trait)`.
struct TraitBound {
    OptionalBox<Span> paren_token;
    OptionalBox<BoundLifetimes> lifetimes;  // written before the modifier
    TraitBoundModifier modifier;
    OptionalBox<BoundLifetimes> inner_lifetimes;  // `?for<'a> Trait`, after the modifier
    Path path;
};

// `use<'a, T>`: a lifetime or a type parameter's name.
using CapturedParam = std::variant<Lifetime, Ident>;

struct PreciseCapture {
    Span use_token{};
    Span lt_token{};
    Punctuated<CapturedParam> params;
    Span gt_token{};
};

struct TypeParamBound {
    std::variant<TraitBound, Lifetime, Box<PreciseCapture>> value;
};

// `#[attr] T: Bound + 'a = Default`
struct TypeParam {
    std::vector<Attribute> attrs;
    Ident ident;
    std::optional<Span> colon_token;
    Punctuated<TypeParamBound> bounds;  // separated by `+`
    std::optional<Span> eq_token;
    OptionalBox<Type> default_type;
};

// `#[attr] const N: usize = 3`
struct ConstParam {
    std::vector<Attribute> attrs;
    Span const_token{};
    Ident ident;
    Span colon_token{};
    Box<Type> ty;
    std::optional<Span> eq_token;
    OptionalBox<Expr> default_value;
};

struct GenericParam {
    std::variant<LifetimeParam, TypeParam, ConstParam> value;
};

// `'a: 'b + 'c`
struct PredicateLifetime {
    Lifetime lifetime;
    Span colon_token{};
    Punctuated<Lifetime> bounds;
};

// `for<'x> T: Bound + 'y`
struct PredicateType {
    OptionalBox<BoundLifetimes> lifetimes;
    Box<Type> bounded_ty;
    Span colon_token{};
    Punctuated<TypeParamBound> bounds;
};

struct WherePredicate {
    std::variant<Box<PredicateLifetime>, PredicateType> value;
    // `#[cfg(...)] T: Bound`: Rust takes outer attributes on a predicate.
    std::vector<Attribute> attrs;
};

struct WhereClause {
    Span where_token{};
    Punctuated<WherePredicate> predicates;
};

struct Generics {
    std::optional<Span> lt_token;
    Punctuated<GenericParam> params;
    std::optional<Span> gt_token;
    std::optional<WhereClause> where_clause;
};

// `<...>` if present (no where clause).
[[nodiscard]] Generics parse_generics(ParseStream& input);
// `where ...` if present: sets `generics.where_clause`.
void parse_where_clause(ParseStream& input, Generics& generics);
[[nodiscard]] WhereClause parse_where_clause(ParseStream& input);
[[nodiscard]] WherePredicate parse_where_predicate(ParseStream& input);
// One where-predicate from composed tokens; fails unless every token is taken.
[[nodiscard]] Result<WherePredicate> parse_where_predicate(const TokenStream& tokens);
[[nodiscard]] BoundLifetimes parse_bound_lifetimes(ParseStream& input);
[[nodiscard]] std::optional<BoundLifetimes> parse_optional_bound_lifetimes(ParseStream& input);
[[nodiscard]] TypeParamBound parse_type_param_bound(ParseStream& input);
// Bounds separated by `+` (possibly none), stopping where no bound can start.
[[nodiscard]] Punctuated<TypeParamBound> parse_bounds(ParseStream& input);
// A type parameter prints its `:` only when it has bounds (`T:` prints as `T`).
void print(const TypeParam& param, Printer& out);
void print(const LifetimeParam& param, Printer& out);
void print(const ConstParam& param, Printer& out);
void print(const GenericParam& param, Printer& out);
void print(const BoundLifetimes& binder, Printer& out);
void print(const TraitBound& bound, Printer& out);
void print(const TypeParamBound& bound, Printer& out);
void print(const WherePredicate& predicate, Printer& out);
void print(const WhereClause& clause, Printer& out);
// The parameter list `<...>` alone; the where clause is printed by its owner.
void print(const Generics& generics, Printer& out);

}  // namespace velk
