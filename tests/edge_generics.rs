//! Declarations whose names and parameters the emitted implementation must
//! not trip over: a type parameter named like the closure parameter of
//! `transform_mut`, const parameters, and a higher-ranked function pointer
//! field under the field-by-field implementation.

#[macro_use]
mod common;

use common::round_trip;
use velk::{Velkable, Wrapper};

#[derive(Velkable, Debug, Clone, PartialEq)]
struct CallFree<F> {
    f: F,
}

#[derive(Velkable, Debug, Clone, PartialEq)]
struct CallOne<'x, F> {
    f: F,
    name: &'x str,
}

#[derive(Velkable)]
#[velk(prove_covariance_manually)]
struct CallManual<'x, F> {
    f: F,
    names: Wrapper<'x, u8>,
}

#[derive(Velkable, Debug, Clone, PartialEq)]
struct Arr<T, const N: usize> {
    items: [T; N],
}

#[derive(Velkable, Debug, Clone, PartialEq)]
struct Buf<'x, T, const N: usize> {
    items: [&'x T; N],
}

#[derive(Velkable, Debug, Clone, PartialEq)]
#[velk(prove_covariance_manually)]
struct MarkedBuf<'x, T, const N: usize> {
    items: [&'x T; N],
    len: usize,
}

#[derive(Velkable)]
#[velk(prove_covariance_manually)]
struct Hook<'x, T> {
    callback: for<'y> fn(&'y T) -> T,
    name: &'x str,
}

#[test]
fn a_type_parameter_named_f_works_under_every_form() {
    let mut free = CallFree { f: 1u8 };
    free.transform_mut(|c| c.f += 1);
    assert_eq!(round_trip(free), CallFree { f: 2 });

    let mut one = CallOne { f: 'x', name: "one" };
    one.transform_mut(|c| c.f = 'y');
    assert_eq!(one.transform_owned(), CallOne { f: 'y', name: "one" });

    let mut manual = CallManual { f: 3u32, names: Wrapper::Borrowed(&[1]) };
    manual.transform_mut(|c| c.f *= 2);
    let manual = manual.transform_owned();
    assert_eq!((manual.f, manual.names.as_slice()), (6, &[1][..]));
}

#[test]
fn const_parameters_are_kept() {
    let arr = Arr { items: [1u8, 2, 3] };
    assert_eq!(round_trip(arr.clone()), arr);
    assert_output_type!(<'a> Arr<u8, 3> => Arr<u8, 3>);

    let buf: Buf<'static, u8, 2> = Buf { items: [&1, &2] };
    assert_eq!(*buf.transform(), buf);
    assert_eq!(round_trip(buf.clone()), buf);
    assert_output_type!(<'a> Buf<'static, u8, 2> => Buf<'a, u8, 2>);

    let marked: MarkedBuf<'static, char, 1> = MarkedBuf { items: [&'m'], len: 1 };
    assert_eq!(marked.clone().transform_owned(), marked);
    assert_output_type!(<'a> MarkedBuf<'static, char, 1> => MarkedBuf<'a, char, 1>);
}

#[test]
fn a_higher_ranked_fn_pointer_field_converts_as_itself() {
    fn increment(value: &u32) -> u32 {
        value + 1
    }
    let hook = Hook { callback: increment, name: "increment" };
    let hook = hook.transform_owned();
    assert_eq!(((hook.callback)(&1), hook.name), (2, "increment"));
    let hook = round_trip(Hook { callback: increment, name: "again" });
    assert_eq!((hook.callback)(&41), 42);
}
