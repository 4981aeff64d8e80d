//! The C ABI of core/ffi/velk_ffi.h, mirrored, and the one result of the core
//! behind a safe face.

use std::os::raw::c_char;

pub const VELK_IDENT: u8 = 0;
pub const VELK_PUNCT: u8 = 1;
pub const VELK_LITERAL: u8 = 2;
pub const VELK_GROUP: u8 = 3;
pub const VELK_GROUP_END: u8 = 4;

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

pub const VELK_TEXT_OFF: u32 = 1;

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

/// The derive's own token record, handed over as it is.
#[repr(C)]
#[derive(Clone, Copy)]
pub struct VelkOutputToken {
    pub kind: u8,
    pub spacing: u8,
    pub delimiter: u8,
    pub span_kind: u8,
    pub text_offset: u32,
    pub text_len: u32,
    pub span: u32,
    /// A leaf's origin; a group's or group end's partner.
    pub link: u32,
}

#[repr(C)]
#[derive(Clone, Copy)]
pub struct VelkTextRun {
    pub first: u32,
    pub end: u32,
    pub text_offset: u32,
    pub text_len: u32,
}

#[repr(C)]
struct VelkOutput {
    status: i32,
    tokens: *const VelkOutputToken,
    token_count: usize,
    message: *const c_char,
    message_len: usize,
    text: *const c_char,
    text_len: usize,
    runs: *const VelkTextRun,
    run_count: usize,
    run_text: *const c_char,
    run_text_len: usize,
}

// The sizes the core checks for its side of the layout (core/ffi/velk_ffi_layout.c): a
// mismatch fails the build instead of misreading the records. The offsets
// are checked by the test at the end.
const _: [(); 20] = [(); std::mem::size_of::<VelkOutputToken>()];
const _: [(); 16] = [(); std::mem::size_of::<VelkTextRun>()];
#[cfg(target_pointer_width = "64")]
const _: [(); 24] = [(); std::mem::size_of::<VelkToken>()];
#[cfg(target_pointer_width = "64")]
const _: [(); 88] = [(); std::mem::size_of::<VelkOutput>()];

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
    /// unless `flags` (`VelkTextFlags`) has `VELK_TEXT_OFF`.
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

    pub fn tokens(&self) -> &[VelkOutputToken] {
        let header = self.header();
        // SAFETY: the core documents `tokens` as an array of `token_count`
        // records owned by the output, alive and unchanged until it is freed,
        // and NULL only with a count of 0.
        unsafe { slice(header.tokens, header.token_count) }
    }

    pub fn runs(&self) -> &[VelkTextRun] {
        let header = self.header();
        // SAFETY: as for `tokens`, with `runs` and `run_count`.
        unsafe { slice(header.runs, header.run_count) }
    }

    pub fn message(&self) -> String {
        let header = self.header();
        // SAFETY: `message` points to `message_len` bytes owned by the output.
        let bytes = unsafe { bytes(header.message, header.message_len) };
        String::from_utf8_lossy(bytes).into_owned()
    }

    /// The bytes that every token's text lies within, checked as UTF-8 once
    /// instead of token by token.
    pub fn all_text(&self) -> Result<&str, String> {
        let header = self.header();
        // SAFETY: `text` points to `text_len` bytes owned by the output,
        // alive and unchanged until it is freed; a null text has length 0.
        unsafe { checked_text(header.text, header.text_len) }
    }

    /// The bytes that every run's text lies within, checked the same way.
    pub fn run_text(&self) -> Result<&str, String> {
        let header = self.header();
        // SAFETY: as for `all_text`, with `run_text` and `run_text_len`.
        unsafe { checked_text(header.run_text, header.run_text_len) }
    }
}

/// The text of a token or run in `all`, the text its offset counts in.
pub fn text_at(all: &str, offset: u32, len: u32) -> Result<&str, String> {
    let start = offset as usize;
    start
        .checked_add(len as usize)
        .and_then(|end| all.get(start..end))
        .ok_or_else(|| "a text is not within the output's text".to_string())
}

impl Drop for Expansion {
    fn drop(&mut self) {
        // SAFETY: `output` came from `velk_derive_expand` and is freed once,
        // here; nothing borrowed from it outlives `self`.
        unsafe { velk_output_free(self.output) }
    }
}

/// # Safety
/// Unless `len` is 0, `data` must be null or point to `len` readable bytes
/// that stay alive and unchanged for the returned lifetime.
unsafe fn checked_text<'a>(data: *const c_char, len: usize) -> Result<&'a str, String> {
    if len != 0 && data.is_null() {
        return Err("the output's text is missing".to_string());
    }
    // The caller's guarantee is `bytes`' own.
    let bytes = bytes(data, len);
    std::str::from_utf8(bytes).map_err(|_| "the output's text is not UTF-8".to_string())
}

/// # Safety
/// Unless `count` is 0 or `data` is null, `data` must point to `count`
/// initialised values of `T` that stay alive and unchanged for the returned
/// lifetime.
unsafe fn slice<'a, T>(data: *const T, count: usize) -> &'a [T] {
    if count == 0 || data.is_null() {
        return &[];
    }
    // The caller guarantees `count` values at `data`.
    std::slice::from_raw_parts(data, count)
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

#[cfg(test)]
mod tests {
    use super::*;
    use std::mem::MaybeUninit;

    /// Fields that swap places keep the sizes checked above but misread every
    /// record: the offsets the core checks (core/ffi/velk_ffi_layout.c) must be these.
    #[test]
    fn records_have_the_offsets_the_core_checks() {
        let token = MaybeUninit::<VelkOutputToken>::uninit();
        let base = token.as_ptr();
        // SAFETY: `addr_of!` takes field addresses without reading or making
        // references to the uninitialised record.
        let offsets = unsafe {
            [
                std::ptr::addr_of!((*base).span_kind) as usize,
                std::ptr::addr_of!((*base).text_offset) as usize,
                std::ptr::addr_of!((*base).text_len) as usize,
                std::ptr::addr_of!((*base).span) as usize,
                std::ptr::addr_of!((*base).link) as usize,
            ]
        };
        let at = base as usize;
        assert_eq!(offsets.map(|field| field - at), [3, 4, 8, 12, 16]);

        let output = MaybeUninit::<VelkOutput>::uninit();
        let base = output.as_ptr();
        // SAFETY: as above.
        let offsets = unsafe {
            [
                std::ptr::addr_of!((*base).tokens) as usize,
                std::ptr::addr_of!((*base).text) as usize,
                std::ptr::addr_of!((*base).runs) as usize,
                std::ptr::addr_of!((*base).run_text_len) as usize,
            ]
        };
        let at = base as usize;
        let word = std::mem::size_of::<usize>();
        assert_eq!(offsets.map(|field| field - at), [word, 5 * word, 7 * word, 10 * word]);
    }
}
