// Blocks and statements: `{ let x: T = e; item; e }`.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "syntax/attr.hpp"
#include "syntax/box.hpp"
#include "syntax/mac.hpp"
#include "syntax/ty.hpp"

namespace velk {

struct Expr;
struct Pat;
struct Stmt;

struct Block {
    Span brace_token{};
    std::vector<Attribute> inner_attrs;  // `#![...]` at the block's start
    std::vector<Stmt> stmts;
};

// `= init` or `= init else { diverge }` of a `let`.
struct LocalInit {
    Span eq_token{};
    Box<Expr> expr;
    std::optional<Span> else_token;
    OptionalBox<Expr> diverge;  // a block expression
};

// `let pat: T = init;`
struct Local {
    std::vector<Attribute> attrs;
    Span let_token{};
    Box<Pat> pat;
    std::optional<Span> colon_token;
    OptionalBox<Type> ty;
    std::optional<LocalInit> init;
    Span semi_token{};
};

// An item inside a block (`fn`, `struct`, `const`, `use`, ...), kept as the
// tokens received: items in type-position expressions are vanishingly rare,
// and nothing the derive does looks into them.
struct StmtItem {
    TokenStream tokens;
};

struct StmtExpr {
    Box<Expr> expr;
    std::optional<Span> semi_token;
};

// `name!(...);` in statement position.
struct StmtMacro {
    std::vector<Attribute> attrs;
    Macro mac;
    std::optional<Span> semi_token;
};

// Items and expressions are a pointer wide; `let` and macro statements are boxed.
struct Stmt {
    std::variant<Box<Local>, StmtItem, StmtExpr, Box<StmtMacro>> value;
};

// `{ ... }`
[[nodiscard]] Block parse_block(ParseStream& input);
void print(const Block& block, Printer& out);
void print(const Stmt& stmt, Printer& out);

}  // namespace velk
