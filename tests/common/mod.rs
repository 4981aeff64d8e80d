//! Helpers shared by the integration tests.
#![allow(dead_code, unused_macros)]

use velk::Velkable;

/// `make` must undo `transform_owned`.
pub fn round_trip<'a, T: Velkable<'a>>(value: T) -> T {
    // SAFETY: the value was a `T` before it was converted, so everything it
    // borrows lives as long as a `T` needs.
    unsafe { T::make(value.transform_owned()) }
}

/// Fails to compile unless `<$ty as Velkable<'a>>::Output` is `$output` for
/// every `'a`: the check runs inside a function generic over `'a`.
macro_rules! assert_output_type {
    (<$a:lifetime> $ty:ty => $output:ty) => {{
        fn output_is<$a, T: velk::Velkable<$a, Output = O>, O>() {}
        fn for_any_lifetime<$a>() {
            output_is::<$a, $ty, $output>();
        }
        for_any_lifetime();
    }};
}

/// Runs the four operations on `value`: `transform` and `transform_owned` must
/// keep it, `make` must undo the conversion, and `transform_mut` must hand the
/// closure the value itself. Views are compared as printed: a marked type's
/// `Output` is not visibly the same type to the compiler.
macro_rules! four_operations {
    ($value:expr, |$mutable:ident| $change:expr) => {{
        let value = $value;
        let printed = format!("{:?}", value);
        assert_eq!(format!("{:?}", velk::Velkable::transform(&value)), printed);
        assert_eq!(format!("{:?}", velk::Velkable::transform_owned(value.clone())), printed);
        assert_eq!(format!("{:?}", $crate::common::round_trip(value.clone())), printed);
        let mut changed = value.clone();
        velk::Velkable::transform_mut(&mut changed, |$mutable| $change);
        assert_ne!(format!("{:?}", changed), printed);
    }};
}
