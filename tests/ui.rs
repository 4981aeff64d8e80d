//! What the compiler reports for declarations the derive refuses or whose
//! implementation cannot compile, checked against the .stderr file beside
//! each case in tests/ui/.
//!
//! trybuild compiles the cases as a workspace of its own, under
//! target/tests/trybuild, so the derive and its C++ core are built once more
//! for this test: cargo keys a path package's artifacts by its place relative
//! to the workspace root, so the outer workspace's build of the derive cannot
//! be reused there, even from a shared build directory.

#[test]
fn ui() {
    let cases = trybuild::TestCases::new();
    cases.compile_fail("tests/ui/*.rs");
}
