// Refused with one message at the `<` that opens the generic parameters.
use velk::Velkable;

#[derive(Velkable)]
struct Two<'x, 'y> {
    first: &'x str,
    second: &'y str,
}

fn main() {}
