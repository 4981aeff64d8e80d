//! Types with one lifetime parameter: `Output` is the type at `'a`, and the
//! compiler's variance check proves the shortening.

#[macro_use]
mod common;

use common::round_trip;
use std::borrow::Cow;
use velk::Velkable;

#[derive(Velkable, Debug, Clone, PartialEq)]
struct View<'data, T> {
    items: &'data [T],
    label: &'data str,
    count: usize,
}

#[derive(Velkable, Debug, Clone, PartialEq)]
enum Token<'src> {
    Word(&'src str),
    Number(u64),
    Pair { key: &'src str, value: Cow<'src, str> },
    End,
}

#[derive(Velkable, Debug, Clone, PartialEq)]
struct Name<'data>(&'data str);

// Owns heap data at both lifetimes: a `make` that dropped its argument as well
// as returning it would free these twice.
#[derive(Velkable, Debug, Clone, PartialEq)]
struct Owner<'data> {
    text: Cow<'data, str>,
    list: Vec<&'data str>,
    boxed: Box<Option<&'data u8>>,
}

#[derive(Velkable, Clone, Copy)]
union Slot<'x> {
    int: usize,
    text: &'x str,
}

fn tokens() -> Vec<Token<'static>> {
    vec![
        Token::Word("word"),
        Token::Number(42),
        Token::Pair { key: "k", value: Cow::Owned("v".to_string()) },
        Token::Pair { key: "k", value: Cow::Borrowed("b") },
        Token::End,
    ]
}

fn owner() -> Owner<'static> {
    Owner {
        text: Cow::Owned("owned".to_string()),
        list: vec!["a", "b"],
        boxed: Box::new(Some(&8)),
    }
}

#[test]
fn transform_views_the_same_value() {
    let view: View<'static, u16> = View { items: &[1, 2], label: "two", count: 2 };
    let short: &View<'_, u16> = view.transform();
    assert_eq!(*short, view);
    for token in tokens() {
        assert_eq!(*token.transform(), token);
    }
    assert_eq!(*owner().transform(), owner());
}

#[test]
fn transform_owned_keeps_every_field_of_every_variant() {
    for token in tokens() {
        assert_eq!(token.clone().transform_owned(), token);
    }
    assert_eq!(Name("n").transform_owned(), Name("n"));
    assert_eq!(owner().transform_owned(), owner());
}

#[test]
fn make_undoes_transform_owned() {
    for token in tokens() {
        assert_eq!(round_trip(token.clone()), token);
    }
    assert_eq!(round_trip(owner()), owner());
    let view: View<'static, char> = View { items: &['v'], label: "v", count: 1 };
    assert_eq!(round_trip(view.clone()), view);
}

#[test]
fn transform_mut_changes_are_visible_afterwards() {
    let mut token = Token::Word("before");
    token.transform_mut(|t| *t = Token::Pair { key: "after", value: Cow::Borrowed("x") });
    assert_eq!(token, Token::Pair { key: "after", value: Cow::Borrowed("x") });

    let mut value = owner();
    value.transform_mut(|o| {
        o.list.push("c");
        o.text.to_mut().push('!');
    });
    assert_eq!(value.list, ["a", "b", "c"]);
    assert_eq!(value.text, "owned!");
}

#[test]
fn a_union_keeps_its_active_field() {
    let slot = Slot { text: "text" };
    // SAFETY: `text` is the field that was written.
    unsafe {
        assert_eq!(slot.transform().text, "text");
        assert_eq!(slot.transform_owned().text, "text");
        assert_eq!(round_trip(slot).text, "text");
        assert_eq!(Slot { int: 5 }.transform_owned().int, 5);
    }
}

#[test]
fn output_is_the_type_at_the_shorter_lifetime() {
    assert_output_type!(<'a> View<'static, u8> => View<'a, u8>);
    assert_output_type!(<'a> Token<'static> => Token<'a>);
    assert_output_type!(<'a> Name<'static> => Name<'a>);
    assert_output_type!(<'a> Slot<'static> => Slot<'a>);
}
