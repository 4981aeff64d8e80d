/* The layout of the C ABI's records, as the Rust bridge (src/abi.rs) reads
 * them: a field that moves would be misread on the other side without a
 * word said, so every build that compiles this fails first.
 *
 * It includes only velk_ffi.h, so that it compiles as C for targets whose
 * libraries are not at hand (-ffreestanding -fsyntax-only: the MSVC and macOS
 * targets in scripts/platforms.sh), and ffi.cpp includes it, so that every
 * build of the core checks its own target. A pointer and a size_t are one
 * word, the width of Rust's usize. */
#include "velk_ffi.h"

#ifdef __cplusplus
#define VELK_LAYOUT(condition) static_assert(condition, #condition)
#else
#define VELK_LAYOUT(condition) _Static_assert(condition, #condition)
#endif

#define VELK_WORD sizeof(void*)

VELK_LAYOUT(sizeof(size_t) == VELK_WORD);

VELK_LAYOUT(sizeof(VelkToken) == 16 + VELK_WORD);
VELK_LAYOUT(offsetof(VelkToken, span_kind) == 3 && offsetof(VelkToken, span) == 4);
VELK_LAYOUT(offsetof(VelkToken, text_len) == 12 && offsetof(VelkToken, text) == 16);

VELK_LAYOUT(sizeof(VelkOutputToken) == 20);
VELK_LAYOUT(offsetof(VelkOutputToken, kind) == 0 && offsetof(VelkOutputToken, spacing) == 1);
VELK_LAYOUT(offsetof(VelkOutputToken, delimiter) == 2 && offsetof(VelkOutputToken, span_kind) == 3);
VELK_LAYOUT(offsetof(VelkOutputToken, text_offset) == 4 && offsetof(VelkOutputToken, text_len) == 8);
VELK_LAYOUT(offsetof(VelkOutputToken, span) == 12 && offsetof(VelkOutputToken, link) == 16);

VELK_LAYOUT(sizeof(VelkTextRun) == 16 && offsetof(VelkTextRun, text_len) == 12);

/* The status is padded to a word; each field after it is one word. */
VELK_LAYOUT(sizeof(VelkOutput) == 11 * VELK_WORD);
VELK_LAYOUT(offsetof(VelkOutput, tokens) == VELK_WORD && offsetof(VelkOutput, text) == 5 * VELK_WORD);
VELK_LAYOUT(offsetof(VelkOutput, runs) == 7 * VELK_WORD);
VELK_LAYOUT(offsetof(VelkOutput, run_text_len) == 10 * VELK_WORD);

#undef VELK_WORD
#undef VELK_LAYOUT
