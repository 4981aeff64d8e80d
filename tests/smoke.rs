//! The derive is registered under its name with the helper attribute `velk`,
//! and accepts structs, enums and unions of every shape the three ways of
//! implementing the trait are chosen from.

use std::borrow::Cow;
use velk::{Velkable, Wrapper};

#[derive(Velkable, Debug, PartialEq)]
struct Plain {
    id: u32,
}

#[derive(Velkable, Debug, PartialEq)]
enum Borrowed<'data> {
    Text(&'data str),
    Owned(Cow<'data, str>),
}

#[derive(Velkable)]
#[velk(prove_covariance_manually)]
struct Marked<'data, T> {
    items: Wrapper<'data, T>,
}

#[derive(Velkable, Clone, Copy)]
union Bits {
    int: u32,
    bytes: [u8; 4],
}

#[test]
fn derived_types_stay_usable() {
    assert_eq!(Plain { id: 3 }, Plain { id: 3 });
    assert_eq!(Borrowed::Text("a"), Borrowed::Text("a"));
    assert_ne!(Borrowed::Text("a"), Borrowed::Owned(Cow::Borrowed("b")));
    let marked = Marked { items: Wrapper::Owned(vec![1u8]) };
    assert_eq!(marked.items.as_slice(), [1]);
    let bits = Bits { int: u32::from_ne_bytes([1, 2, 3, 4]) };
    // SAFETY: both fields are plain bytes of the same size.
    assert_eq!(unsafe { bits.bytes }, [1, 2, 3, 4]);
}
