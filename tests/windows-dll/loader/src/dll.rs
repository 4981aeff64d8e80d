//! The two entry points of the C ABI that src/abi.rs declares, forwarded to
//! the DLL loaded at run time: the bridge's code then calls into the DLL as it
//! calls into the core linked into the derive.

use std::ffi::{c_void, OsStr};
use std::os::raw::c_char;
use std::os::windows::ffi::OsStrExt;
use std::sync::OnceLock;

type ExpandText = unsafe extern "C" fn(*const c_void, usize, u32) -> *mut c_void;
type Free = unsafe extern "C" fn(*mut c_void);

struct Entries {
    expand_text: ExpandText,
    free: Free,
}

static ENTRIES: OnceLock<Entries> = OnceLock::new();

#[link(name = "kernel32")]
extern "system" {
    fn LoadLibraryW(name: *const u16) -> *mut c_void;
    fn GetProcAddress(module: *mut c_void, name: *const c_char) -> *mut c_void;
    fn GetLastError() -> u32;
}

pub fn load(path: &OsStr) -> Result<(), String> {
    let wide: Vec<u16> = path.encode_wide().chain(Some(0)).collect();
    // SAFETY: `wide` is a NUL-terminated UTF-16 path that outlives the call.
    let module = unsafe { LoadLibraryW(wide.as_ptr()) };
    if module.is_null() {
        // SAFETY: no other call to the system comes between.
        return Err(format!("LoadLibraryW failed with error {}", unsafe { GetLastError() }));
    }
    let entry = |name: &[u8]| {
        // SAFETY: `module` is loaded and `name` is NUL-terminated.
        let address = unsafe { GetProcAddress(module, name.as_ptr().cast()) };
        if address.is_null() {
            Err(format!("the DLL exports no {}", String::from_utf8_lossy(&name[..name.len() - 1])))
        } else {
            Ok(address)
        }
    };
    let expand_text = entry(b"velk_derive_expand_text\0")?;
    let free = entry(b"velk_output_free\0")?;
    // SAFETY: the DLL's entry points have these signatures (core/ffi/velk_ffi.h);
    // the module stays loaded until the process ends.
    let entries = unsafe {
        Entries {
            expand_text: std::mem::transmute::<*mut c_void, ExpandText>(expand_text),
            free: std::mem::transmute::<*mut c_void, Free>(free),
        }
    };
    ENTRIES.set(entries).map_err(|_| "loaded twice".to_string())
}

fn entries() -> &'static Entries {
    ENTRIES.get().expect("the DLL is loaded before the first expansion")
}

/// # Safety
/// As the DLL's own `velk_derive_expand_text`.
#[no_mangle]
pub unsafe extern "C" fn velk_derive_expand_text(tokens: *const c_void, count: usize, flags: u32) -> *mut c_void {
    (entries().expand_text)(tokens, count, flags)
}

/// # Safety
/// As the DLL's own `velk_output_free`.
#[no_mangle]
pub unsafe extern "C" fn velk_output_free(output: *mut c_void) {
    (entries().free)(output)
}
