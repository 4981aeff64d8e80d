// The C ABI's entries with the derive as a parameter, on flat tokens: the
// derive's own entries and the token-tree ones for tools and tests share them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ffi/faults.hpp"
#include "ffi/velk_ffi.h"
#include "token/token_buffer.hpp"

namespace velk::ffi_detail {

// A derive run on an array that find_fault passed; `context` is its caller's.
using FlatDerive = syntax::TokenBuffer (*)(const void* context, const VelkToken* tokens,
                                           std::size_t count);

// Checks the whole array before anything is built, so that building may trust
// kinds, codes, texts and balance.
// A fault that is not found() when there is none.
[[nodiscard]] ffi::ArrayFault find_fault(const VelkToken* tokens, std::size_t count);

// velk_derive_expand and velk_derive_expand_text with `derive` in place of the
// derive itself.
[[nodiscard]] VelkOutput* expand_flat(FlatDerive derive, const void* context,
                                      const VelkToken* tokens, std::size_t count) noexcept;
[[nodiscard]] VelkOutput* expand_flat_text(FlatDerive derive, const void* context,
                                           const VelkToken* tokens, std::size_t count,
                                           std::uint32_t flags) noexcept;

// What is returned when not even an output can be allocated.
[[nodiscard]] VelkOutput* out_of_memory_output() noexcept;

}  // namespace velk::ffi_detail
