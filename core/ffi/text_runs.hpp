// Runs of output tokens written as Rust source text, for the bridge to hand
// to the compiler in one `TokenStream::from_str` each instead of one token at
// a time. Works on the flat token array alone.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ffi/velk_ffi.h"

namespace velk::ffi {

// Rewrites `tokens` (a well-formed output whose texts point into `arena`) so
// that every run of tokens which the compiler reads back from text exactly as
// they are, the call-site span included, is one VELK_TEXT entry; the run
// texts are written into `run_text`, which must be empty. `input` is the
// array the output's origins index.
void write_text_runs(std::vector<VelkToken>& tokens, std::string& run_text, const VelkToken* input,
                     std::size_t input_count);

}  // namespace velk::ffi
