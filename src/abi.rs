//! The C ABI of core/ffi/velk_ffi.h, mirrored, and the one result of the core
//! behind a safe face.

use std::os::raw::c_char;

pub const VELK_IDENT: u8 = 0;
pub const VELK_PUNCT: u8 = 1;
pub const VELK_LITERAL: u8 = 2;
pub const VELK_GROUP: u8 = 3;
pub const VELK_GROUP_END: u8 = 4;
pub const VELK_TEXT: u8 = 5;

pub const VELK_ALONE: u8 = 0;
pub const VELK_JOINT: u8 = 1;

pub const VELK_PARENTHESIS: u8 = 0;
pub const VELK_BRACE: u8 = 1;
pub const VELK_BRACKET: u8 = 2;
pub const VELK_NONE: u8 = 3;

pub const VELK_SPAN_CALL_SITE: u8 = 0;
pub const VELK_SPAN_INPUT: u8 = 1;
pub const VELK_SPAN_LOCATED_AT: u8 = 2;

pub const VELK_NO_ORIGIN: u32 = 0xFFFF_FFFF;

pub const VELK_OK: i32 = 0;
pub const VELK_PANIC: i32 = 1;
pub const VELK_INTERNAL_ERROR: i32 = 2;

#[repr(C)]
#[derive(Clone, Copy)]
pub struct VelkToken {
    pub kind: u8,
    pub spacing: u8,
    pub delimiter: u8,
    pub span_kind: u8,
    pub span: u32,
    pub origin: u32,
    pub text_len: u32,
    pub text: *const c_char,
}

#[repr(C)]
struct VelkOutput {
    status: i32,
    tokens: *const VelkToken,
    token_count: usize,
    message: *const c_char,
    message_len: usize,
    text: *const c_char,
    text_len: usize,
}

extern "C" {
    fn velk_derive_expand_text(tokens: *const VelkToken, count: usize, flags: u32) -> *mut VelkOutput;
    fn velk_output_free(output: *mut VelkOutput);
}

/// One result of the core, freed when dropped (also while a panic unwinds).
pub struct Expansion {
    output: *mut VelkOutput,
}

impl Expansion {
    /// Runs the derive, with the output's runs of call-site tokens as text
    /// (`flags`: `VelkTextFlags`, none for the derive).
    pub fn run(tokens: &[VelkToken], flags: u32) -> Expansion {
        // SAFETY: `tokens` is a live slice of `tokens.len()` entries whose text
        // pointers point into the text of the FlatInput that owns them, which
        // outlives this call. The core copies what it keeps and never writes
        // through the pointers.
        let output = unsafe { velk_derive_expand_text(tokens.as_ptr(), tokens.len(), flags) };
        if output.is_null() {
            crate::internal_error("the core returned no output");
        }
        Expansion { output }
    }

    fn header(&self) -> &VelkOutput {
        // SAFETY: `output` is non-null (checked in `run`) and stays valid and
        // unchanged until `velk_output_free` in `drop`.
        unsafe { &*self.output }
    }

    pub fn status(&self) -> i32 {
        self.header().status
    }

    pub fn tokens(&self) -> &[VelkToken] {
        let header = self.header();
        if header.token_count == 0 || header.tokens.is_null() {
            return &[];
        }
        // SAFETY: the core documents `tokens` as an array of `token_count`
        // entries owned by the output, alive until it is freed.
        unsafe { std::slice::from_raw_parts(header.tokens, header.token_count) }
    }

    pub fn message(&self) -> String {
        let header = self.header();
        // SAFETY: `message` points to `message_len` bytes owned by the output.
        let bytes = unsafe { bytes(header.message, header.message_len) };
        String::from_utf8_lossy(bytes).into_owned()
    }

    /// The bytes that every entry's text lies within, checked as UTF-8 once
    /// instead of token by token.
    pub fn all_text(&self) -> Result<&str, String> {
        let header = self.header();
        if header.text_len != 0 && header.text.is_null() {
            return Err("the output's text is missing".to_string());
        }
        // SAFETY: `text` points to `text_len` bytes owned by the output,
        // alive and unchanged until it is freed; a null text has length 0.
        let bytes = unsafe { bytes(header.text, header.text_len) };
        std::str::from_utf8(bytes).map_err(|_| "the output's text is not UTF-8".to_string())
    }
}

/// The text of `token`, one of `tokens()`, found in `all`, the expansion's
/// `all_text()`: by address, with no access through the token's pointer.
pub fn text_in<'a>(all: &'a str, token: &VelkToken) -> Result<&'a str, String> {
    if token.text_len == 0 {
        return Ok("");
    }
    let start = (token.text as usize).wrapping_sub(all.as_ptr() as usize);
    let end = start.wrapping_add(token.text_len as usize);
    match all.get(start..end) {
        Some(text) => Ok(text),
        None => Err("a token's text is not within the output's text".to_string()),
    }
}

impl Drop for Expansion {
    fn drop(&mut self) {
        // SAFETY: `output` came from `velk_derive_expand` and is freed once,
        // here; nothing borrowed from it outlives `self`.
        unsafe { velk_output_free(self.output) }
    }
}

/// # Safety
/// Unless `len` is 0 or `data` is null, `data` must point to `len` readable
/// bytes that stay alive and unchanged for the returned lifetime.
unsafe fn bytes<'a>(data: *const c_char, len: usize) -> &'a [u8] {
    if len == 0 || data.is_null() {
        return &[];
    }
    // The caller guarantees `len` readable bytes at `data`.
    std::slice::from_raw_parts(data.cast::<u8>(), len)
}
