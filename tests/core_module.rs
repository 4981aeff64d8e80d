//! Derived types next to a module of their own named `core`: the emitted
//! code must reach the standard `core` whatever a user's module is called.

#[macro_use]
mod common;

mod shadowing {
    /// Holds neither `mem` nor `ptr`: a path that resolved here would fail.
    #[allow(dead_code)]
    mod core {
        pub struct Unrelated;
    }

    use velk::{Velkable, Wrapper};

    #[derive(Velkable, Debug, Clone, PartialEq)]
    pub struct Free {
        pub count: u32,
    }

    #[derive(Velkable, Debug, Clone, PartialEq)]
    pub struct One<'x> {
        pub name: &'x str,
    }

    #[derive(Velkable, Debug, Clone, PartialEq)]
    #[velk(prove_covariance_manually)]
    pub struct Marked<'x, T> {
        pub items: Wrapper<'x, T>,
        pub name: &'x str,
    }
}

use shadowing::{Free, Marked, One};
use velk::Wrapper;

#[test]
fn every_form_compiles_and_works_beside_a_module_named_core() {
    four_operations!(Free { count: 1 }, |v| v.count += 1);
    four_operations!(One { name: "one" }, |v| v.name = "two");
    four_operations!(
        Marked { items: Wrapper::Borrowed(&[1u8, 2][..]), name: "marked" },
        |v| v.name = "changed"
    );
    assert_output_type!(<'a> One<'static> => One<'a>);
    assert_output_type!(<'a> Marked<'static, u8> => Marked<'a, u8>);
}
