/* The flat C ABI between the Rust bridge and the C++ core.
 *
 * A token stream crosses as an array of `VelkToken` in source order. A group is
 * a VELK_GROUP entry, then its contents, then a VELK_GROUP_END entry. Nothing
 * but plain data crosses: no exception, abort or pointer into Rust-owned memory
 * outlives a call.
 *
 * Input: the bridge gives every ident, punct, literal and group its own span
 * handle; the core reads `kind`, `spacing` (puncts), `delimiter` (groups),
 * `span` and `text`, and ignores the rest. It trusts nothing: a malformed array
 * is answered with VELK_INTERNAL_ERROR, never with an out-of-bounds read.
 * Groups nested deeper than 256 levels are the user's error: VELK_OK with a
 * compile-error invocation at the span of the first group past the limit.
 *
 * Output: every field is set. Text (idents, literals, the punct character) is
 * UTF-8 in one arena owned by the output; groups and group ends have no text.
 *
 * velk_derive_expand_text is the same derive for the Rust bridge: it writes
 * runs of output tokens as Rust source text (VELK_TEXT entries), which the
 * compiler reads in one call each instead of one call a token. */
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
    VELK_GROUP_END = 4,
    VELK_TEXT = 5 /* output of velk_derive_expand_text only: a run of tokens as text */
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

typedef struct VelkToken {
    uint8_t kind;      /* VelkTokenKind */
    uint8_t spacing;   /* VelkSpacing, for VELK_PUNCT */
    uint8_t delimiter; /* VelkDelimiter, for VELK_GROUP */
    uint8_t span_kind; /* VelkSpanKind; input tokens always VELK_SPAN_INPUT */
    uint32_t span;     /* span handle: an index into the bridge's span table */
    /* Output only: the index (counted over input ident, punct and literal
     * entries) of the input token this one is an unchanged copy of, or
     * VELK_NO_ORIGIN. The bridge then hands back the compiler's own token. */
    uint32_t origin;
    uint32_t text_len; /* bytes of `text` */
    const char* text;  /* ident or literal text (UTF-8), or the punct character */
} VelkToken;

enum VelkStatus {
    VELK_OK = 0,             /* `tokens` holds the result */
    VELK_PANIC = 1,          /* the derive panics with `message` */
    VELK_INTERNAL_ERROR = 2  /* a fault inside the core; `message` says which */
};

typedef struct VelkOutput {
    int32_t status; /* VelkStatus */
    const VelkToken* tokens;
    size_t token_count;
    const char* message;
    size_t message_len;
    /* Every entry's text lies within these `text_len` bytes (NULL when there
     * is none), so that the bridge can check them as UTF-8 at once. */
    const char* text;
    size_t text_len;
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

/* velk_derive_expand, with every run of tokens that the compiler reads back
 * from text exactly as they are, the call-site span included, written as one
 * VELK_TEXT entry (runs of one or two tokens stay as they are): `text` holds
 * the run as Rust source for `TokenStream::from_str`, `span_kind` is
 * VELK_SPAN_CALL_SITE. A run lies within one group (it may hold whole
 * groups). The other entries are as velk_derive_expand gives them. `flags`:
 * VelkTextFlags. */
VelkOutput* velk_derive_expand_text(const VelkToken* tokens, size_t count,
                                    uint32_t flags) VELK_FFI_NOEXCEPT;

/* Frees an output of velk_derive_expand or velk_derive_expand_text. NULL is
 * ignored, and so is the static output handed out when memory ran out. */
void velk_output_free(VelkOutput* output) VELK_FFI_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* VELK_FFI_H */
