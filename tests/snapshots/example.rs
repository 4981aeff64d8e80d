// Point at example/src/main.rs:13:12
unsafe impl<'a,> velk::Velkable<'a> for Point<>
where
    Self: Sized
{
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
        F: 'static + for<'b> FnOnce(&'b mut Self::Output)
    {
        f(self)
    }
}

// Record at example/src/main.rs:21:12
unsafe impl<'a,> velk::Velkable<'a> for Record<'static,> where {
    type Output = Record<'a,>;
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
        use ::core::{mem, ptr};
        debug_assert!(mem::size_of::<Self::Output>() == mem::size_of::<Self>());
        let ptr: *const Self = (&this as *const Self::Output).cast();
        #[allow(forgetting_copy_types, clippy::forget_copy, clippy::forget_non_drop)]
        mem::forget(this);
        ptr::read(ptr)
    }
    #[inline]
    fn transform_mut<F>(&'a mut self, f: F)
    where
        F: 'static + for<'b> FnOnce(&'b mut Self::Output)
    {
        unsafe {
            f(::core::mem::transmute::<&'a mut Self, &'a mut Self::Output>(self))
        }
    }
}

// Table at example/src/main.rs:33:12
unsafe impl<'a, T> velk::Velkable<'a> for Table<'static, T>
where
    T: 'static,
    Wrapper<'static, T>: velk::Velkable<'a, Output = Wrapper<'a, T>>,
{
    type Output = Table<'a, T>;
    #[inline]
    fn transform(&'a self) -> &'a Self::Output {
        if false {
            match self {
                Table { title: __binding_0, rows: __binding_1, } => {
                    {
                        let _: &&'a str = &<&'static str as velk::Velkable<'a>>::transform(__binding_0);
                    }
                    {
                        let _: &Wrapper<'a, T> = &<Wrapper<'static, T> as velk::Velkable<'a>>::transform(__binding_1);
                    }
                }
            }
        }
        unsafe {
            ::core::mem::transmute(self)
        }
    }
    #[inline]
    fn transform_owned(self) -> Self::Output {
        match self {
            Table { title: __binding_0, rows: __binding_1, } => {
                Table { title: <&'static str as velk::Velkable<'a>>::transform_owned(__binding_0), rows: <Wrapper<'static, T> as velk::Velkable<'a>>::transform_owned(__binding_1), }
            }
        }
    }
    #[inline]
    unsafe fn make(this: Self::Output) -> Self {
        use ::core::{mem, ptr};
        debug_assert!(mem::size_of::<Self::Output>() == mem::size_of::<Self>());
        let ptr: *const Self = (&this as *const Self::Output).cast();
        #[allow(forgetting_copy_types, clippy::forget_copy, clippy::forget_non_drop)]
        mem::forget(this);
        ptr::read(ptr)
    }
    #[inline]
    fn transform_mut<F>(&'a mut self, f: F)
    where
        F: 'static + for<'b> FnOnce(&'b mut Self::Output)
    {
        unsafe {
            f(::core::mem::transmute::<&'a mut Self, &'a mut Self::Output>(self))
        }
    }
}
