//! What the README's table "When it does not compile" says to write instead
//! of each declaration in tests/ui/ that the marked form cannot take: each
//! compiles, and shortens its lifetime as the table promises.
//!
//! The table's other remedies have tests of their own: the marker for a field
//! whose covariance the compiler cannot see (`Holder` in
//! manual_covariance.rs), a field type's own derived implementation (`Outer`
//! there), one lifetime for every borrow (`View` in single_lifetime.rs), a
//! union without the marker (`Slot` there), and `extern crate velk;` in a
//! 2015-edition crate (tests/edition-2015).

use velk::{Velkable, Wrapper};

static BYTES: [u8; 3] = [1, 2, 3];

// `S::Buf<'x>` gets no bound of its own; the qualified path does.
trait Storage: 'static {
    type Buf<'x>;
}

struct Borrowing;

impl Storage for Borrowing {
    type Buf<'x> = Wrapper<'x, u8>;
}

#[derive(Velkable)]
#[velk(prove_covariance_manually)]
struct Document<'x, S: Storage> {
    buf: <S as Storage>::Buf<'x>,
}

#[test]
fn a_qualified_associated_type_path_converts_through_its_implementation() {
    let stored: Document<'static, Borrowing> = Document { buf: Wrapper::Borrowed(&BYTES) };
    let short = stored.transform_owned();
    assert!(short.buf.is_borrowed());
    assert_eq!(short.buf.as_slice(), BYTES);
}

// `(&'static str, &'x str)` split into a field that is moved unchanged and
// one converted through its implementation.
#[derive(Velkable)]
#[velk(prove_covariance_manually)]
struct Entry<'x> {
    key: &'static str,
    value: &'x str,
    rows: Wrapper<'x, u8>,
}

#[test]
fn a_static_part_in_a_field_of_its_own_stays_static() {
    let stored: Entry<'static> = Entry { key: "key", value: "stored", rows: Wrapper::Borrowed(&BYTES) };
    let local = String::from("local");
    let mut short = stored.transform_owned();
    short.value = &local;
    let key: &'static str = short.key;
    assert_eq!((key, short.value, short.rows.as_slice()), ("key", "local", &BYTES[..]));
}

// The type's own name in place of `Self`: the field names the lifetime and is
// converted through the type's implementation.
#[derive(Velkable)]
#[velk(prove_covariance_manually)]
struct List<'x> {
    rows: Wrapper<'x, u8>,
    next: Option<Box<List<'x>>>,
}

#[test]
fn a_field_naming_its_own_type_converts_every_link() {
    let tail = List { rows: Wrapper::Owned(vec![4]), next: None };
    let stored: List<'static> = List { rows: Wrapper::Borrowed(&BYTES), next: Some(Box::new(tail)) };
    let short = stored.transform_owned();
    assert!(short.rows.is_borrowed());
    let next = short.next.expect("the tail is kept");
    assert_eq!((next.rows.as_slice(), next.next.is_none()), (&[4][..], true));
}

// A recursive generic type implements the trait by hand: the children are
// converted by the implementation itself, with no where-bound that asks for
// it.
enum Tree<'x, T> {
    Leaf(Wrapper<'x, T>),
    Node(Vec<Tree<'x, T>>),
}

// SAFETY: `Output` is `Tree` at `'a`, and `transform_owned` shows in safe code
// that every variant converts to it unchanged, so `Tree` is covariant in its
// lifetime and the two forms share their layout.
unsafe impl<'a, T: 'static> Velkable<'a> for Tree<'static, T> {
    type Output = Tree<'a, T>;

    fn transform(&'a self) -> &'a Self::Output {
        // SAFETY: as for the impl: the two types differ in their lifetime only.
        unsafe { &*(self as *const Self).cast::<Self::Output>() }
    }

    fn transform_owned(self) -> Self::Output {
        match self {
            Tree::Leaf(rows) => Tree::Leaf(rows.transform_owned()),
            Tree::Node(children) => Tree::Node(children.into_iter().map(Tree::transform_owned).collect()),
        }
    }

    unsafe fn make(this: Self::Output) -> Self {
        let this = std::mem::ManuallyDrop::new(this);
        // SAFETY: the caller vouches that the value is valid for `'static`;
        // the two types differ in their lifetime only.
        std::ptr::read((&*this as *const Self::Output).cast::<Self>())
    }

    fn transform_mut<F>(&'a mut self, f: F)
    where
        F: 'static + for<'b> FnOnce(&'b mut Self::Output),
    {
        // SAFETY: as in `transform`; `f` is `'static` and cannot store a
        // shorter-lived borrow in the tree.
        f(unsafe { &mut *(self as *mut Self).cast::<Self::Output>() })
    }
}

fn leaves<T: Copy>(tree: &Tree<'_, T>) -> Vec<T> {
    match tree {
        Tree::Leaf(rows) => rows.as_slice().to_vec(),
        Tree::Node(children) => children.iter().flat_map(leaves).collect(),
    }
}

#[test]
fn a_recursive_generic_type_implemented_by_hand_converts_every_level() {
    let stored: Tree<'static, u8> =
        Tree::Node(vec![Tree::Leaf(Wrapper::Borrowed(&BYTES)), Tree::Node(vec![Tree::Leaf(Wrapper::Owned(vec![4]))])]);
    assert_eq!(leaves(stored.transform()), [1, 2, 3, 4]);
    let mut stored = stored;
    stored.transform_mut(|tree| {
        if let Tree::Node(children) = tree {
            children.push(Tree::Leaf(Wrapper::Owned(vec![5])));
        }
    });
    let short = stored.transform_owned();
    assert_eq!(leaves(&short), [1, 2, 3, 4, 5]);
    // SAFETY: every borrow in the tree is of a static.
    let back: Tree<'static, u8> = unsafe { Velkable::make(short) };
    assert_eq!(leaves(&back), [1, 2, 3, 4, 5]);
}

// A borrow held through the type's lifetime rather than a type parameter:
// the value is built at `'static` and shortened, and then takes the
// short-lived text.
#[derive(Velkable)]
struct Labelled<'x, T: ?Sized> {
    label: &'x str,
    value: &'x T,
}

#[test]
fn a_borrow_through_the_lifetime_takes_short_lived_data_once_shortened() {
    let stored: Labelled<'static, str> = Labelled { label: "stored", value: "forever" };
    let text = String::from("short-lived");
    let mut short = stored.transform_owned();
    short.value = text.as_str();
    assert_eq!((short.label, short.value), ("stored", "short-lived"));
}
