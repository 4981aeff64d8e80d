// The derive's root module: the entry, the analysis that selects an
// implementation, and the lifetime helpers the manual strategy uses.
#pragma once

#include <cstddef>
#include <new>  // std::exception, which std::bad_alloc derives from

#include "syntax/views.hpp"
#include "token/plain_array.hpp"
#include "token/str.hpp"
#include "token/text.hpp"
#include "token/token.hpp"
#include "token/utility.hpp"

namespace velk {

struct ImplInputs;

// The derive gives up with a panic message (the compiler reports the derive as
// failed). Only the bridge turns this into a Rust panic.
struct DerivePanic : std::exception {
    explicit DerivePanic(Text message) : message_(velk::move(message)) {}
    [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }

  private:
    Text message_;
};

// The derive function: the tokens of one struct, enum or union declaration
// in, the implementation (or compile-error invocations) out.
// Throws DerivePanic for the one abnormal end; any other exception is a bug.
[[nodiscard]] syntax::TokenBuffer velkable_derive(syntax::TokenBuffer input);

// The implementation for a parsed declaration, or the compile error for a type
// with more than one lifetime parameter. Throws DerivePanic for a union that
// carries the manual-covariance marker. A marked type's tree is released on
// the way (see emit_manual); its tokens stay.
[[nodiscard]] syntax::TokenBuffer velkable_derive_impl(syntax::Syntax& input);

// The analysis, step by step.

// {name}, {type_params}, {type_param_names}, the type parameters alone, the
// carried where clause and the name of `transform_mut`'s closure type
// parameter. The inputs print pieces of `input`, which must outlive them.
[[nodiscard]] ImplInputs prepare_impl_inputs(const syntax::Syntax& input);
ImplInputs prepare_impl_inputs(syntax::Syntax&&) = delete;
// `#[any_path(prove_covariance_manually)]`, in any delimiters, and nothing else.
[[nodiscard]] bool is_manual_covariance_marker(const syntax::Syntax& input,
                                               syntax::NodeIndex attribute);
// Where the multiple-lifetimes error points: the `<` joined to the `>`.
[[nodiscard]] Span generic_params_span(const syntax::Syntax& input);

// A lifetime the manual strategy writes: its name without the apostrophe,
// and the call-site span its two tokens carry.
struct Lifetime {
    Text name;
};

[[nodiscard]] Lifetime static_lt();
// `text` is an apostrophe followed by an identifier, such as "'a".
[[nodiscard]] Lifetime custom_lt(Str text);

// The tokens of `ty` with every lifetime replaced by `lifetime`, except those
// that a `for<...>` binder inside `ty` declares, which stay the type's own.
[[nodiscard]] syntax::TokenBuffer replace_lifetime(const syntax::TypeView& ty, const Lifetime& lifetime);

// What `replace_lifetime` runs: the replacement, and the walk that finds the
// lifetimes it replaces. `only` limits it to the lifetimes of that name.
struct ReplaceLifetime {
    Lifetime replacement;
    Text only;

    // The tokens of [node's first token, end), printed with the lifetimes
    // replaced.
    [[nodiscard]] syntax::TokenBuffer print(const syntax::Syntax& syntax, syntax::NodeIndex node,
                                            syntax::TokenIndex end) const;
    // Appends to `out` the apostrophes of the lifetimes print() replaces, in
    // token order.
    void find_replaced(const syntax::Syntax& syntax, syntax::NodeIndex node,
                       syntax::TokenIndex end, PlainArray<syntax::TokenIndex>& out) const;
};

}  // namespace velk
