// What the fuzz targets hold every expansion to. A violation is reported and
// aborts the run, which libFuzzer records as a finding with its input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "abi_array.hpp"
#include "ffi/velk_ffi.h"
#include "token/token.hpp"

namespace velk::fuzzing {

// The one panic the derive may raise: a union with the manual-covariance marker.
inline constexpr std::string_view kUnionPanic = "unexpected unsupported untagged union";

[[noreturn]] inline void finding(std::string_view what, std::string_view detail = {}) {
    std::fprintf(stderr, "\n*** velk fuzz finding: %.*s\n%.*s\n", static_cast<int>(what.size()),
                 what.data(), static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// Output shape, and for an array the bridge could have built, no fault of the
// core: an internal error or an unexpected panic there is a bug.
inline void check_output(const VelkOutput* out, const AbiArray& input, bool input_is_valid) {
    if (auto fault = output_fault(out, input)) finding("malformed output", *fault);
    if (!input_is_valid) return;
    if (out->status == VELK_INTERNAL_ERROR) finding("internal error", message_of(*out));
    if (out->status == VELK_PANIC && message_of(*out).find(kUnionPanic) == std::string_view::npos) {
        finding("unexpected panic", message_of(*out));
    }
}

enum class Repeat { Once, Twice };

// Expands `tokens` through the C ABI like the bridge does and checks the
// result; Twice also demands that a second expansion gives the same bytes.
inline void expand_and_check(const TokenStream& tokens, Repeat repeat) {
    const AbiArray input(tokens);
    const OwnedOutput first = expand(input);
    check_output(first.get(), input, true);
    if (repeat == Repeat::Once) return;
    const OwnedOutput second = expand(input);
    if (serialize(*first) != serialize(*second)) {
        finding("two expansions of one input differ", serialize(*first) + "----\n" + serialize(*second));
    }
}

}  // namespace velk::fuzzing
