//! Compiles the one C++ file the way the derive's build script compiles its
//! core: C++20, warnings on, at the optimisation level cargo asks for.

fn main() {
    cc::Build::new()
        .cpp(true)
        .std("c++20")
        .warnings(true)
        .extra_warnings(true)
        .file("floor.cpp")
        .compile("velk_cc_floor");
    println!("cargo:rerun-if-changed=floor.cpp");
}
