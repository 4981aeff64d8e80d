//! Type parameters with bounds, defaults and attributes, under each way of
//! implementing the trait.

#[macro_use]
mod common;

use common::round_trip;
use std::fmt::Debug;
use velk::{Velkable, Wrapper};

// The default is left out of the implementation's generics, the bound kept.
#[derive(Velkable, Debug, Clone, PartialEq)]
struct One<'x, T: Clone = u8> {
    value: T,
    name: &'x str,
}

#[derive(Velkable, Debug, Clone, PartialEq)]
struct Colon<T:> {
    value: T,
}

// Only this derive: std's derives drop the attribute from their copies of `t`.
#[derive(Velkable)]
struct Lower<#[allow(non_camel_case_types)] t> {
    value: t,
}

#[derive(Velkable, Debug, PartialEq)]
struct Both<'x, T: Clone + Debug, U: ?Sized + 'static = str> {
    left: T,
    right: &'x U,
}

#[derive(Velkable)]
#[velk(prove_covariance_manually)]
struct Sorted<'x, T: Ord + Clone = u32> {
    items: Wrapper<'x, T>,
    best: Option<&'x T>,
}

#[derive(Velkable, Clone, Copy)]
union Either<T: Copy, U: Copy> {
    left: T,
    right: U,
}

#[test]
fn bounded_and_defaulted_parameters_work_with_every_operation() {
    let one: One<'static> = One { value: 3, name: "three" };
    assert_eq!(*one.transform(), one);
    assert_eq!(one.clone().transform_owned(), one);
    assert_eq!(round_trip(one.clone()), one);

    let both: Both<'static, Vec<u8>> = Both { left: vec![1], right: "str" };
    assert_eq!(both.transform_owned(), Both { left: vec![1], right: "str" });
    let both: Both<'static, char, [u8]> = Both { left: 'c', right: &[1, 2] };
    assert_eq!(round_trip(both), Both { left: 'c', right: &[1u8, 2][..] });

    assert_eq!(Colon { value: "v" }.transform_owned(), Colon { value: "v" });
    let mut lower = Lower { value: 1u8 };
    lower.transform_mut(|l| l.value = 2);
    assert_eq!(lower.transform_owned().value, 2);

    let sorted: Sorted<'static> = Sorted { items: Wrapper::Owned(vec![2, 1]), best: Some(&1) };
    let sorted = sorted.transform_owned();
    assert_eq!((sorted.items.as_slice(), sorted.best), (&[2, 1][..], Some(&1)));

    let right: Either<u16, i16> = Either { right: -1 };
    let left: Either<u16, i16> = Either { left: 1 };
    // SAFETY: each reads the field that was written.
    unsafe {
        assert_eq!(round_trip(right).right, -1);
        assert_eq!(left.transform_owned().left, 1);
    }
}

#[test]
fn outputs_keep_the_type_arguments() {
    assert_output_type!(<'a> One<'static> => One<'a, u8>);
    assert_output_type!(<'a> Both<'static, u8, [u8]> => Both<'a, u8, [u8]>);
    assert_output_type!(<'a> Sorted<'static, i8> => Sorted<'a, i8>);
    assert_output_type!(<'a> Either<u8, char> => Either<u8, char>);
}
