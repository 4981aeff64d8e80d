// Under the marker, a field written as a shorthand associated-type path gets
// no where-bound of its own, so its conversion has no implementation to call.
use velk::Velkable;

trait Storage: 'static {
    type Buf<'x>;
}

#[derive(Velkable)]
#[velk(prove_covariance_manually)]
struct Document<'x, S: Storage> {
    buf: S::Buf<'x>,
}

fn main() {}
