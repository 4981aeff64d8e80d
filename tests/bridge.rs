//! Tokens the implementation copies from the declaration come back as the
//! compiler's own: raw identifiers and literal forms exactly as written.

use velk::Velkable;

// Field names are written into the patterns and constructors, and field types
// (array lengths included) into the where clause and the conversions.
#[derive(Velkable, Debug, Clone, PartialEq)]
#[velk(prove_covariance_manually)]
struct Keywords<'data, r#T> {
    r#type: &'data str,
    r#match: [u8; 0x2],
    r#fn: Option<&'data [r#T; 1_0]>,
    r#in: [r#T; b'\x02' as usize],
}

#[derive(Velkable, Debug, Clone, PartialEq)]
#[velk(prove_covariance_manually)]
enum r#Enum<'data> {
    r#Ref(&'data str),
    r#Named { r#ref: &'data str },
}

#[test]
fn raw_identifiers_and_literals_survive_the_round_trip() {
    static TEN: [u8; 10] = [0; 10];
    let value = Keywords { r#type: "t", r#match: [1, 2], r#fn: Some(&TEN), r#in: [3u8, 4] };
    assert_eq!(value.clone().transform_owned(), value);
    assert_eq!(*value.transform(), value);
    for variant in [r#Enum::r#Ref("r"), r#Enum::r#Named { r#ref: "n" }] {
        assert_eq!(variant.clone().transform_owned(), variant);
    }
}
