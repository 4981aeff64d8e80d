// Builds the fuzz targets' seed corpora from Rust files: every declaration that
// derives Velkable, in each target's input form, plus the whole files for the
// lexer and a few inputs at the nesting limit.
//
//   velk_seed_corpus OUT_DIR FILE_OR_DIR...
//
// writes OUT_DIR/lex_derive, OUT_DIR/token_tree and OUT_DIR/abi, one file per
// seed, named by a hash of its bytes so that reruns add nothing twice.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "lexer/lexer.hpp"
#include "support/derive_items.hpp"
#include "support/token_gen.hpp"
#include "token_tree/entries.hpp"

namespace fs = std::filesystem;

namespace velk::seed_corpus_detail {

[[nodiscard]] std::string content_name(const std::string& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(h));
    return name;
}

void write_seed(const fs::path& dir, const std::string& bytes) {
    std::ofstream(dir / content_name(bytes), std::ios::binary) << bytes;
}

[[nodiscard]] std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Corpora {
    fs::path lex;
    fs::path tree;
    fs::path abi;
};

// The ABI target reads a mode byte and a damage byte first; 0 and 0 mean
// "as the bridge builds it"; mode 1 is the same array with fields broken.
void write_declaration(const Corpora& out, const TokenStream& input) {
    const std::string program = fuzzing::encode_tokens(input);
    write_seed(out.lex, to_string(input));
    write_seed(out.tree, program);
    write_seed(out.abi, std::string("\0\0", 2) + program);
    write_seed(out.abi, std::string("\1\2", 2) + std::string(16, '\x07') + program);
}

[[nodiscard]] int add_file(const Corpora& out, const fs::path& path) {
    const std::string text = read_file(path);
    write_seed(out.lex, text);
    Result<TokenStream> lexed = lex(text);
    if (const auto* error = lexed.error_if()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error->messages.front().text.c_str());
        return 0;
    }
    int count = 0;
    const TokenStream& file = lexed.value();
    for (const TokenStream& input : fuzzing::derive_inputs(file, fuzzing::Pick::EveryDeclaration)) {
        write_declaration(out, input);
        ++count;
    }
    return count;
}

// Nesting just inside and just past the limit, in every target's form.
void add_nesting_seeds(const Corpora& out) {
    for (const std::size_t depth : {kMaxGroupDepth, kMaxGroupDepth + 1}) {
        const std::string text = "struct Deep { f: [u8; " + std::string(depth, '(') + "1" +
                                 std::string(depth, ')') + "] }";
        write_seed(out.lex, text);
        std::string program;
        for (std::size_t k = 0; k < depth; ++k) program += std::string{'\x04', '\0'};
        write_seed(out.tree, program);
        write_seed(out.abi, std::string("\0\0", 2) + program);
    }
    write_seed(out.lex, "struct Refs { f: " + std::string(1000, '&') + "u8 }");
}

[[nodiscard]] std::vector<fs::path> rust_files(const fs::path& root) {
    std::vector<fs::path> files;
    if (fs::is_regular_file(root)) return {root};
    if (!fs::is_directory(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".rs") files.push_back(entry.path());
    }
    return files;
}

}  // namespace velk::seed_corpus_detail

int main(int argc, char** argv) {
    using namespace velk::seed_corpus_detail;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT_DIR FILE_OR_DIR...\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const Corpora out{root / "lex_derive", root / "token_tree", root / "abi"};
    for (const fs::path& dir : {out.lex, out.tree, out.abi}) fs::create_directories(dir);
    int declarations = 0;
    for (int k = 2; k < argc; ++k) {
        for (const fs::path& file : rust_files(argv[k])) declarations += add_file(out, file);
    }
    add_nesting_seeds(out);
    std::printf("seed corpus: %d declarations from fixtures\n", declarations);
    return 0;
}
