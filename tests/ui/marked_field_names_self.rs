// Under the marker, a field that names `Self` is moved unchanged, as a field
// without the lifetime is; that needs covariance the compiler cannot see here.
use velk::{Velkable, Wrapper};

#[derive(Velkable)]
#[velk(prove_covariance_manually)]
struct List<'x> {
    rows: Wrapper<'x, u8>,
    next: Option<Box<Self>>,
}

fn main() {}
