// Under the marker, a field type that names `'static` beside the lifetime is
// checked with its `'static` taken as `'a` too.
use velk::Velkable;

#[derive(Velkable)]
#[velk(prove_covariance_manually)]
struct Entry<'x> {
    pair: (&'static str, &'x str),
}

fn main() {}
