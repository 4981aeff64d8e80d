// Outputs far larger than any fixed first reservation: each emitter reserves
// its output from the declaration's size and writes it through checked
// appends, and the text runs grow their text the same way. However large,
// every output must be well formed, and every run must read back as exactly
// the tokens it stands for (the fuzz harness lexes each run and compares).

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "../../fuzz/support/harness.hpp"
#include "lex_or_fail.hpp"
#include "token_tree/entries.hpp"

namespace {

using velk_test::lex_or_fail;

// Every shape of variant, each with fields that are converted and fields
// that are moved as they are.
std::string marked_enum(std::size_t variants) {
    std::string out = "#[velk(prove_covariance_manually)] enum Record<'d, T: Clone> {\n";
    for (std::size_t k = 0; k < variants; ++k) {
        const std::string name = "V" + std::to_string(k);
        switch (k % 3) {
            case 0:
                out += name + ",\n";
                break;
            case 1:
                out += name + "(&'d str, u64, Option<for<'b> fn(&'b T) -> &'d T>),\n";
                break;
            default:
                out += name + " { key: &'d [u8; 4], value: Vec<T>, count: usize },\n";
        }
    }
    return out + "}";
}

// A struct of about `bytes` bytes: long field names, types with lifetimes
// to take at `'static` and type parameters to bound.
std::string large_struct(std::string_view head, std::size_t bytes) {
    std::string out(head);
    for (std::size_t k = 0; out.size() < bytes; ++k) {
        out += "    pub field_with_a_long_name_" + std::to_string(k) +
               ": Wrapper<'d, (T, Box<dyn Fn(&'d str) -> U + 'd>)>,\n";
    }
    return out + "}";
}

TEST(LargeOutputs, ReadBackFromTheirTextRuns) {
    const std::string inputs[] = {
        marked_enum(10000),
        large_struct("#[velk(prove_covariance_manually)] struct Big<'d, T, U> {\n", 1u << 20),
        // The other forms carry only the head; their whole input is large.
        large_struct("struct Big<'d, T, U> {\n", 1u << 20),
        large_struct("struct Big<T, U> where T: Clone {\n", 1u << 20),
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.substr(0, 64));
        velk::fuzzing::expand_and_check(lex_or_fail(input), velk::fuzzing::Repeat::Once);
    }
}

}  // namespace
