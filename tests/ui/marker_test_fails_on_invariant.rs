// Attributes that are not exactly the marker select the default
// implementation, which cannot show that a `Wrapper` field is covariant.
use velk::{Velkable, Wrapper};

#[derive(Velkable)]
#[velk(prove_covariance_manually, other)]
struct ExtraArgument<'x> {
    items: Wrapper<'x, u8>,
}

#[derive(Velkable)]
#[velk(r#prove_covariance_manually)]
struct RawIdentifier<'x> {
    items: Wrapper<'x, u8>,
}

fn main() {}
