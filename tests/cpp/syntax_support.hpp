// What the syntax tests share: where a span points, an error on one line, a
// node's children in source order, and the check of a parse's tree.
#pragma once

#include <string>
#include <vector>

#include "core_values.hpp"
#include "syntax/syntax.hpp"
#include "syntax/tree.hpp"
#include "syntax/verify.hpp"
#include "token/error.hpp"
#include "token/span.hpp"

namespace velk_test {

// `line:column` of a span of lexed text; "call site" for any other span.
[[nodiscard]] inline std::string place(const velk::Span& span) {
    if (span.origin != velk::Span::Origin::Text) return "call site";
    return std::to_string(span.start.line) + ":" + std::to_string(span.start.column);
}

// The first message and where it starts.
[[nodiscard]] inline std::string describe(const velk::SpannedError& error) {
    const velk::ErrorMessage& m = first_message(error);
    return to_string(m.text) + " @" + place(m.start);
}

// The children of `node` in source order (the tree walks them the last first).
[[nodiscard]] inline std::vector<velk::syntax::NodeIndex> children(
    const velk::syntax::Tree& tree, velk::syntax::NodeIndex node) {
    std::vector<velk::syntax::NodeIndex> out;
    for (const velk::syntax::NodeIndex child : tree.reverse_children(node)) {
        out.insert(out.begin(), child);
    }
    return out;
}

// The rule the parse's tree breaks (syntax::verify), or empty.
[[nodiscard]] inline std::string tree_fault(const velk::syntax::Syntax& syntax) {
    const velk::Text fault = velk::syntax::verify(syntax);
    return fault.empty() ? std::string() : "tree: " + to_string(fault);
}

}  // namespace velk_test
