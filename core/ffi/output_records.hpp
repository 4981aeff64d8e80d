// A VelkOutput's records read from C++. The core hands over its own token
// objects as the records, so C++ in the same program reads each one as the
// object it is and copies it into the C type, never through a
// VelkOutputToken pointer.
#pragma once

#include <bit>
#include <cstddef>
#include <vector>

#include "ffi/velk_ffi.h"
#include "token/token_buffer.hpp"

namespace velk::ffi {

[[nodiscard]] inline VelkOutputToken output_token(const VelkOutput& out, std::size_t k) {
    const auto* const records = reinterpret_cast<const syntax::Token*>(out.tokens);
    return std::bit_cast<VelkOutputToken>(records[k]);
}

// Token `k` as an entry of the input's form with its text in place: fields
// that do not apply to its kind are zero, and a group's has no origin. What
// tools print and compare. The text is trusted to lie within the output's.
[[nodiscard]] inline VelkToken output_entry(const VelkOutput& out, std::size_t k) {
    const VelkOutputToken t = output_token(out, k);
    VelkToken entry{};
    entry.kind = t.kind;
    entry.origin = VELK_NO_ORIGIN;
    if (t.kind == VELK_GROUP_END) return entry;
    entry.span_kind = t.span_kind;
    entry.span = t.span;
    if (t.kind == VELK_GROUP) {
        entry.delimiter = t.delimiter;
        return entry;
    }
    if (t.kind == VELK_PUNCT) entry.spacing = t.spacing;
    entry.origin = t.link;
    entry.text_len = t.text_len;
    if (t.text_len != 0) entry.text = out.text + t.text_offset;
    return entry;
}

[[nodiscard]] inline std::vector<VelkToken> output_entries(const VelkOutput& out) {
    std::vector<VelkToken> entries;
    entries.reserve(out.token_count);
    for (std::size_t k = 0; k < out.token_count; ++k) entries.push_back(output_entry(out, k));
    return entries;
}

}  // namespace velk::ffi
