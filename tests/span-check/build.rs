//! Compiles the C++ core into the test derive, as velk_derive's build.rs does:
//! one unity translation unit of the sources in core/sources.txt.

use std::env;
use std::path::PathBuf;

#[path = "../../core/build_support.rs"]
mod build_support;
use build_support::{add_msvc_flags, read_source_list, watch_tree, write_unity_source};

fn main() {
    let here = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("cargo sets CARGO_MANIFEST_DIR"));
    let root = here.join("../..");
    let core = root.join("core");
    let sources = read_source_list(&root, &core.join("sources.txt"));
    let unity = write_unity_source(&core, &sources, "velk_span_check_core.cpp");

    let mut build = cc::Build::new();
    build.cpp(true).std("c++20").include(&core).file(&unity);
    add_msvc_flags(&mut build);
    // As velk_derive's build.rs chooses for a proc macro built at opt-level 0.
    if env::var("OPT_LEVEL").as_deref() == Ok("0") && build.get_compiler().is_like_gnu() {
        build.opt_level_str("g");
    }
    build.compile("velk_span_check_core");

    println!("cargo:rerun-if-changed=build.rs");
    watch_tree(&core);
}
