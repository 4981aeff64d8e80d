// The field-by-field implementation cannot take a union apart: the derive
// panics.
use velk::Velkable;

#[derive(Velkable)]
#[velk(prove_covariance_manually)]
union Either<'x> {
    text: &'x str,
    number: usize,
}

fn main() {}
