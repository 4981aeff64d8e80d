// Patterns, as they appear in `let`, closure parameters, `match` arms, `for`
// loops and `if let`.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "syntax/attr.hpp"
#include "syntax/box.hpp"
#include "syntax/mac.hpp"
#include "syntax/path.hpp"
#include "syntax/stmt.hpp"

namespace velk {

struct Expr;
struct Pat;

// `const { ... }`
struct PatConst {
    std::vector<Attribute> attrs;
    Span const_token{};
    Block block;
};

// `ref mut name @ subpattern`
struct PatIdent {
    std::vector<Attribute> attrs;
    std::optional<Span> by_ref;
    std::optional<Span> mutability;
    Ident ident;
    std::optional<Span> at_token;
    OptionalBox<Pat> subpat;
};

// A literal, possibly negated (`-1`), held as an expression.
struct PatLit {
    std::vector<Attribute> attrs;
    Box<Expr> expr;
};

struct PatMacro {
    std::vector<Attribute> attrs;
    Macro mac;
};

// `A | B`, `| A | B`
struct PatOr {
    std::vector<Attribute> attrs;
    std::optional<Span> leading_vert;
    Punctuated<Pat> cases;  // separated by `|`
};

struct PatParen {
    std::vector<Attribute> attrs;
    Span paren_token{};
    Box<Pat> pat;
};

// `Enum::Variant`, `<T as Trait>::CONST`
struct PatPath {
    std::vector<Attribute> attrs;
    OptionalBox<QSelf> qself;
    Path path;
};

// `..` / `..=` limits of a range
struct RangeLimits {
    enum class Kind : std::uint8_t { HalfOpen, Closed, Dots3 };  // `..`, `..=`, `...`
    Kind kind = Kind::HalfOpen;
    Span3 spans{};
};

// `a..=b`, `a..`, `..=b`; the ends are literals, paths or const blocks.
struct PatRange {
    std::vector<Attribute> attrs;
    OptionalBox<Expr> start;
    RangeLimits limits;
    OptionalBox<Expr> end;
};

// `&mut pat`, and `&&pat` as two of them.
struct PatReference {
    std::vector<Attribute> attrs;
    Span and_token{};
    std::optional<Span> mutability;
    Box<Pat> pat;
};

// `..`
struct PatRest {
    std::vector<Attribute> attrs;
    Span2 dot2_token{};
};

// `[a, b, ..]`
struct PatSlice {
    std::vector<Attribute> attrs;
    Span bracket_token{};
    Punctuated<Pat> elems;
};

// `field: pat`, or `ref mut field` in shorthand (no colon).
struct FieldPat {
    std::vector<Attribute> attrs;
    std::variant<Ident, Literal> member;  // a name, or a tuple index
    std::optional<Span> colon_token;
    Box<Pat> pat;
};

// `Path { a, b: pat, .. }`
struct PatStruct {
    std::vector<Attribute> attrs;
    OptionalBox<QSelf> qself;
    Path path;
    Span brace_token{};
    Punctuated<FieldPat> fields;
    std::optional<PatRest> rest;
};

// `(a, b)`
struct PatTuple {
    std::vector<Attribute> attrs;
    Span paren_token{};
    Punctuated<Pat> elems;
};

// `Path(a, b)`
struct PatTupleStruct {
    std::vector<Attribute> attrs;
    OptionalBox<QSelf> qself;
    Path path;
    Span paren_token{};
    Punctuated<Pat> elems;
};

// `_`
struct PatWild {
    std::vector<Attribute> attrs;
    Span underscore_token{};
};

// Pattern syntax kept as tokens (`box p`, `deref!(p)`-like forms, ...).
struct PatVerbatim {
    TokenStream tokens;
};

// A pattern is as wide as a tuple pattern; the forms that are wider are
// boxed. Read a form with get_node_if / visit_node, which look through the box.
struct Pat {
    std::variant<PatVerbatim, Box<PatConst>, Box<PatIdent>, PatLit, Box<PatMacro>, Box<PatOr>,
                 PatParen, PatPath, Box<PatRange>, PatReference, PatRest, PatSlice, Box<PatStruct>,
                 PatTuple, Box<PatTupleStruct>, PatWild>
        value;
};

// A pattern with top-level `|` alternatives (as in `let`, `match`, `for`).
[[nodiscard]] Pat parse_pat_multi(ParseStream& input);
// A pattern without top-level alternatives (closure parameters).
[[nodiscard]] Pat parse_pat_single(ParseStream& input);
void print(const Pat& pat, Printer& out);

}  // namespace velk
