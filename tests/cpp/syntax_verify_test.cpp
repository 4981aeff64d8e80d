// The check of a parse's tree finds each rule broken. (Every parse the other
// syntax tests make is checked with it and keeps them all.)
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "syntax/syntax.hpp"
#include "syntax/verify.hpp"
#include "token/token_buffer.hpp"

namespace {

using namespace velk::syntax;

// `( a ) b` with one entry a token, and no nodes yet.
[[nodiscard]] Syntax tokens_only() {
    Syntax s;
    const TokenIndex open = s.tokens.open_group(velk::Delimiter::Parenthesis, 0);
    s.tokens.push_ident("a", 0, velk::kNoOrigin);
    s.tokens.close_group(open);
    s.tokens.push_ident("b", 0, velk::kNoOrigin);
    s.keywords.resize(s.tokens.size(), Kw::None);
    s.flags.resize(s.tokens.size(), 0);
    return s;
}

// A node over [first, end) with the nodes `build` makes as its children.
NodeIndex node(Syntax& s, TokenIndex first, TokenIndex end, NodeKind kind,
               const std::function<void()>& build = [] {}) {
    const Tree::Marker marker = s.tree.mark(first);
    build();
    return s.tree.complete(marker, kind, end);
}

TEST(TreeVerify, FindsEachBrokenRule) {
    struct Case {
        const char* what;
        std::function<void(Syntax&)> make;
        const char* fault;  // a piece of the message; empty: the tree keeps every rule
    };
    const Case cases[] = {
        {"a well-made tree",
         [](Syntax& s) {
             s.root = node(s, 0, 4, NodeKind::Expr, [&] {
                 node(s, 0, 3, NodeKind::Expr, [&] { node(s, 1, 2, NodeKind::ExprPath); });
                 node(s, 3, 4, NodeKind::ExprPath);
             });
         },
         ""},
        {"a node that cuts a group",
         [](Syntax& s) { s.root = node(s, 1, 3, NodeKind::Expr); },
         "tokens that cut a group"},
        {"children out of order",
         [](Syntax& s) {
             s.root = node(s, 0, 4, NodeKind::Expr, [&] {
                 node(s, 3, 4, NodeKind::ExprPath);
                 node(s, 0, 3, NodeKind::Expr);
             });
         },
         "out of order"},
        {"a child's tokens outside its parent's",
         [](Syntax& s) { s.root = node(s, 3, 4, NodeKind::Expr, [&] { node(s, 0, 3, NodeKind::Expr); }); },
         "outside its parent's"},
        {"two roots",
         [](Syntax& s) {
             node(s, 0, 3, NodeKind::Expr);
             s.root = node(s, 3, 4, NodeKind::Expr);
         },
         "the root is not the last node"},
        {"tokens past the buffer",
         [](Syntax& s) { s.root = node(s, 0, 9, NodeKind::Expr); },
         "outside the buffer"},
        {"flags missing",
         [](Syntax& s) {
             s.flags.clear();
             s.root = node(s, 0, 4, NodeKind::Expr);
         },
         "one entry a token"},
        {"a group never closed",
         [](Syntax& s) {
             s.tokens.open_group(velk::Delimiter::Brace, 0);
             s.keywords.resize(s.tokens.size(), Kw::None);
             s.flags.resize(s.tokens.size(), 0);
             s.root = node(s, 0, 4, NodeKind::Expr);
         },
         "not linked to its close token"},
    };
    for (const Case& c : cases) {
        Syntax s = tokens_only();
        c.make(s);
        const std::string fault(verify(s).view());
        if (std::string(c.fault).empty()) {
            EXPECT_EQ(fault, "") << c.what;
        } else {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
        }
    }
}

}  // namespace
