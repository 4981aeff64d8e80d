// A `velk` attribute that is not exactly the marker is ignored without a
// word: these types get the plain form, which cannot see through `Wrapper`.
use velk::{Velkable, Wrapper};

#[derive(Velkable)]
#[velk(prove_covariance)]
struct Shortened<'x> {
    items: Wrapper<'x, u8>,
}

#[derive(Velkable)]
#[velk(prove_covariance_manualy)]
struct Misspelled<'x> {
    items: Wrapper<'x, u8>,
}

#[derive(Velkable)]
#[velk(prove_covariance_manually = true)]
struct WithValue<'x> {
    items: Wrapper<'x, u8>,
}

fn main() {}
