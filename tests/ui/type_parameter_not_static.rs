// The implementation is for the type at `'static`, type parameters included:
// a borrow held through a type parameter must be `'static`.
use velk::Velkable;

#[derive(Velkable)]
struct Labelled<'x, T> {
    label: &'x str,
    value: T,
}

fn main() {
    let text = String::from("short-lived");
    let item = Labelled { label: "stored", value: text.as_str() };
    let _ = item.transform_owned();
}
