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
