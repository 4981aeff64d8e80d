// Under the marker every field holding the lifetime converts through its own
// type's implementation; `Local` has none.
use velk::Velkable;

struct Local<'x>(&'x str);

#[derive(Velkable)]
#[velk(prove_covariance_manually)]
struct Outer<'x> {
    inner: Local<'x>,
    count: u8,
}

fn main() {}
