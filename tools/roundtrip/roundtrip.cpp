// velk-roundtrip DIR...: lexes every `.rs` file under the directories, finds
// every struct, enum and union declaration, parses each as a derive input,
// prints it, and compares the printed tokens with the declaration's own.
// A refusal or a difference is a parser bug; files the lexer refuses are
// counted apart. Exit status 0 when nothing failed.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "items.hpp"
#include "lexer/lexer.hpp"
#include "syntax/syntax.hpp"
#include "token_tree/str_stream.hpp"
#include "token_diff.hpp"
#include "token_tree/entries.hpp"

namespace velk::roundtrip {

namespace tool_detail {

// Counts over the whole run. `items` includes declarations in macro bodies, but their problems go
// to `macro_body_failures`, and only `failures` decides the exit status.
struct Tally {
    std::size_t files = 0;
    std::size_t items = 0;
    std::size_t failures = 0;
    std::size_t lex_refused = 0;
    std::size_t macro_body_failures = 0;
};

struct Options {
    bool verbose = false;
    std::vector<std::filesystem::path> roots;
};

// A root that is itself a file is taken whatever its extension; the `.rs` filter applies only to
// files met while walking a directory.
[[nodiscard]] std::vector<std::filesystem::path> rust_files(
    const std::vector<std::filesystem::path>& roots) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const fs::path& root : roots) {
        if (fs::is_regular_file(root)) {
            files.push_back(root);
            continue;
        }
        // The overloads taking an error_code report through it instead of throwing, so an error
        // while advancing ends the walk of this root and keeps the files gathered so far.
        std::error_code ec;
        for (fs::recursive_directory_iterator
                 it(root, fs::directory_options::skip_permission_denied, ec),
             end;
             it != end; it.increment(ec)) {
            if (ec) break;
            if (it->is_regular_file(ec) && it->path().extension() == ".rs")
                files.push_back(it->path());
        }
    }
    // Directory iteration has no specified order; sorting fixes the order of the reports and the
    // id each file gets.
    std::sort(files.begin(), files.end());
    return files;
}

[[nodiscard]] std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Only a span that comes from text has a line and column; any other origin prints as `end`.
[[nodiscard]] std::string place(const Span& span) {
    if (span.origin != Span::Origin::Text) return "end";
    return std::to_string(span.start.line) + ":" + std::to_string(span.start.column);
}

// Empty when the declaration prints back as written.
[[nodiscard]] std::string problem(const TokenStream& tokens) {
    // Two ways to fail: the parser refuses the tokens, or it accepts them and the tree prints back
    // differently. Only the first message or difference is returned, with its place in the file.
    const Result<syntax::Syntax> parsed = syntax::parse_declaration(tokens);
    if (const auto* error = parsed.error_if()) {
        if (error->messages.empty()) return "refused without a message";
        const ErrorMessage& m = error->messages[0];
        return "refused at " + place(m.start) + ": " + std::string(m.text.view());
    }
    const syntax::Syntax& syntax = parsed.value();
    const TokenStream printed = velk::syntax::print(syntax, syntax.root);
    if (auto d = first_difference(tokens, printed))
        return "differs at " + place(d->at) + ": " + d->message;
    return "";
}

void check_file(const std::filesystem::path& path, std::uint32_t id, const Options& options,
                Tally& tally) {
    ++tally.files;
    const std::string source = read_file(path);
    const Result<TokenStream> lexed = lex(source, id);
    if (const auto* error = lexed.error_if()) {
        // Without tokens there is nothing to look through, so the file is only counted, and named
        // under -v.
        ++tally.lex_refused;
        if (options.verbose) {
            std::cout << path.string() << ": lexer refused: "
                      << (error->messages.empty() ? "" : error->messages[0].text.view()) << "\n";
        }
        return;
    }
    for (const FoundItem& item : find_declarations(lexed.value())) {
        ++tally.items;
        const std::string what = problem(item.tokens);
        if (what.empty()) continue;
        const std::string line = std::to_string(item.tokens.trees.at(0).span().start.line);
        if (item.in_macro_body) {
            // Macro bodies are any tokens the macro accepts, not necessarily Rust.
            ++tally.macro_body_failures;
            if (options.verbose)
                std::cout << path.string() << ":" << line << ": (in a macro body) " << what << "\n";
            // Skips the failure count and the unconditional report below.
            continue;
        }
        ++tally.failures;
        std::cout << path.string() << ":" << line << ": " << what << "\n";
    }
}

// The verbose flag may stand anywhere among the arguments; every other argument is a root. False
// means that no root was given, which main answers with the usage line and status 2.
[[nodiscard]] bool parse_options(int argc, char** argv, Options& options) {
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "-v" || arg == "--verbose") {
            options.verbose = true;
        } else {
            options.roots.emplace_back(arg);
        }
    }
    return !options.roots.empty();
}

}  // namespace tool_detail

}  // namespace velk::roundtrip

int main(int argc, char** argv) {
    using namespace velk::roundtrip::tool_detail;
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::cerr << "usage: velk-roundtrip [-v] DIR...\n";
        return 2;
    }
    Tally tally;
    // Each file is lexed under its own id, counted up in sorted order.
    std::uint32_t id = 0;
    for (const std::filesystem::path& file : rust_files(options.roots))
        check_file(file, id++, options, tally);
    std::cout << "files " << tally.files << ", items " << tally.items << ", failures "
              << tally.failures << ", lex-refused " << tally.lex_refused << "\n";
    if (tally.macro_body_failures > 0) {
        std::cout << "not counted: " << tally.macro_body_failures
                  << " declarations in macro bodies that did not read as Rust (-v lists them)\n";
    }
    // Refused files and macro bodies do not matter here: a run with `failures 0, lex-refused 3`
    // still exits 0.
    return tally.failures == 0 ? 0 : 1;
}
