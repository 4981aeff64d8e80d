// Bytes as Rust source: lexed, then expanded through the C ABI. Most inputs are
// text the compiler would never hand over; the seeds are real declarations.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "lexer/lexer.hpp"
#include "support/harness.hpp"
#include "token_tree/entries.hpp"

namespace velk::lex_derive_fuzz_detail {

void check_lex_error(const SpannedError& error) {
    if (error.messages.empty()) fuzzing::finding("a lex error without a message");
    for (const ErrorMessage& m : error.messages) {
        if (m.text.empty()) fuzzing::finding("a lex error with an empty message");
        if (m.start.origin != Span::Origin::Text) fuzzing::finding("a lex error without a place", m.text);
    }
}

}  // namespace velk::lex_derive_fuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velk;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Result<TokenStream> lexed = lex(text);
    if (const auto* error = lexed.error_if()) {
        lex_derive_fuzz_detail::check_lex_error(*error);
        return 0;
    }
    fuzzing::expand_and_check(lexed.value(), fuzzing::Repeat::Twice);
    return 0;
}
