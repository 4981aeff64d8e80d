//! `cargo run -p velk-expand -- [--emit rust|tokens] FILE...`: shows what
//! `#[derive(Velkable)]` generates. The whole tool is the C++ program that
//! CMake also builds; this binary only hands it the command line.

use std::ffi::{CString, OsString};
use std::os::raw::{c_char, c_int};

extern "C" {
    fn velk_expand_main(argc: c_int, argv: *const *const c_char) -> c_int;
}

fn main() {
    let arguments: Vec<CString> = std::env::args_os().map(c_string).collect();
    let mut argv: Vec<*const c_char> = arguments.iter().map(|a| a.as_ptr()).collect();
    argv.push(std::ptr::null());
    let argc = c_int::try_from(arguments.len()).expect("fewer arguments than c_int can count");
    // SAFETY: argv holds argc pointers to NUL-terminated strings that outlive
    // the call, then a null pointer, as a C main expects.
    let status = unsafe { velk_expand_main(argc, argv.as_ptr()) };
    std::process::exit(status);
}

#[cfg(unix)]
fn c_string(argument: OsString) -> CString {
    use std::os::unix::ffi::OsStringExt;
    // The operating system passes arguments as NUL-terminated strings.
    CString::new(argument.into_vec()).expect("an argument holds no NUL byte")
}

#[cfg(not(unix))]
fn c_string(argument: OsString) -> CString {
    CString::new(argument.to_string_lossy().into_owned()).expect("an argument holds no NUL byte")
}
