//! Zero-copy types deriving `Velkable`, one for each way the derive
//! implements the trait, and what each operation of the trait does for them.
//!
//! The data is parsed once from a `'static` text without copying it. The
//! trait then hands it out as if it borrowed for a shorter lifetime `'a`,
//! which is what lets it mix with data that lives only as long as a call.

use std::borrow::Cow;
use velk::{Velkable, Wrapper};

/// No lifetime parameter: the type is its own `Output`.
#[derive(Velkable, Debug, Clone, PartialEq)]
pub struct Point {
    pub x: i32,
    pub y: i32,
}

/// One lifetime, visibly covariant: the compiler itself proves that a
/// `Record<'static>` may be used as a `Record<'a>`.
#[derive(Velkable, Debug, Clone, PartialEq)]
pub struct Record<'data> {
    pub name: &'data str,
    pub tags: Vec<&'data str>,
    pub note: Cow<'data, str>,
    pub at: Point,
}

/// One lifetime, but `Wrapper` hides its covariance from the compiler: the
/// marker asks the derive to prove it field by field, through `Wrapper`'s
/// own implementation of the trait.
#[derive(Velkable, Debug)]
#[velk(prove_covariance_manually)]
pub struct Table<'data, T> {
    pub title: &'data str,
    pub rows: Wrapper<'data, T>,
}

static SOURCE: &str = "ada:admin,dev:wrote the first program:3,4";

/// Borrows every text field from `source`; only the note may be copied.
fn parse(source: &'static str) -> Option<Record<'static>> {
    let mut parts = source.splitn(4, ':');
    let name = parts.next()?;
    let tags = parts.next()?.split(',').collect();
    let note = Cow::Borrowed(parts.next()?);
    let (x, y) = parts.next()?.split_once(',')?;
    let at = Point { x: x.parse().ok()?, y: y.parse().ok()? };
    Some(Record { name, tags, note, at })
}

/// Takes a record and a label of the same, short, lifetime.
fn describe<'a>(record: &'a Record<'a>, label: &'a str) -> String {
    format!("{}: {} [{}] at ({}, {})", label, record.name, record.tags.join(", "), record.at.x, record.at.y)
}

fn main() {
    let record = parse(SOURCE).expect("the built-in text parses");

    // transform: view a `&Record<'static>` as a `&Record<'a>`, here next to a
    // label that lives only for this block.
    {
        let label = String::from("viewed");
        println!("{}", describe(record.transform(), &label));
    }

    // transform_owned: the `'a` form accepts data borrowed for `'a` only.
    let visitor = String::from("guest");
    let mut short: Record<'_> = record.clone().transform_owned();
    short.tags.push(&visitor);
    println!("{}", describe(&short, "shortened"));

    // make: back to `'static`. Sound only because everything this value
    // borrows is itself 'static, which is why `make` is unsafe.
    let again: Record<'static> = unsafe { Record::make(record.clone().transform_owned()) };
    assert_eq!(again, record);
    println!("made back to 'static: {:?}", again.name);

    // transform_mut: change the value seen in its `'a` form. The closure is
    // 'static, so it can only store data that lives at least that long.
    let mut edited = record.clone();
    edited.transform_mut(|r| {
        r.note.to_mut().push_str(" (edited)");
        r.at.x += 1;
    });
    println!("edited note: {}, x = {}", edited.note, edited.at.x);

    // A lifetime-free type: every operation hands the value back unchanged.
    let point = Point { x: 1, y: 2 };
    assert_eq!(*point.transform(), point);
    println!("point stays {:?}", point.clone().transform_owned());

    // The manually proven type: rows converted through Wrapper's own
    // implementation, a borrowed slice staying borrowed.
    static ROWS: [u32; 3] = [10, 20, 30];
    let mut table = Table { title: "scores", rows: Wrapper::Borrowed(&ROWS) };
    let view = table.transform();
    println!("{} (borrowed: {}): {:?}", view.title, view.rows.is_borrowed(), view.rows.as_slice());
    table.transform_mut(|t| t.rows.to_mut().push(40));
    let owned = table.transform_owned();
    println!("{} (borrowed: {}): {:?}", owned.title, owned.rows.is_borrowed(), owned.rows.as_slice());
}
