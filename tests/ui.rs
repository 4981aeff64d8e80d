//! What the compiler reports for declarations the derive refuses or whose
//! implementation cannot compile, checked against the .stderr file beside
//! each case in tests/ui/.

#[test]
fn ui() {
    let cases = trybuild::TestCases::new();
    cases.compile_fail("tests/ui/*.rs");
}
