// A type invariant in its lifetime gets the default implementation, whose
// `transform` and `transform_owned` the compiler then rejects.
use std::cell::Cell;
use velk::Velkable;

#[derive(Velkable)]
struct Shared<'x> {
    value: Cell<&'x str>,
}

fn main() {}
