// Expands every struct, enum and union declared at the top of the given Rust
// files (derive attributes taken off) through the C ABI, the way the bridge
// does, and prints each output field by field.
//
//   velk_expand [--scramble] FILE...
//
// --scramble expands the declarations in reverse order, from a heap laid out
// differently, and prints them in the usual order: any dependence of the
// output on addresses, on earlier calls or on the order of calls shows as a
// difference from a plain run. Files that do not lex are skipped. Exits 1 if
// an expansion reports an internal error, 2 on a usage or file error.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "../../fuzz/support/abi_array.hpp"
#include "../../fuzz/support/derive_items.hpp"
#include "lexer/lexer.hpp"
#include "token_tree/entries.hpp"

namespace velk::velk_expand_detail {

struct Declaration {
    std::string label;
    TokenStream tokens;
};

[[nodiscard]] bool read_file(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

[[nodiscard]] bool collect(const char* path, std::vector<Declaration>& out) {
    std::string text;
    if (!read_file(path, text)) {
        std::fprintf(stderr, "velk_expand: cannot read %s\n", path);
        return false;
    }
    Result<TokenStream> lexed = lex(text);
    if (const auto* error = lexed.error_if()) {
        // The compiler would refuse such a file before any derive ran.
        std::fprintf(stderr, "velk_expand: skipping %s: %s\n", path,
                     error->messages.front().text.c_str());
        return true;
    }
    int k = 0;
    const TokenStream& file = lexed.value();
    for (TokenStream& tokens : fuzzing::derive_inputs(file, fuzzing::Pick::EveryDeclaration)) {
        out.push_back({std::string(path) + " #" + std::to_string(k++), std::move(tokens)});
    }
    return true;
}

struct Expansion {
    std::string text;
    bool internal_error = false;
};

[[nodiscard]] Expansion expand_one(const TokenStream& tokens) {
    const fuzzing::AbiArray input(tokens);
    const fuzzing::OwnedOutput out = fuzzing::expand(input);
    return {fuzzing::serialize(*out), out->status == VELK_INTERNAL_ERROR};
}

// Blocks of assorted sizes kept alive while the scrambled run expands, so that
// its allocations land at other addresses than in a plain run.
[[nodiscard]] std::vector<std::unique_ptr<char[]>> shift_heap() {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (std::size_t size = 24; size < 70000; size = size * 3 / 2 + 8) {
        blocks.push_back(std::make_unique<char[]>(size));
    }
    return blocks;
}

[[nodiscard]] std::vector<Expansion> expand_all(const std::vector<Declaration>& decls, bool scramble) {
    std::vector<Expansion> results(decls.size());
    if (!scramble) {
        for (std::size_t k = 0; k < decls.size(); ++k) results[k] = expand_one(decls[k].tokens);
        return results;
    }
    const auto blocks = shift_heap();
    for (std::size_t k = decls.size(); k-- > 0;) results[k] = expand_one(decls[k].tokens);
    return results;
}

}  // namespace velk::velk_expand_detail

int main(int argc, char** argv) {
    using namespace velk::velk_expand_detail;
    int first = 1;
    const bool scramble = argc > 1 && std::string_view(argv[1]) == "--scramble";
    if (scramble) ++first;
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--scramble] FILE...\n", argv[0]);
        return 2;
    }
    std::vector<Declaration> decls;
    for (int k = first; k < argc; ++k) {
        if (!collect(argv[k], decls)) return 2;
    }
    const std::vector<Expansion> results = expand_all(decls, scramble);
    int status = 0;
    for (std::size_t k = 0; k < decls.size(); ++k) {
        std::printf("== %s\n%s", decls[k].label.c_str(), results[k].text.c_str());
        if (results[k].internal_error) {
            std::fprintf(stderr, "velk_expand: internal error in %s\n", decls[k].label.c_str());
            status = 1;
        }
    }
    return status;
}
