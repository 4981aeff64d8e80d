/*
 * Fills one template with the prepared inputs; as `Output` is `Self`, no method needs a transmute
 * or a pointer cast.
 */
#include "derive/emit.hpp"
#include "quote/quote.hpp"

namespace velk {

// A parameter `T` on a type `Foo` gives `impl<'a, T> velk::Velkable<'a> for Foo<T> where T:
// 'static, Self: Sized`; with no parameters, `impl<'a,>` and `Foo<>` remain, which Rust accepts.
syntax::TokenBuffer emit_lifetime_free(const ImplInputs& inputs) {
    // The commas sit inside the where-clause repetitions, so an empty list leaves no stray
    // separator before `Self: Sized`.
    return quote_refs(R"(
        unsafe impl<'a, #(#type_params),*> velk::Velkable<'a> for #name<#(#type_param_names),*>
        where #(#type_names: 'static,)* #(#where_predicates,)* Self: Sized {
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
            fn transform_mut<#F>(&'a mut self, f: #F)
            where #F: 'static + for<'b> FnOnce(&'b mut Self::Output) {
                f(self)
            }
        }
    )",
                      {{"type_params", inputs.type_params},
                       {"name", inputs.name},
                       {"type_param_names", inputs.type_param_names},
                       {"type_names", inputs.type_names},
                       {"where_predicates", inputs.where_predicates},
                       {"F", inputs.closure_param}});
}

}  // namespace velk
