// A 2015-edition `use` path starts at the crate root, where no `velk` is
// declared.
use velk::Velkable;

#[derive(Velkable)]
struct Record<'data> {
    name: &'data str,
}

fn main() {}
