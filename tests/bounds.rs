//! The declaration's bounds, carried into the implementation: its where
//! clause, and bounds that name the type's own lifetime, taken at `'static`.

#[macro_use]
mod common;

use std::fmt::Debug;
use velk::{Velkable, Wrapper};

// Lifetime-free: the impl for `Sorted<T>` needs `T: Ord` to name the type.
#[derive(Velkable, Debug, Clone, PartialEq)]
struct Sorted<T>
where
    T: Ord,
{
    items: Vec<T>,
}

// `'x` in a parameter's bounds: the impl has no `'x`, so it says `T: 'static`.
#[derive(Velkable, Debug, Clone, PartialEq)]
struct Tied<'x, T: 'x> {
    value: &'x T,
}

#[derive(Velkable, Debug, Clone, PartialEq)]
struct View<'x, T: 'x + Clone>
where
    T: Default,
{
    data: &'x [T],
}

// A predicate with a binder of its own, and one naming the lifetime, under
// the field-by-field form, where they stand before the field bounds.
#[derive(Velkable, Debug, Clone)]
#[velk(prove_covariance_manually)]
struct Marked<'x, T>
where
    for<'b> &'b T: Debug,
    T: Clone + 'x,
{
    items: Wrapper<'x, T>,
    name: &'x str,
}

#[test]
fn declarations_with_bounds_get_implementations_that_work() {
    four_operations!(Sorted { items: vec![1, 2] }, |s| s.items.push(3));
    four_operations!(Tied { value: &7u8 }, |t| t.value = &8);
    four_operations!(View { data: &[1u16, 2][..] }, |v| v.data = &[]);
    four_operations!(
        Marked { items: Wrapper::Borrowed(&[1u8, 2][..]), name: "marked" },
        |m| m.name = "changed"
    );

    assert_output_type!(<'a> Sorted<u8> => Sorted<u8>);
    assert_output_type!(<'a> Tied<'static, u8> => Tied<'a, u8>);
    assert_output_type!(<'a> View<'static, u8> => View<'a, u8>);
    assert_output_type!(<'a> Marked<'static, u8> => Marked<'a, u8>);

    // The shortened form takes data that lives shorter than `'static`.
    let local = [5u16, 6];
    let mut view: View<'_, u16> = View { data: &[1u16][..] }.transform_owned();
    view.data = &local;
    assert_eq!(view.data, [5, 6]);
}
