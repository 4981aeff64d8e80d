/* The flat C ABI between the Rust bridge and the C++ core.
 *
 * A token stream crosses in source order: a group is a group entry, then its
 * contents, then a group-end entry. Nothing but plain data crosses: no
 * exception, abort or pointer into Rust-owned memory outlives a call.
 *
 * Input: an array of `VelkToken`. The bridge gives every ident, punct,
 * literal and group its own span handle; the core reads `kind`, `spacing`
 * (puncts), `delimiter` (groups), `span` and `text`, and ignores the rest. It
 * trusts nothing: a malformed array is answered with VELK_INTERNAL_ERROR,
 * never with an out-of-bounds read. Groups nested deeper than 256 levels are
 * the user's error: VELK_OK with a compile-error invocation at the span of
 * the first group past the limit.
 *
 * Output: an array of `VelkOutputToken`, the derive's own token records
 * handed over as they are (not copied), with their text in one buffer.
 * velk_derive_expand_text adds runs of those tokens written as Rust source
 * text, which the compiler reads in one call each instead of one call a
 * token. */
#ifndef VELK_FFI_H
#define VELK_FFI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VELK_FFI_NOEXCEPT noexcept
extern "C" {
#else
#define VELK_FFI_NOEXCEPT
#endif

enum VelkTokenKind {
    VELK_IDENT = 0,
    VELK_PUNCT = 1,
    VELK_LITERAL = 2,
    VELK_GROUP = 3,
    VELK_GROUP_END = 4
};

enum VelkSpacing { VELK_ALONE = 0, VELK_JOINT = 1 };

enum VelkDelimiter {
    VELK_PARENTHESIS = 0,
    VELK_BRACE = 1,
    VELK_BRACKET = 2,
    VELK_NONE = 3
};

/* How a token's span is to be made on the Rust side. */
enum VelkSpanKind {
    VELK_SPAN_CALL_SITE = 0,  /* Span::call_site() */
    VELK_SPAN_INPUT = 1,      /* the input span with handle `span` */
    VELK_SPAN_LOCATED_AT = 2  /* Span::call_site().located_at(input span `span`) */
};

#define VELK_NO_ORIGIN 0xFFFFFFFFu

/* An input token. */
typedef struct VelkToken {
    uint8_t kind;      /* VelkTokenKind */
    uint8_t spacing;   /* VelkSpacing, for VELK_PUNCT */
    uint8_t delimiter; /* VelkDelimiter, for VELK_GROUP */
    uint8_t span_kind; /* ignored; the bridge writes VELK_SPAN_INPUT */
    uint32_t span;     /* span handle: an index into the bridge's span table */
    uint32_t origin;   /* ignored */
    uint32_t text_len; /* bytes of `text` */
    const char* text;  /* ident or literal text (UTF-8), or the punct character */
} VelkToken;

/* An output token: 20 bytes, every field set. */
typedef struct VelkOutputToken {
    uint8_t kind;         /* VelkTokenKind */
    uint8_t spacing;      /* VelkSpacing; read it for VELK_PUNCT only */
    uint8_t delimiter;    /* VelkDelimiter, for VELK_GROUP and VELK_GROUP_END */
    uint8_t span_kind;    /* VelkSpanKind */
    uint32_t text_offset; /* into the output's `text` */
    uint32_t text_len;    /* ident or literal text, or the punct character; 0 for groups */
    uint32_t span;        /* input span handle, unless VELK_SPAN_CALL_SITE */
    /* VELK_GROUP: the index of its VELK_GROUP_END, and the other way round.
     * A leaf: the index (counted over input ident, punct and literal entries)
     * of the input token this one is an unchanged copy of, or VELK_NO_ORIGIN;
     * the bridge then hands back the compiler's own token. */
    uint32_t link;
} VelkOutputToken;

/* Output tokens [first, end), written as Rust source for
 * `TokenStream::from_str` in `text_len` bytes at `text_offset` of the
 * output's `run_text`. The compiler reads them back as exactly these tokens,
 * call-site spans included. A run lies within one group and holds whole
 * groups. */
typedef struct VelkTextRun {
    uint32_t first;
    uint32_t end;
    uint32_t text_offset;
    uint32_t text_len;
} VelkTextRun;

enum VelkStatus {
    VELK_OK = 0,             /* `tokens` holds the result */
    VELK_PANIC = 1,          /* the derive panics with `message` */
    VELK_INTERNAL_ERROR = 2  /* a fault inside the core; `message` says which */
};

/* Pointers are NULL when their count is 0. In C++ the records are the
 * core's own token objects: read them with velk::ffi::output_token
 * (ffi/output_records.hpp), never through a VelkOutputToken pointer. */
typedef struct VelkOutput {
    int32_t status; /* VelkStatus */
    const VelkOutputToken* tokens;
    size_t token_count;
    const char* message;
    size_t message_len;
    /* Every token's text lies within these `text_len` bytes, so that the
     * bridge can check them as UTF-8 at once. */
    const char* text;
    size_t text_len;
    /* velk_derive_expand_text only: the runs in token order, and their text. */
    const VelkTextRun* runs;
    size_t run_count;
    const char* run_text;
    size_t run_text_len;
} VelkOutput;

/* Runs the derive on `count` input tokens. Never returns NULL and never lets an
 * exception or abort escape. The result is freed with velk_output_free, also
 * when it reports an error; it stays valid and unchanged until then. */
VelkOutput* velk_derive_expand(const VelkToken* tokens, size_t count) VELK_FFI_NOEXCEPT;

enum VelkTextFlags {
    /* No runs at all: the output of velk_derive_expand, for comparing the
     * tokens built from text with the same tokens built one by one. */
    VELK_TEXT_OFF = 1
};

/* velk_derive_expand, with every run of at least three tokens that the
 * compiler reads back from text exactly as they are, the call-site span
 * included, as a VelkTextRun. The tokens are as velk_derive_expand gives
 * them. `flags`: VelkTextFlags. */
VelkOutput* velk_derive_expand_text(const VelkToken* tokens, size_t count,
                                    uint32_t flags) VELK_FFI_NOEXCEPT;

/* Frees an output of velk_derive_expand or velk_derive_expand_text. NULL is
 * ignored, and so is the static output handed out when memory ran out. */
void velk_output_free(VelkOutput* output) VELK_FFI_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* VELK_FFI_H */
