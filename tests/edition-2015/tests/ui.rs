//! What a 2015-edition crate meets without `extern crate velk;`, checked
//! against the .stderr file beside each case in tests/ui/.

extern crate trybuild;

#[test]
fn ui() {
    let cases = trybuild::TestCases::new();
    cases.compile_fail("tests/ui/*.rs");
}
