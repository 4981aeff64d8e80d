//! The derive's build script, run for this package: the DLL holds the core
//! exactly as the derive's build compiles and links it for the target.

use std::env;
use std::path::PathBuf;

#[path = "../../build.rs"]
#[allow(dead_code)] // its `main`, which is the derive's
mod derive_build;

fn main() {
    let manifest = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("cargo sets CARGO_MANIFEST_DIR"));
    derive_build::build_core(&manifest.join("../.."));
    // A cdylib exports only its Rust functions; the C ABI is the core's, and
    // its objects are linked only when something asks for their symbols.
    let exports = manifest.join("exports.def");
    for symbol in ["velk_derive_expand", "velk_derive_expand_text", "velk_output_free"] {
        println!("cargo:rustc-cdylib-link-arg=-Wl,--undefined={}", symbol);
    }
    println!("cargo:rustc-cdylib-link-arg={}", exports.display());
    println!("cargo:rerun-if-changed={}", exports.display());
}
