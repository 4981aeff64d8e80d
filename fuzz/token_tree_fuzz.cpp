// Bytes as a program of token operations (support/token_gen.hpp): deep, odd
// but well-formed token trees, expanded through the C ABI.
#include <cstddef>
#include <cstdint>

#include "support/harness.hpp"
#include "support/token_gen.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velk;
    fuzzing::expand_and_check(fuzzing::generate_tokens(data, size), fuzzing::Repeat::Once);
    return 0;
}
