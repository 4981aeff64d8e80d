//! Compiles velk-expand's C++ code, the derive's core and the tool itself, the
//! same translation units that CMake builds: core/sources.txt,
//! core/token_tree/sources.txt and tools/velk-expand/sources.txt list them. They are compiled as one unity
//! translation unit, the way the derive's own build script compiles the core.

use std::env;
use std::path::PathBuf;

#[path = "../../core/build_support.rs"]
mod build_support;
use build_support::{add_msvc_flags, read_source_list, watch_tree, write_unity_source};

fn main() {
    let manifest = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("cargo sets CARGO_MANIFEST_DIR"));
    let root = manifest.join("../..");
    let core = root.join("core");
    let tool = root.join("tools/velk-expand");
    let lists = [core.join("sources.txt"), core.join("token_tree/sources.txt"), tool.join("sources.txt")];

    let mut sources = Vec::new();
    for list in &lists {
        sources.extend(read_source_list(&root, list));
    }
    let unity = write_unity_source(&root, &sources, "velk_expand_unity.cpp");

    let mut build = cc::Build::new();
    build.cpp(true).std("c++20").warnings(true).extra_warnings(true).include(&root).include(&core).include(&tool);
    add_msvc_flags(&mut build);
    build.file(&unity).compile("velk_expand");

    println!("cargo:rerun-if-changed=build.rs");
    watch_tree(&core);
    watch_tree(&tool);
}

