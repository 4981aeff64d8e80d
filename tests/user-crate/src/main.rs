//! Types deriving `Velkable` in every shape the three strategies are chosen
//! from, written as a user would write them, and each operation of the trait
//! run on them with its result checked.
//!
//! Whatever this crate is built with (the oldest supported Rust, or the newest
//! with `-D warnings` and `clippy::all` denied), the emitted implementations
//! must compile silently and behave the same.

use std::borrow::Cow;
use std::cell::Cell;
use std::fmt::Debug;
use std::rc::Rc;
use velk::{Velkable, Wrapper};

// Lifetime-free: the type is its own `Output`.

#[derive(Velkable, Debug, Clone, Copy, PartialEq)]
struct Unit;

#[derive(Velkable, Debug, Clone, Copy, PartialEq)]
struct Meters(f64);

#[derive(Velkable, Debug, Clone, PartialEq)]
struct Tagged<T: Clone + Debug, U = u8> {
    value: T,
    extra: U,
}

#[derive(Velkable, Debug, Clone, PartialEq)]
enum Shape {
    Empty,
    Circle(Meters),
    Rect { w: u32, h: u32 },
}

#[derive(Velkable, Clone, Copy)]
union Word {
    int: u32,
    bytes: [u8; 4],
}

// One lifetime, covariance visible to the compiler.

#[derive(Velkable, Debug, Clone, PartialEq)]
struct Line<'text> {
    words: Vec<&'text str>,
    note: Cow<'text, str>,
    number: usize,
}

// Copy: `make` forgets a Copy value, which is what its allowed lints are for.
#[derive(Velkable, Debug, Clone, Copy, PartialEq)]
struct Span<'text>(&'text str, u32);

#[derive(Velkable, Debug, Clone, PartialEq)]
enum Item<'src, T> {
    Word(&'src str),
    Value(T),
    Pair { key: &'src str, value: Option<&'src T> },
    End,
}

#[derive(Velkable, Clone, Copy)]
union Raw<'data> {
    text: &'data str,
    addr: usize,
}

// One lifetime hidden behind `Wrapper`: covariance proven field by field.

#[derive(Velkable, Debug, Clone, PartialEq)]
#[velk(prove_covariance_manually)]
struct Table<'data, T> {
    title: &'data str,
    rows: Wrapper<'data, T>,
    width: u8,
    fixed: &'static str,
}

#[derive(Velkable, Debug, Clone, PartialEq)]
#[velk(prove_covariance_manually)]
enum Entry<'data, T, U: Clone> {
    Blank,
    Text(Cow<'data, str>, u16),
    Cells { first: Wrapper<'data, T>, second: Wrapper<'data, T>, owned: Vec<U> },
    Nested(Box<Table<'data, T>>),
}

#[derive(Velkable, Debug, Clone, PartialEq)]
#[velk(prove_covariance_manually)]
struct Columns<'data>(Wrapper<'data, u32>, &'data [u8]);

/// `transform` views the value where it is, `make` undoes `transform_owned`,
/// and `transform_mut` runs its closure once on the value.
fn check_round_trip<T>(value: T)
where
    T: for<'a> Velkable<'a> + Clone + Debug + PartialEq,
{
    let viewed = value.transform() as *const _ as *const ();
    assert_eq!(viewed, &value as *const T as *const ());
    // SAFETY: the value was a `T` before it was converted.
    let back = unsafe { T::make(value.clone().transform_owned()) };
    assert_eq!(back, value);

    let calls = Rc::new(Cell::new(0));
    let counter = Rc::clone(&calls);
    let mut edited = value.clone();
    edited.transform_mut(move |_| counter.set(counter.get() + 1));
    assert_eq!(calls.get(), 1);
    assert_eq!(edited, value);
}

static ROWS: [u32; 3] = [1, 2, 3];

fn lifetime_free() {
    check_round_trip(Unit);
    check_round_trip(Meters(2.5));
    check_round_trip(Tagged { value: String::from("t"), extra: 7u8 });
    check_round_trip(Tagged { value: 1i64, extra: 'c' });
    for shape in [Shape::Empty, Shape::Circle(Meters(1.0)), Shape::Rect { w: 2, h: 3 }] {
        check_round_trip(shape);
    }
    let mut word = Word { int: 0x0102_0304 };
    word.transform_mut(|w| w.int = 0x0102_0305);
    // SAFETY: both fields are plain bytes of the same size.
    assert_eq!(unsafe { word.bytes }, 0x0102_0305u32.to_ne_bytes());
}

fn single_lifetime() {
    let line = Line { words: vec!["a", "b"], note: Cow::Borrowed("n"), number: 2 };
    check_round_trip(line.clone());
    // The `'a` form takes data borrowed for `'a` only.
    let local = String::from("local");
    let mut short: Line<'_> = line.clone().transform_owned();
    short.words.push(&local);
    assert_eq!(short.words, ["a", "b", "local"]);

    check_round_trip(Span("s", 1));
    for item in [
        Item::Word("w"),
        Item::Value(5u8),
        Item::Pair { key: "k", value: Some(&9) },
        Item::End,
    ] {
        check_round_trip(item);
    }

    let mut raw = Raw { text: "raw" };
    raw.transform_mut(|r| r.text = "changed");
    // SAFETY: `text` was written last.
    assert_eq!(unsafe { raw.text }, "changed");
    let view = raw.transform();
    // SAFETY: as above.
    assert_eq!(unsafe { view.text }, "changed");
    let number = Raw { addr: 7 }.transform_owned();
    // SAFETY: `addr` was written last.
    assert_eq!(unsafe { number.addr }, 7);
}

fn manual_covariance() {
    let table = Table { title: "t", rows: Wrapper::Borrowed(&ROWS), width: 4, fixed: "f" };
    check_round_trip(table.clone());
    let short = table.clone().transform_owned();
    assert!(short.rows.is_borrowed());
    assert!(table.transform().rows.is_borrowed());

    let mut edited = table.clone();
    edited.transform_mut(|t| t.rows.to_mut().push(4));
    assert_eq!(edited.rows.as_slice(), [1, 2, 3, 4]);
    assert!(!edited.rows.is_borrowed());

    let entries: [Entry<'static, u32, String>; 4] = [
        Entry::Blank,
        Entry::Text(Cow::Borrowed("x"), 3),
        Entry::Cells {
            first: Wrapper::Borrowed(&ROWS),
            second: Wrapper::Owned(vec![8]),
            owned: vec![String::from("o")],
        },
        Entry::Nested(Box::new(table)),
    ];
    for entry in entries {
        check_round_trip(entry);
    }

    check_round_trip(Columns(Wrapper::Borrowed(&ROWS), b"bytes"));
}

fn main() {
    lifetime_free();
    single_lifetime();
    manual_covariance();
    println!("every strategy compiled and ran");
}
