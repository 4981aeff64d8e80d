//! Types without lifetime parameters are their own `Output`: every operation
//! hands its argument back.

#[macro_use]
mod common;

use common::round_trip;
use velk::Velkable;

#[derive(Velkable, Debug, Clone, PartialEq)]
struct Unit;

#[derive(Velkable, Debug, Clone, PartialEq)]
struct Tuple(u8, String);

#[derive(Velkable, Debug, Clone, PartialEq)]
pub struct Record {
    id: u32,
    name: String,
    tags: Vec<String>,
    pair: (i8, char),
    nested: Option<Box<Record>>,
    text: &'static str,
}

#[derive(Velkable, Debug, Clone, PartialEq)]
enum Shape {
    Empty,
    Circle(f64),
    Rect { w: u32, h: u32 },
}

#[derive(Velkable, Clone, Copy)]
union Word {
    int: u32,
    bytes: [u8; 4],
}

#[derive(Velkable, Debug, Clone, PartialEq)]
struct Pair<T, U> {
    left: T,
    right: U,
}

// Without a lifetime the marker has nothing to prove and is not looked at.
#[derive(Velkable, Debug, Clone, PartialEq)]
#[velk(prove_covariance_manually)]
struct Marked<T>(T);

fn record() -> Record {
    Record {
        id: 7,
        name: "seven".to_string(),
        tags: vec!["odd".to_string(), "prime".to_string()],
        pair: (-1, 'x'),
        nested: Some(Box::new(Record {
            id: 1,
            name: String::new(),
            tags: Vec::new(),
            pair: (0, '0'),
            nested: None,
            text: "",
        })),
        text: "static",
    }
}

/// Every operation must give back exactly the value it was handed.
macro_rules! check_identity {
    ($($value:expr),* $(,)?) => {$({
        let value = $value;
        assert_eq!(*value.transform(), value);
        assert_eq!(value.clone().transform_owned(), value);
        assert_eq!(round_trip(value.clone()), value);
    })*};
}

#[test]
fn every_operation_hands_the_value_back() {
    check_identity!(
        Unit,
        Tuple(3, "three".to_string()),
        record(),
        Shape::Empty,
        Shape::Circle(1.5),
        Shape::Rect { w: 2, h: 3 },
        Pair { left: "left", right: vec![1u8, 2] },
        Pair { left: Some(Shape::Empty), right: () },
        Marked(Tuple(0, String::new())),
    );
}

#[test]
fn a_union_keeps_its_bytes() {
    let word = Word { int: u32::from_ne_bytes([1, 2, 3, 4]) };
    // SAFETY: both fields are plain bytes of the same size.
    unsafe {
        assert_eq!(word.transform().bytes, [1, 2, 3, 4]);
        assert_eq!(word.transform_owned().int, word.int);
        assert_eq!(round_trip(word).bytes, [1, 2, 3, 4]);
    }
}

#[test]
fn transform_mut_changes_the_value_in_place() {
    let mut value = record();
    value.transform_mut(|r| {
        r.name.push('!');
        r.tags.clear();
    });
    assert_eq!(value.name, "seven!");
    assert!(value.tags.is_empty());

    let mut shape = Shape::Empty;
    shape.transform_mut(|s| *s = Shape::Rect { w: 1, h: 1 });
    assert_eq!(shape, Shape::Rect { w: 1, h: 1 });
}

#[test]
fn output_is_the_type_itself() {
    assert_output_type!(<'a> Unit => Unit);
    assert_output_type!(<'a> Record => Record);
    assert_output_type!(<'a> Word => Word);
    assert_output_type!(<'a> Pair<&'static str, Vec<u8>> => Pair<&'static str, Vec<u8>>);
    assert_output_type!(<'a> Marked<u8> => Marked<u8>);
}
