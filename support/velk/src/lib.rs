//! The `Velkable` trait: a type taken at `'static` related to the same type
//! with its one lifetime shortened to `'a`.
//!
//! This crate stands in for the trait library whose types users implement
//! with `#[derive(Velkable)]`: in this repository, the derive's tests, its
//! example and the user crates of the shipping checks depend on it. It is
//! not published. It carries
//!
//! - the trait, [`Velkable`](trait@Velkable);
//! - its implementations for the standard types that fields of zero-copy
//!   types are made of: the primitive types and `String`, `&'static T`,
//!   `Cow<'static, T>`, `Option`, `Vec`, `Box`, arrays, tuples of up to four
//!   and function pointers;
//! - [`Wrapper`], a borrowed-or-owned slice whose covariance the compiler
//!   cannot see, for the field-by-field form of the derive;
//! - the derive itself, re-exported from `velk_derive`: see
//!   [`derive@Velkable`] for a short example of each form.
//!
//! # Adding it
//!
//! Depend on it by path from a checkout of this repository; the derive comes
//! with it, so this is the only dependency a crate needs:
//!
//! ```toml
//! [dependencies]
//! velk = { path = "../velk_derive/support/velk" }
//! ```
//!
//! The derived code names the trait as `velk::Velkable`, so the crate must be
//! able to name `velk`. A 2015-edition crate must also declare
//! `extern crate velk;` at its root before `use velk::Velkable;` resolves.
//!
//! [`velk_derive`'s documentation](velk_derive) has the details: what each
//! form emits, what is carried from the declaration, and the errors.

use std::borrow::Cow;
use std::fmt;
use std::mem::{self, ManuallyDrop};
use std::ptr;

/// `#[derive(Velkable)]` from `velk_derive`, re-exported: `use velk::Velkable;`
/// brings in both [the trait](trait@Velkable) and the derive. The type's
/// lifetime parameters choose the form of the implementation.
///
/// A type without a lifetime parameter is its own `Output`:
///
/// ```
/// use velk::Velkable;
///
/// #[derive(Velkable, Debug, PartialEq)]
/// struct Point {
///     x: i32,
///     y: i32,
/// }
///
/// assert_eq!(Point { x: 1, y: 2 }.transform_owned(), Point { x: 1, y: 2 });
/// ```
///
/// A type with one lifetime parameter has `Output` = the type at `'a`. The
/// compiler proves that the lifetime may be shortened, so the type must be
/// covariant in it as far as the compiler can see:
///
/// ```
/// use velk::Velkable;
///
/// #[derive(Velkable)]
/// struct Record<'data> {
///     name: &'data str,
///     tags: Vec<&'data str>,
/// }
///
/// let stored: Record<'static> = Record { name: "stored", tags: vec!["kept"] };
/// let local = String::from("local");
/// let mut record: Record<'_> = stored.transform_owned();
/// record.tags.push(&local);
/// assert_eq!(record.tags, ["kept", "local"]);
/// ```
///
/// With `#[velk(prove_covariance_manually)]`, covariance is proven field by
/// field through each field type's own implementation of the trait, for a
/// field whose covariance the compiler cannot see, like [`Wrapper`]'s. Every
/// field type that names the lifetime or a type parameter must implement
/// `Velkable` itself:
///
/// ```
/// use velk::{Velkable, Wrapper};
///
/// #[derive(Velkable)]
/// #[velk(prove_covariance_manually)]
/// struct Table<'data, T> {
///     title: &'data str,
///     rows: Wrapper<'data, T>,
/// }
///
/// static ROWS: [u32; 2] = [1, 2];
/// let table = Table { title: "t", rows: Wrapper::Borrowed(&ROWS) };
/// let short: Table<'_, u32> = table.transform_owned();
/// assert_eq!(short.rows.as_slice(), [1, 2]);
/// ```
///
/// More than one lifetime parameter is a compile error. What each form emits,
/// what it carries from the declaration and every error it reports are in
/// [`velk_derive`'s documentation](velk_derive).
pub use velk_derive::Velkable;

/// A type at `'static` whose lifetime may be shortened to `'a`.
///
/// # Safety
///
/// `Output` must be `Self` with its lifetime (if it has one) replaced by `'a`,
/// and `Self` must be covariant in that lifetime. The two then differ in
/// lifetimes only, have the same layout and the same valid values, so
/// reinterpreting one as the other (as `make` and `transform_mut` do) is sound.
pub unsafe trait Velkable<'a>: 'static {
    /// `Self` with its lifetime shortened to `'a`.
    type Output: 'a;

    /// Views a borrowed value in its `Output` form.
    fn transform(&'a self) -> &'a Self::Output;

    /// Converts an owned value into its `Output` form.
    fn transform_owned(self) -> Self::Output;

    /// Turns an `Output` value back into `Self`.
    ///
    /// # Safety
    ///
    /// The value must really be valid for `'static`: whatever it borrows must
    /// outlive every use of the result.
    unsafe fn make(this: Self::Output) -> Self;

    /// Runs `f` on the value seen in its `Output` form. `f` is `'static` and
    /// works for any borrow, so it cannot smuggle a shorter-lived reference
    /// into the value or out of it.
    fn transform_mut<F>(&'a mut self, f: F)
    where
        F: 'static + for<'b> FnOnce(&'b mut Self::Output);
}

/// Moves `value` into type `B` without running its destructor.
///
/// # Safety
///
/// `B` must be `A` with lifetimes changed, nothing else.
unsafe fn reinterpret<A, B>(value: A) -> B {
    debug_assert_eq!(mem::size_of::<A>(), mem::size_of::<B>());
    let value = ManuallyDrop::new(value);
    ptr::read((&*value as *const A).cast::<B>())
}

/// # Safety
///
/// As for [`reinterpret`].
unsafe fn reinterpret_ref<A, B>(value: &A) -> &B {
    &*(value as *const A).cast::<B>()
}

/// # Safety
///
/// As for [`reinterpret`], and `A` must be covariant in the lifetimes that
/// differ, with the writer unable to store a shorter-lived value (the
/// `'static` closure of `transform_mut` cannot).
unsafe fn reinterpret_mut<A, B>(value: &mut A) -> &mut B {
    &mut *(value as *mut A).cast::<B>()
}

macro_rules! impl_lifetime_free {
    ($($ty:ty),* $(,)?) => {$(
        unsafe impl<'a> Velkable<'a> for $ty {
            type Output = $ty;
            #[inline]
            fn transform(&self) -> &Self::Output {
                self
            }
            #[inline]
            fn transform_owned(self) -> Self::Output {
                self
            }
            #[inline]
            unsafe fn make(this: Self::Output) -> Self {
                this
            }
            #[inline]
            fn transform_mut<F>(&'a mut self, f: F)
            where
                F: 'static + for<'b> FnOnce(&'b mut Self::Output),
            {
                f(self)
            }
        }
    )*};
}

impl_lifetime_free!(
    (), bool, char, u8, u16, u32, u64, u128, usize, i8, i16, i32, i64, i128, isize, f32, f64,
    String,
);

unsafe impl<'a, T: ?Sized + 'static> Velkable<'a> for &'static T {
    type Output = &'a T;
    #[inline]
    fn transform(&'a self) -> &'a Self::Output {
        self
    }
    #[inline]
    fn transform_owned(self) -> Self::Output {
        self
    }
    #[inline]
    unsafe fn make(this: Self::Output) -> Self {
        mem::transmute::<&'a T, &'static T>(this)
    }
    #[inline]
    fn transform_mut<F>(&'a mut self, f: F)
    where
        F: 'static + for<'b> FnOnce(&'b mut Self::Output),
    {
        // SAFETY: `&'a T` is `&'static T` with a shorter lifetime; `f` is
        // `'static`, so the only `&'a T` it can store is one taken from here.
        f(unsafe { reinterpret_mut::<&'static T, &'a T>(self) })
    }
}

unsafe impl<'a, T: ?Sized + ToOwned + 'static> Velkable<'a> for Cow<'static, T> {
    type Output = Cow<'a, T>;
    #[inline]
    fn transform(&'a self) -> &'a Self::Output {
        self
    }
    #[inline]
    fn transform_owned(self) -> Self::Output {
        self
    }
    #[inline]
    unsafe fn make(this: Self::Output) -> Self {
        reinterpret(this)
    }
    #[inline]
    fn transform_mut<F>(&'a mut self, f: F)
    where
        F: 'static + for<'b> FnOnce(&'b mut Self::Output),
    {
        // SAFETY: the two Cows differ in their lifetime only, in which Cow is
        // covariant, as `transform` shows.
        f(unsafe { reinterpret_mut::<Self, Self::Output>(self) })
    }
}

// The containers convert their elements through the element type's own
// implementation: `transform_owned` does so in safe code, which is what proves
// that `C<T::Output>` is `C<T>` with a shorter lifetime; the borrowed forms
// then reinterpret.
macro_rules! impl_container {
    ($container:ident, |$value:ident| $convert_owned:expr) => {
        unsafe impl<'a, T: Velkable<'a>> Velkable<'a> for $container<T> {
            type Output = $container<T::Output>;
            #[inline]
            fn transform(&'a self) -> &'a Self::Output {
                // SAFETY: `T::Output` is `T` with a shorter lifetime (the
                // trait's contract), so the two containers share their layout.
                unsafe { reinterpret_ref(self) }
            }
            #[inline]
            fn transform_owned(self) -> Self::Output {
                let $value = self;
                $convert_owned
            }
            #[inline]
            unsafe fn make(this: Self::Output) -> Self {
                reinterpret(this)
            }
            #[inline]
            fn transform_mut<F>(&'a mut self, f: F)
            where
                F: 'static + for<'b> FnOnce(&'b mut Self::Output),
            {
                // SAFETY: as in `transform`; `f` is `'static` and cannot store
                // a shorter-lived element.
                f(unsafe { reinterpret_mut::<Self, Self::Output>(self) })
            }
        }
    };
}

impl_container!(Option, |value| value.map(T::transform_owned));
impl_container!(Vec, |value| value.into_iter().map(T::transform_owned).collect());
impl_container!(Box, |value| Box::new(T::transform_owned(*value)));

unsafe impl<'a, T: Velkable<'a>, const N: usize> Velkable<'a> for [T; N] {
    type Output = [T::Output; N];
    #[inline]
    fn transform(&'a self) -> &'a Self::Output {
        // SAFETY: as for the containers above.
        unsafe { reinterpret_ref(self) }
    }
    #[inline]
    fn transform_owned(self) -> Self::Output {
        self.map(T::transform_owned)
    }
    #[inline]
    unsafe fn make(this: Self::Output) -> Self {
        reinterpret(this)
    }
    #[inline]
    fn transform_mut<F>(&'a mut self, f: F)
    where
        F: 'static + for<'b> FnOnce(&'b mut Self::Output),
    {
        // SAFETY: as for the containers above.
        f(unsafe { reinterpret_mut::<Self, Self::Output>(self) })
    }
}

macro_rules! impl_tuple {
    ($(($($name:ident),+)),* $(,)?) => {$(
        unsafe impl<'a, $($name: Velkable<'a>),+> Velkable<'a> for ($($name,)+) {
            type Output = ($($name::Output,)+);
            #[inline]
            fn transform(&'a self) -> &'a Self::Output {
                // SAFETY: as for the containers above.
                unsafe { reinterpret_ref(self) }
            }
            #[inline]
            #[allow(non_snake_case)]
            fn transform_owned(self) -> Self::Output {
                let ($($name,)+) = self;
                ($($name.transform_owned(),)+)
            }
            #[inline]
            unsafe fn make(this: Self::Output) -> Self {
                reinterpret(this)
            }
            #[inline]
            fn transform_mut<F>(&'a mut self, f: F)
            where
                F: 'static + for<'b> FnOnce(&'b mut Self::Output),
            {
                // SAFETY: as for the containers above.
                f(unsafe { reinterpret_mut::<Self, Self::Output>(self) })
            }
        }
    )*};
}

impl_tuple!((A), (A, B), (A, B, C), (A, B, C, D));

// Function pointers that borrow only for the duration of a call hold no
// lifetime of their own: they are their own `Output`.
macro_rules! impl_fn_pointer {
    ($([$($generics:tt)*] $ty:ty),* $(,)?) => {$(
        unsafe impl<'a, $($generics)*> Velkable<'a> for $ty {
            type Output = Self;
            #[inline]
            fn transform(&self) -> &Self::Output {
                self
            }
            #[inline]
            fn transform_owned(self) -> Self::Output {
                self
            }
            #[inline]
            unsafe fn make(this: Self::Output) -> Self {
                this
            }
            #[inline]
            fn transform_mut<F>(&'a mut self, f: F)
            where
                F: 'static + for<'b> FnOnce(&'b mut Self::Output),
            {
                f(self)
            }
        }
    )*};
}

impl_fn_pointer!(
    [R: 'static] fn() -> R,
    [T: ?Sized + 'static, R: 'static] for<'y> fn(&'y T) -> R,
);

/// The identity on types. A field type written through it is the same type,
/// but the compiler treats the projection as invariant: a container whose
/// storage type comes from a trait's associated type loses its visible
/// covariance the same way.
#[doc(hidden)]
pub trait Same {
    type Itself: ?Sized;
}

impl<X: ?Sized> Same for X {
    type Itself = X;
}

/// A slice that is either borrowed for `'data` or owned.
///
/// Covariant in `'data`, but not visibly to the compiler (see [`Same`]): a
/// type holding a `Wrapper` needs `#[velk(prove_covariance_manually)]`.
pub enum Wrapper<'data, T> {
    Borrowed(<&'data [T] as Same>::Itself),
    Owned(Vec<T>),
}

impl<'data, T> Wrapper<'data, T> {
    pub fn as_slice(&self) -> &[T] {
        match self {
            Wrapper::Borrowed(slice) => slice,
            Wrapper::Owned(vec) => vec,
        }
    }

    /// Makes the data owned, copying a borrowed slice.
    pub fn to_mut(&mut self) -> &mut Vec<T>
    where
        T: Clone,
    {
        if let Wrapper::Borrowed(slice) = self {
            *self = Wrapper::Owned(slice.to_vec());
        }
        match self {
            Wrapper::Owned(vec) => vec,
            Wrapper::Borrowed(_) => unreachable!("made owned above"),
        }
    }

    pub fn is_borrowed(&self) -> bool {
        matches!(self, Wrapper::Borrowed(_))
    }
}

impl<'x, 'y, T: PartialEq> PartialEq<Wrapper<'y, T>> for Wrapper<'x, T> {
    fn eq(&self, other: &Wrapper<'y, T>) -> bool {
        self.as_slice() == other.as_slice()
    }
}

impl<T: fmt::Debug> fmt::Debug for Wrapper<'_, T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let form = if self.is_borrowed() { "Borrowed" } else { "Owned" };
        f.debug_tuple(form).field(&self.as_slice()).finish()
    }
}

impl<T: Clone> Clone for Wrapper<'_, T> {
    fn clone(&self) -> Self {
        match self {
            Wrapper::Borrowed(slice) => Wrapper::Borrowed(slice),
            Wrapper::Owned(vec) => Wrapper::Owned(vec.clone()),
        }
    }
}

unsafe impl<'a, T: 'static> Velkable<'a> for Wrapper<'static, T> {
    type Output = Wrapper<'a, T>;
    #[inline]
    fn transform(&'a self) -> &'a Self::Output {
        // SAFETY: `transform_owned` shows in safe code that every variant
        // converts to its `'a` form unchanged.
        unsafe { reinterpret_ref(self) }
    }
    #[inline]
    fn transform_owned(self) -> Self::Output {
        match self {
            Wrapper::Borrowed(slice) => Wrapper::Borrowed(slice),
            Wrapper::Owned(vec) => Wrapper::Owned(vec),
        }
    }
    #[inline]
    unsafe fn make(this: Self::Output) -> Self {
        reinterpret(this)
    }
    #[inline]
    fn transform_mut<F>(&'a mut self, f: F)
    where
        F: 'static + for<'b> FnOnce(&'b mut Self::Output),
    {
        // SAFETY: as in `transform`.
        f(unsafe { reinterpret_mut::<Self, Self::Output>(self) })
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    fn view<'a, T: Velkable<'a>>(value: &'a T) -> &'a T::Output {
        value.transform()
    }

    #[test]
    fn containers_convert_every_element() {
        let words: Vec<&'static str> = vec!["a", "bc"];
        let short: Vec<&str> = words.clone().transform_owned();
        assert_eq!(short, words);
        assert_eq!(*view(&words), words);

        let nested: Option<Box<[(Cow<'static, str>, u8); 2]>> =
            Some(Box::new([(Cow::Borrowed("x"), 1), (Cow::Owned("y".to_string()), 2)]));
        let converted = nested.clone().transform_owned();
        assert_eq!(converted, nested);
        // SAFETY: every borrowed part is 'static.
        let back: Option<Box<[(Cow<'static, str>, u8); 2]>> = unsafe { Velkable::make(converted) };
        assert_eq!(back, nested);
    }

    #[test]
    fn transform_mut_changes_the_value() {
        let mut wrapper: Wrapper<'static, u32> = Wrapper::Borrowed(&[1, 2]);
        wrapper.transform_mut(|w| w.to_mut().push(3));
        assert_eq!(wrapper.as_slice(), [1, 2, 3]);

        let mut text: &'static str = "before";
        text.transform_mut(|t| *t = "after");
        assert_eq!(text, "after");
    }

    #[test]
    fn wrapper_keeps_its_form_through_every_operation() {
        static DATA: [u8; 3] = [7, 8, 9];
        let borrowed: Wrapper<'static, u8> = Wrapper::Borrowed(&DATA);
        assert!(view(&borrowed).is_borrowed());
        let short = borrowed.clone().transform_owned();
        assert!(short.is_borrowed());
        assert_eq!(short, borrowed);
        // SAFETY: the slice is borrowed from a static.
        let back: Wrapper<'static, u8> = unsafe { Velkable::make(short) };
        assert_eq!(back.as_slice(), DATA);

        let owned: Wrapper<'static, u8> = Wrapper::Owned(vec![1]);
        assert!(!owned.transform_owned().is_borrowed());
    }

    #[test]
    fn fn_pointers_are_their_own_output() {
        fn first(text: &str) -> usize {
            text.len()
        }
        let callback: for<'y> fn(&'y str) -> usize = first;
        let same: for<'y> fn(&'y str) -> usize = callback.transform_owned();
        assert_eq!(same("four"), 4);
    }
}
