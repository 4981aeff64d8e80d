// The derive's flat output as the ABI's entries, with runs of output tokens
// written as Rust source text for the bridge to hand to the compiler in one
// `TokenStream::from_str` each instead of one token at a time.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ffi/velk_ffi.h"
#include "token/token_buffer.hpp"

namespace velk::ffi {

// Fills `entries` and `text` (both empty) with the output `tokens`: one entry
// a token, except that with `with_runs` every run of tokens which the
// compiler reads back from text exactly as they are, the call-site span
// included, is one VELK_TEXT entry. Every entry's text, and every run's, is
// in `text`. `input` is the array the output's origins index. False when a
// run's text does not fit an entry's 32-bit length.
[[nodiscard]] bool write_output(const syntax::TokenBuffer& tokens, const VelkToken* input,
                                std::size_t input_count, bool with_runs,
                                std::vector<VelkToken>& entries, std::string& text);

}  // namespace velk::ffi
