// The syntax layer's readings of real inputs, one file a syntax kind
// (tests/fixtures/syntax/readings/): for each case the tree the entry builds,
// or the error and where it points, and for a type the two walks the derive
// makes over it. Every tree read is also checked against the rules a tree
// keeps (syntax::verify). VELK_UPDATE_GOLDEN=1 rewrites the readings from the
// current ones; read the difference before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "derive/lib.hpp"
#include "derive/visitor.hpp"
#include "syntax/syntax.hpp"
#include "syntax/views.hpp"
#include "syntax_support.hpp"
#include "token_tree/entries.hpp"
#include "tree_dump.hpp"

namespace {

using namespace velk;

const std::string kReadings = std::string(VELK_SOURCE_DIR) + "/tests/fixtures/syntax/readings/";

[[nodiscard]] bool updating_goldens() {
    const char* flag = std::getenv("VELK_UPDATE_GOLDEN");
    return flag != nullptr && std::string_view(flag) == "1";
}

// Where a printed token's span departs from the span of the token it prints
// (the two lists line up unless printing split or dropped a token).
[[nodiscard]] std::string span_problem(const TokenStream& read, const TokenStream& printed) {
    if (read.size() != printed.size()) return "";
    for (std::size_t k = 0; k < read.size(); ++k) {
        const TokenTree& a = read.trees[k];
        const TokenTree& b = printed.trees[k];
        if (!(a.span() == b.span())) return "printed `" + to_string(b) + "` on another span";
        if (a.group() != nullptr && b.group() != nullptr) {
            if (std::string inner = span_problem(a.group()->stream, b.group()->stream);
                !inner.empty()) {
                return inner;
            }
        }
    }
    return "";
}

// The tree, or the error; a tree that breaks a rule says which. Printing the
// tree's root gives back the tokens read, on their spans; where it writes
// them otherwise (canonical spacing, a split tuple index, a dropped colon),
// the printed text follows.
[[nodiscard]] std::vector<std::string> tree_or_error(const TokenStream& read,
                                                     const Result<syntax::Syntax>& parsed) {
    if (const auto* error = parsed.error_if()) return {"error " + velk_test::describe(*error)};
    const syntax::Syntax& syntax = parsed.value();
    if (std::string fault = velk_test::tree_fault(syntax); !fault.empty()) return {fault};
    std::vector<std::string> lines{velk_test::dump_tree(syntax)};
    const TokenStream printed = syntax::print(syntax, syntax.root);
    if (std::string problem = span_problem(read, printed); !problem.empty()) {
        lines.push_back(problem);
    }
    if (to_string(printed) != to_string(read)) lines.push_back("printed: " + to_string(printed));
    return lines;
}

// What the derive's walks make of a type: detection with `T` and `U` as the
// type parameters, and the type with its own lifetimes at `'static` and `'a`.
[[nodiscard]] std::string walks(const syntax::Syntax& ty) {
    const syntax::TypeView view(ty, ty.root);
    const visitor::TypeParamSet params{"T", "U"};
    const visitor::ParameterFlags found = visitor::check_type_for_parameters(view, params);
    return std::string("walk: ") + (found.names_type_param ? "names a parameter" : "no parameter") +
           ", " + (found.holds_nonstatic_lifetime ? "a lifetime" : "no lifetime") +
           " | at 'static: " + to_string(syntax::to_stream(replace_lifetime(view, static_lt()))) +
           " | at 'a: " + to_string(syntax::to_stream(replace_lifetime(view, custom_lt("'a"))));
}

// The reading of `text` by the entry the file `kind` is for, one line each.
[[nodiscard]] std::vector<std::string> reading(std::string_view kind, const std::string& text) {
    Result<TokenStream> lexed = lex(text);
    if (const auto* error = lexed.error_if()) return {"lex error " + velk_test::describe(*error)};
    const TokenStream& tokens = lexed.value();
    if (kind == "declarations") return tree_or_error(tokens, syntax::parse_declaration(tokens));
    if (kind == "expressions") return tree_or_error(tokens, syntax::parse_expr(tokens));
    if (kind == "patterns") return tree_or_error(tokens, syntax::parse_pat(tokens));
    if (kind == "types") {
        const Result<syntax::Syntax> parsed = syntax::parse_type(tokens);
        std::vector<std::string> lines = tree_or_error(tokens, parsed);
        if (parsed.ok()) lines.push_back(walks(parsed.value()));
        return lines;
    }
    TokenStream braced;
    braced.push(Group{Delimiter::Brace, tokens, Span::call_site()});
    return tree_or_error(braced, syntax::parse_block(braced));
}

// Reads the file of `kind`: its comment lines, then each case's `> text` and
// the reading recorded after it (every line up to the next case).
struct Case {
    std::string text;
    std::vector<std::string> recorded;
};
struct Readings {
    std::vector<std::string> comments;
    std::vector<Case> cases;
};

[[nodiscard]] Readings read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    Readings readings;
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("> ", 0) == 0) {
            readings.cases.push_back(Case{line.substr(2), {}});
        } else if (readings.cases.empty()) {
            readings.comments.push_back(line);
        } else {
            readings.cases.back().recorded.push_back(line);
        }
    }
    return readings;
}

void write_file(const std::string& path, const Readings& readings) {
    std::ostringstream out;
    for (const std::string& line : readings.comments) out << line << "\n";
    for (const Case& c : readings.cases) {
        out << "> " << c.text << "\n";
        for (const std::string& line : c.recorded) out << line << "\n";
    }
    std::ofstream(path, std::ios::binary) << out.str();
}

class SyntaxReadings : public testing::TestWithParam<const char*> {};

TEST_P(SyntaxReadings, EveryCaseReadsAsRecorded) {
    const std::string kind = GetParam();
    const std::string path = kReadings + kind + ".txt";
    Readings readings = read_file(path);
    // A file that lost its cases would pass for nothing.
    ASSERT_FALSE(readings.cases.empty()) << path;
    for (Case& c : readings.cases) {
        const std::vector<std::string> now = reading(kind, c.text);
        if (updating_goldens()) {
            c.recorded = now;
        } else {
            EXPECT_EQ(now, c.recorded) << kind << ": " << c.text;
        }
    }
    if (updating_goldens()) write_file(path, readings);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SyntaxReadings,
                         testing::Values("declarations", "types", "expressions", "patterns",
                                         "blocks"));

}  // namespace
