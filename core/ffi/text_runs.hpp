// The derive's flat output made ready to hand over as it is: every token's
// span in the form the bridge makes it, and runs of output tokens written as
// Rust source text for the bridge to hand to the compiler in one
// `TokenStream::from_str` each instead of one token at a time.
#pragma once

#include <cstddef>

#include "ffi/velk_ffi.h"
#include "token/plain_array.hpp"
#include "token/text.hpp"
#include "token/token_buffer.hpp"

namespace velk::ffi {

// Rewrites every token's span in place as a VelkSpanKind in `span_kind` and
// the input handle in `span`.
void resolve_spans(syntax::TokenBuffer& tokens);

// Resolves the spans as resolve_spans does, and fills `runs` and `text`
// (both empty) with every run of `tokens` which the compiler reads back from
// text exactly as they are, the call-site span included. `input` is the
// array the output's origins index. False when the runs' text does not fit
// the 32-bit offsets.
[[nodiscard]] bool write_runs(syntax::TokenBuffer& tokens, const VelkToken* input,
                              std::size_t input_count, PlainArray<VelkTextRun>& runs, Text& text);

}  // namespace velk::ffi
