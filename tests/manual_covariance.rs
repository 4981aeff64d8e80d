//! Types marked `#[velk(prove_covariance_manually)]`: `transform_owned`
//! rebuilds the value field by field through each field type's own
//! implementation, which is what proves covariance for fields (like a
//! `Wrapper`) whose variance the compiler cannot see.

#[macro_use]
mod common;

use common::round_trip;
use std::borrow::Cow;
use velk::{Velkable, Wrapper};

#[derive(Velkable)]
#[velk(prove_covariance_manually)]
struct Holder<'data, T> {
    items: Wrapper<'data, T>,
    count: u32,
}

#[derive(Velkable, Debug, Clone, PartialEq)]
#[velk(prove_covariance_manually)]
enum Slot<'data, T> {
    Vacant,
    One(&'data T),
    Keyed { key: &'data str, value: T },
}

#[derive(Velkable, Debug, Clone, PartialEq)]
#[velk(prove_covariance_manually)]
struct Name<'data> {
    text: &'data str,
}

#[derive(Velkable, Debug, Clone, PartialEq)]
#[velk(prove_covariance_manually)]
struct Label<'data>(&'data str, u8);

// The same field type twice puts the same bound into the where clause twice.
#[derive(Velkable)]
#[velk(prove_covariance_manually)]
struct Twice<'data, T> {
    first: Wrapper<'data, T>,
    second: Wrapper<'data, T>,
}

// Every kind of field at once: one naming `T` inside containers, one holding
// the lifetime without naming `T`, and fields that are moved unchanged.
#[derive(Velkable)]
#[velk(prove_covariance_manually)]
struct Catalog<'data, T> {
    entries: Wrapper<'data, T>,
    title: Cow<'data, str>,
    fallback: Option<&'data T>,
    pages: Vec<Wrapper<'data, T>>,
    source: &'static str,
    count: usize,
}

// Attributes on variants and fields, and discriminants, are left out of the
// implementation.
#[derive(Velkable, Debug, Clone, PartialEq)]
#[velk(prove_covariance_manually)]
#[repr(u8)]
enum Level<'data> {
    Low(#[allow(unused)] &'data str) = 1,
    #[allow(unused)]
    High {
        #[allow(unused)]
        note: &'data str,
        rank: u8,
    } = 2,
}

// Derived implementations compose: these fields convert through the
// implementations derived above.
#[derive(Velkable)]
#[velk(prove_covariance_manually)]
struct Outer<'data, T> {
    holder: Holder<'data, T>,
    slots: Vec<Slot<'data, T>>,
}

// The square brackets delimit the marker's argument list as well as
// parentheses do.
#[derive(Velkable, Debug, Clone, PartialEq)]
#[velk[prove_covariance_manually]]
struct Bracketed<'data, T> {
    items: Option<&'data T>,
}

static NUMBERS: [u32; 3] = [1, 2, 3];

fn holder() -> Holder<'static, u32> {
    Holder { items: Wrapper::Borrowed(&NUMBERS), count: 3 }
}

fn catalog() -> Catalog<'static, u32> {
    Catalog {
        entries: Wrapper::Owned(vec![4, 5]),
        title: Cow::Owned("catalog".to_string()),
        fallback: Some(&NUMBERS[0]),
        pages: vec![Wrapper::Borrowed(&NUMBERS[1..]), Wrapper::Owned(vec![6])],
        source: "static",
        count: 2,
    }
}

fn slots() -> Vec<Slot<'static, String>> {
    static SHARED: String = String::new();
    vec![
        Slot::Vacant,
        Slot::One(&SHARED),
        Slot::Keyed { key: "key", value: "value".to_string() },
    ]
}

fn levels() -> [Level<'static>; 2] {
    [Level::Low("low"), Level::High { note: "high", rank: 9 }]
}

fn assert_same_catalog(a: &Catalog<'_, u32>, b: &Catalog<'_, u32>) {
    assert_eq!(a.entries, b.entries);
    assert_eq!(a.title, b.title);
    assert_eq!(a.fallback, b.fallback);
    assert_eq!(a.pages.len(), b.pages.len());
    for (x, y) in a.pages.iter().zip(&b.pages) {
        assert_eq!(x, y);
    }
    assert_eq!((a.source, a.count), (b.source, b.count));
}

#[test]
fn transform_views_every_field_unchanged() {
    let value = holder();
    let view = value.transform();
    assert_eq!(view.items, value.items);
    assert!(view.items.is_borrowed());
    assert_eq!(view.count, 3);

    let value = catalog();
    assert_same_catalog(value.transform(), &value);
    for slot in slots() {
        assert_eq!(*slot.transform(), slot);
    }
    assert_eq!(*Label("l", 1).transform(), Label("l", 1));
}

#[test]
fn transform_owned_rebuilds_every_variant_with_every_field() {
    for slot in slots() {
        assert_eq!(slot.clone().transform_owned(), slot);
    }
    for level in levels() {
        assert_eq!(level.clone().transform_owned(), level);
    }
    assert_eq!(Name { text: "n" }.transform_owned(), Name { text: "n" });
    assert_eq!(Label("l", 1).transform_owned(), Label("l", 1));
    assert_same_catalog(&catalog().transform_owned(), &catalog());

    let twice = Twice { first: Wrapper::Borrowed(&NUMBERS[..1]), second: Wrapper::Owned(vec![9]) };
    let twice = twice.transform_owned();
    assert_eq!((twice.first.as_slice(), twice.second.as_slice()), (&[1][..], &[9][..]));

    let outer = Outer { holder: holder(), slots: vec![Slot::One(&NUMBERS[2]), Slot::Vacant] };
    let outer = outer.transform_owned();
    assert_eq!(outer.holder.items, holder().items);
    assert_eq!(outer.slots, [Slot::One(&3), Slot::Vacant]);

    let bracketed = Bracketed { items: Some(&'b') };
    assert_eq!(bracketed.clone().transform_owned(), bracketed);
}

#[test]
fn make_undoes_transform_owned() {
    let value = round_trip(holder());
    assert_eq!((value.items.as_slice(), value.count), (&NUMBERS[..], 3));
    // Owned vectors and strings inside: a second drop would be a double free.
    assert_same_catalog(&round_trip(catalog()), &catalog());
    for slot in slots() {
        assert_eq!(round_trip(slot.clone()), slot);
    }
    for level in levels() {
        assert_eq!(round_trip(level.clone()), level);
    }
}

#[test]
fn transform_mut_changes_are_visible_afterwards() {
    let mut value = holder();
    value.transform_mut(|h| {
        h.items.to_mut().push(4);
        h.count += 1;
    });
    assert_eq!(value.items.as_slice(), [1, 2, 3, 4]);
    assert_eq!(value.count, 4);

    let mut slot: Slot<'static, String> = Slot::Vacant;
    slot.transform_mut(|s| *s = Slot::Keyed { key: "set", value: "inside".to_string() });
    assert_eq!(slot, Slot::Keyed { key: "set", value: "inside".to_string() });
}

#[test]
fn output_is_the_type_at_the_shorter_lifetime() {
    assert_output_type!(<'a> Holder<'static, u8> => Holder<'a, u8>);
    assert_output_type!(<'a> Slot<'static, String> => Slot<'a, String>);
    assert_output_type!(<'a> Name<'static> => Name<'a>);
    assert_output_type!(<'a> Twice<'static, u8> => Twice<'a, u8>);
    assert_output_type!(<'a> Catalog<'static, u8> => Catalog<'a, u8>);
    assert_output_type!(<'a> Outer<'static, u8> => Outer<'a, u8>);
}
