// The syntax layer's readings: for every recorded case, the same acceptance,
// the same message at the same place, the same printed tokens (text,
// spacing, spans, origins) and the same walks. See readings.txt.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
#include <variant>

#include "derive/lib.hpp"
#include "derive/visitor.hpp"
#include "lexer/lexer.hpp"
#include "reading.hpp"
#include "syntax/verify.hpp"
#include "syntax/syntax.hpp"
#include "tree/tree.hpp"

namespace {

using namespace velk;
using velk_test::describe;

// Origins as the bridge numbers them: every leaf of the input in order.
void number_leaves(TokenStream& stream, std::uint32_t& next) {
    for (TokenTree& tree : stream.trees) {
        if (auto* i = std::get_if<Ident>(&tree.node)) i->origin = next++;
        if (auto* p = std::get_if<Punct>(&tree.node)) p->origin = next++;
        if (auto* l = std::get_if<Literal>(&tree.node)) l->origin = next++;
        if (auto* g = std::get_if<Group>(&tree.node)) number_leaves(g->stream, next);
    }
}

[[nodiscard]] std::string printed(const Result<syntax::Syntax>& parsed) {
    if (const auto* error = parsed.error_if()) return describe(*error);
    const syntax::Syntax& syntax = parsed.value();
    if (const Text fault = syntax::verify(syntax); !fault.empty()) {
        return "tree: " + std::string(fault.view());
    }
    return describe(velk::syntax::print(syntax, syntax.root));
}

// A type's two walks: what detection reports with `T` and `U` as the type
// parameters, and the type with its lifetimes at `'static`, then at `'a`.
[[nodiscard]] std::string walked(const TokenStream& tokens) {
    const Result<syntax::Syntax> parsed = syntax::parse_type(tokens);
    if (const auto* error = parsed.error_if()) return describe(*error);
    const syntax::Syntax& ty = parsed.value();
    const syntax::TypeView view(ty, ty.root);
    const visitor::TypeParamSet params{"T", "U"};
    const auto [names, holds] = visitor::check_type_for_parameters(view, params);
    return std::string(names ? "param" : "-") + " " + (holds ? "lifetime" : "-") + " | " +
           describe(syntax::to_stream(replace_lifetime(view, static_lt()))) + " | " +
           describe(syntax::to_stream(replace_lifetime(view, custom_lt("'a"))));
}

[[nodiscard]] std::string reading(std::string_view kind, const TokenStream& tokens) {
    if (kind == "decl") return printed(syntax::parse_declaration(tokens));
    if (kind == "type") return walked(tokens);
    if (kind == "expr") return printed(syntax::parse_expr(tokens));
    if (kind == "pat") return printed(syntax::parse_pat(tokens));
    TokenStream braced;
    braced.push(Group{Delimiter::Brace, tokens, Span::call_site()});
    return printed(syntax::parse_block(braced));
}

TEST(SyntaxReadings, EveryRecordedCaseReadsAsRecorded) {
    const std::string path = std::string(VELK_SOURCE_DIR) + "/tests/fixtures/syntax/readings.txt";
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    std::string line;
    std::size_t cases = 0;
    std::size_t accepted = 0;
    while (std::getline(file, line)) {
        if (line.rfind("> ", 0) != 0) continue;
        const std::size_t space = line.find(' ', 2);
        const std::string kind = line.substr(2, space - 2);
        const std::string text = line.substr(space + 1);
        std::string expected;
        ASSERT_TRUE(std::getline(file, expected)) << "no reading after " << line;
        Result<TokenStream> lexed = lex(text);
        ASSERT_TRUE(lexed.ok()) << text;
        TokenStream tokens = std::move(lexed).value();
        std::uint32_t next = 0;
        number_leaves(tokens, next);
        EXPECT_EQ(reading(kind, tokens), expected) << kind << ": " << text;
        ++cases;
        if (expected.rfind("error: ", 0) != 0) ++accepted;
    }
    // A fixture that lost its cases would pass for nothing.
    EXPECT_GT(cases, 1500u);
    EXPECT_GT(accepted, 1000u);
}

}  // namespace
