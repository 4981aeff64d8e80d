#include "derive/emit.hpp"
#include "quote/quote.hpp"

namespace velk {

namespace single_lifetime {

syntax::TokenBuffer impl_head(const ImplInputs& inputs) {
    return quote(
        "unsafe impl<'a, #(#type_params),*> velk::Velkable<'a> for #name<'static, "
        "#(#type_param_names),*>",
        {{"type_params", inputs.type_params},
         {"name", inputs.name},
         {"type_param_names", printed_type_param_names(inputs)}});
}

syntax::TokenBuffer output_type(const ImplInputs& inputs) {
    return quote("type Output = #name<'a, #(#type_param_names),*>;",
                 {{"name", inputs.name}, {"type_param_names", printed_type_param_names(inputs)}});
}

syntax::TokenBuffer make_and_transform_mut(const ImplInputs& inputs) {
    return quote(R"(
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
        fn transform_mut<#F>(&'a mut self, f: #F)
        where #F: 'static + for<'b> FnOnce(&'b mut Self::Output) {
            unsafe {
                f(::core::mem::transmute::<&'a mut Self, &'a mut Self::Output>(self))
            }
        }
    )",
                 {{"F", inputs.closure_param}});
}

}  // namespace single_lifetime

syntax::TokenBuffer emit_single_lifetime(const ImplInputs& inputs) {
    return quote(R"(
        #head
        where #(#static_bounds,)* #(#where_predicates,)* {
            #output_type
            #[inline]
            fn transform(&'a self) -> &'a Self::Output {
                self
            }
            #[inline]
            fn transform_owned(self) -> Self::Output {
                self
            }
            #make_and_transform_mut
        }
    )",
                 {{"head", single_lifetime::impl_head(inputs)},
                  {"static_bounds", inputs.static_bounds},
                  {"where_predicates", inputs.where_predicates},
                  {"output_type", single_lifetime::output_type(inputs)},
                  {"make_and_transform_mut", single_lifetime::make_and_transform_mut(inputs)}});
}

}  // namespace velk
