// The C ABI seen from C++: the flat token array read as a TokenStream, and the
// entry with the derive as a parameter, for tools and tests that drive the core
// without Rust.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "ffi/faults.hpp"
#include "ffi/velk_ffi.h"
#include "token_tree/token_tree.hpp"

namespace velk::ffi {

// The array read as a stream, or its fault.
using ReadResult = std::variant<TokenStream, InvalidTokens, NestingTooDeep>;

// Input tokens get Span::compiler(token.span) and, for idents, puncts and
// literals, their running index among those as `origin`.
[[nodiscard]] ReadResult read_tokens(const VelkToken* tokens, std::size_t count);

using DeriveFn = TokenStream (*)(const TokenStream& input);

// velk_derive_expand with `derive` in place of velk::velkable_derive, so that
// every outcome (panic, internal error, out of memory) can be provoked. A
// null `derive` is the derive itself, reading the array's tokens flat.
[[nodiscard]] VelkOutput* expand_with(DeriveFn derive, const VelkToken* tokens,
                                      std::size_t count) noexcept;

// velk_derive_expand_text with `derive` in place of velk::velkable_derive.
[[nodiscard]] VelkOutput* expand_text_with(DeriveFn derive, const VelkToken* tokens,
                                           std::size_t count, std::uint32_t flags) noexcept;

// What velk_derive_expand returns when not even its result can be allocated.
// velk_output_free leaves it alone.
[[nodiscard]] VelkOutput* out_of_memory_output() noexcept;

}  // namespace velk::ffi
