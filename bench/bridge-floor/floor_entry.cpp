// The floor's C ABI entry: the core's reading of the bridge's token array (its
// checks and its copy into TokenStream), then an empty result through the same
// output path as the real derive.

#include "ffi/velk_ffi.h"
#include "token_tree/ffi.hpp"
#include "token_tree/token_tree.hpp"

namespace velk::floor_entry_detail {

[[nodiscard]] TokenStream discard(const TokenStream&) {
    return {};
}

}  // namespace velk::floor_entry_detail

extern "C" VelkOutput* velk_derive_expand(const VelkToken* tokens, size_t count) noexcept {
    return velk::ffi::expand_with(&velk::floor_entry_detail::discard, tokens, count);
}

extern "C" VelkOutput* velk_derive_expand_text(const VelkToken* tokens, size_t count,
                                               uint32_t flags) noexcept {
    return velk::ffi::expand_text_with(&velk::floor_entry_detail::discard, tokens, count, flags);
}
