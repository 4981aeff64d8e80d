//! Only an attribute whose argument list is exactly the identifier
//! `prove_covariance_manually` selects the field-by-field implementation;
//! every other `velk` attribute is passed over without a word.
//!
//! A type holding a field type without any implementation of the trait tells
//! the two apart: only the default implementation, which demands nothing of
//! its fields, compiles and runs for it.

use velk::{Velkable, Wrapper};

#[derive(Debug, Clone, PartialEq)]
struct NoImpl(u8);

#[derive(Velkable, Debug, Clone, PartialEq)]
#[velk(prove_covariance_manually, other)]
struct ExtraArgument<'x, T> {
    value: T,
    name: &'x str,
}

#[derive(Velkable, Debug, Clone, PartialEq)]
#[velk(other)]
struct OtherArgument<'x, T> {
    value: T,
    name: &'x str,
}

#[derive(Velkable, Debug, Clone, PartialEq)]
#[velk]
struct NoArguments<'x, T> {
    value: T,
    name: &'x str,
}

#[derive(Velkable, Debug, Clone, PartialEq)]
#[velk(r#prove_covariance_manually)]
struct RawIdentifier<'x, T> {
    value: T,
    name: &'x str,
}

#[derive(Velkable, Debug, Clone, PartialEq)]
#[velk = "prove_covariance_manually"]
struct NameValue<'x, T> {
    value: T,
    name: &'x str,
}

// The first attribute that passes counts, wherever it stands: a `Wrapper`
// field compiles under the field-by-field implementation only.
#[derive(Velkable)]
#[velk(other)]
#[doc = "documented"]
#[velk(prove_covariance_manually)]
struct LateMarker<'x, T> {
    items: Wrapper<'x, T>,
}

macro_rules! check_default_form {
    ($($ty:ident),*) => {$({
        let value = $ty { value: NoImpl(1), name: "n" };
        assert_eq!(*value.transform(), value);
        assert_eq!(value.clone().transform_owned(), value);
    })*};
}

#[test]
fn attributes_other_than_the_exact_marker_keep_the_default_form() {
    check_default_form!(ExtraArgument, OtherArgument, NoArguments, RawIdentifier, NameValue);
}

#[test]
fn a_marker_after_other_attributes_still_counts() {
    let value = LateMarker { items: Wrapper::Owned(vec![NoImpl(2)]) };
    assert_eq!(value.transform_owned().items.as_slice(), [NoImpl(2)]);
}
