// Under the marker, the bound for a field that holds the generic type itself
// asks for the very implementation it belongs to.
use velk::{Velkable, Wrapper};

#[derive(Velkable)]
#[velk(prove_covariance_manually)]
enum Tree<'x, T> {
    Leaf(Wrapper<'x, T>),
    Node(Vec<Tree<'x, T>>),
}

fn main() {}
