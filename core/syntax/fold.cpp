/*
 * Rebuilds a syntax tree node by node. Each hook of `Fold` defined at the end hands its node to
 * the free function of the same name in `velk::fold`, which sends the node's children back through
 * the hooks and returns the node, so control alternates between hook and walk down the tree. The
 * templates in `fold_detail` carry out that step for the different ways a child can be stored.
 * Nodes travel by value and are moved. The walks keep no state of their own, so anything that must
 * be remembered from one node to another belongs in the `Fold` object.
 */
#include "syntax/fold.hpp"

#include <cstddef>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace velk::fold_detail {

// `fold_child(f, &Fold::fold_x, field)` rebuilds every X that `field` holds
// (directly, boxed, optional, or as the items of a list) through the hook.
// All shapes are declared first: each one hands its contents on to another.
template <class Node>
void fold_child(Fold& f, Node (Fold::*hook)(Node), Node& child);
// `Node` is deduced from the hook as well as from the child, which keeps the overloads apart: with
// `&Fold::fold_expr` and a `Box<Expr>` the plain overload would need `Node` to be both `Expr` and
// `Box<Expr>`, so only this one fits. The early declarations matter because a call inside a
// template finds later functions only through the namespaces of its arguments, and those types do
// not live in `fold_detail`.
template <class Node, class Held>
void fold_child(Fold& f, Node (Fold::*hook)(Node), Box<Held>& child);
template <class Node, class Held>
void fold_child(Fold& f, Node (Fold::*hook)(Node), std::optional<Held>& child);
template <class Node, class Held>
void fold_child(Fold& f, Node (Fold::*hook)(Node), OptionalBox<Held>& child);
template <class Node, class Held>
void fold_child(Fold& f, Node (Fold::*hook)(Node), std::vector<Held>& children);
// `P`, the separator type, takes no part in choosing the hook, so lists that differ only in their
// separator share this overload.
template <class Node, class Held, class P>
void fold_child(Fold& f, Node (Fold::*hook)(Node), Punctuated<Held, P>& children);

// The end of the recursion: the wrappers have been peeled off and `child` has exactly the type the
// hook takes and returns.
template <class Node>
void fold_child(Fold& f, Node (Fold::*hook)(Node), Node& child) {
    // The child is moved out and the result assigned to the same place, so no subtree is copied
    // here. While the hook runs, the slot in the parent is in a moved-from state; a hook that
    // throws leaves it so. A virtual hook called through a member pointer still reaches the
    // override of the derived class.
    child = (f.*hook)(std::move(child));
}

template <class Node, class Held>
void fold_child(Fold& f, Node (Fold::*hook)(Node), Box<Held>& child) {
    // There is no test for emptiness, so the box must hold a node. The result is assigned to the
    // node inside the box; the box itself is not replaced.
    fold_child(f, hook, *child);
}

template <class Node, class Held>
void fold_child(Fold& f, Node (Fold::*hook)(Node), std::optional<Held>& child) {
    // An absent child stays absent and its hook is not called. Since a hook has to return a node,
    // it cannot remove a present one either: adding or dropping an optional child is work for the
    // hook of the node that owns it.
    if (child) fold_child(f, hook, *child);
}

template <class Node, class Held>
void fold_child(Fold& f, Node (Fold::*hook)(Node), OptionalBox<Held>& child) {
    // The same rule as for `std::optional`: nothing is called for an empty box, and a full one
    // stays full.
    if (child) fold_child(f, hook, *child);
}

template <class Node, class Held>
void fold_child(Fold& f, Node (Fold::*hook)(Node), std::vector<Held>& children) {
    // Items are replaced in place, front to back, one result for one item, so length and order do
    // not change. To insert or drop items, override the hook of the node that owns the list. An
    // empty list calls nothing.
    for (Held& child : children) fold_child(f, hook, child);
}

// Separators are tokens and stay as they are.
template <class Node, class Held, class P>
void fold_child(Fold& f, Node (Fold::*hook)(Node), Punctuated<Held, P>& children) {
    // One result per item keeps the count as it was, so the untouched separators still match the
    // items they stood between.
    fold_child(f, hook, children.items);
}

// `Index` and `hooks` expand in lockstep into one comparison per alternative, and at most one of
// them matches. An `Expr` holding an `ExprAwait` has index 4: the tests for 0 to 3 fail, the fifth
// calls `fold_expr_await`, and the later ones fail since the index has not changed. The result is
// assigned inside the alternative, so this step never changes which one is held. To turn an
// `ExprParen` into an `ExprCall`, override `fold_expr`, which returns the whole variant. `void()`
// gives both arms of the conditional the same type.
template <class Variant, std::size_t... Index, class... Node>
void fold_held_alternative(Fold& f, Variant& value, std::index_sequence<Index...>,
                           Node (Fold::*... hooks)(Node)) {
    ((value.index() == Index ? fold_child(f, hooks, std::get<Index>(value)) : void()), ...);
}

// Rebuilds whichever alternative `value` holds through its hook. The hooks are
// given in the variant's order, one per alternative: a missing, extra or
// misplaced hook does not compile, so the walks cannot fall behind the tree.
template <class... Alternative, class... Node>
void fold_alternative(Fold& f, std::variant<Alternative...>& value, Node (Fold::*... hooks)(Node)) {
    // The two packs are deduced separately, one from the variant and one from the hooks, so their
    // lengths can differ. This check puts the reason in words beside the errors of the expansion
    // below.
    static_assert(sizeof...(Alternative) == sizeof...(Node), "one hook per alternative");
    // The sequence numbers the alternatives from 0; for the 40 forms of `Expr` it is 0 to 39.
    // Selecting by position instead of by type leaves the box, if there is one, for `fold_child`
    // to open.
    fold_held_alternative(f, value, std::index_sequence_for<Alternative...>{}, hooks...);
}

}  // namespace velk::fold_detail

namespace velk::fold {

using fold_detail::fold_alternative;
using fold_detail::fold_child;

// lifetime.hpp

Lifetime fold_lifetime(Fold&, Lifetime node) { return node; }

// attr.hpp

MetaPath fold_meta_path(Fold&, MetaPath node) { return node; }

// Returned whole. The hook still exists so that an override can rewrite the list, which the
// default walk does not look into.
MetaList fold_meta_list(Fold&, MetaList node) { return node; }

// The value is not walked either, so an expression written there does not reach `fold_expr`.
MetaNameValue fold_meta_name_value(Fold&, MetaNameValue node) { return node; }

// An attribute's arguments are tokens of the attribute's own language: only its
// path is syntax.
Attribute fold_attribute(Fold& f, Attribute node) {
    // An attribute's name goes through the same hook as other paths: an override of `fold_path`
    // that renames paths also meets the `derive` of `#[derive(..)]`.
    fold_child(f, &Fold::fold_path, node.path);
    // These three hooks return their node unchanged by default; calling them gives an override the
    // chance to replace the arguments.
    fold_alternative(f, node.meta, &Fold::fold_meta_path, &Fold::fold_meta_list,
                     &Fold::fold_meta_name_value);
    return node;
}

// path.hpp

AssocType fold_assoc_type(Fold& f, AssocType node) {
    // The generics go as one unit to the hook for angle-bracketed arguments, which splits them up.
    // In `Item = u8` there are none to fold, and `u8` goes to `fold_type`.
    fold_child(f, &Fold::fold_angle_bracketed_generic_arguments, node.generics);
    fold_child(f, &Fold::fold_type, node.ty);
    return node;
}

// Differs from `fold_assoc_type` in its last step: the right-hand side is a value, so it goes to
// `fold_expr`.
AssocConst fold_assoc_const(Fold& f, AssocConst node) {
    fold_child(f, &Fold::fold_angle_bracketed_generic_arguments, node.generics);
    fold_child(f, &Fold::fold_expr, node.value);
    return node;
}

// Bounds are folded one at a time: `Item: Clone + 'a` calls `fold_type_param_bound` twice.
Constraint fold_constraint(Fold& f, Constraint node) {
    fold_child(f, &Fold::fold_angle_bracketed_generic_arguments, node.generics);
    fold_child(f, &Fold::fold_type_param_bound, node.bounds);
    return node;
}

// The kind of argument decides the hook: in `X<'a, u8, 3>` the three arguments go to
// `fold_lifetime`, `fold_type` and `fold_expr`.
GenericArgument fold_generic_argument(Fold& f, GenericArgument node) {
    fold_alternative(f, node.value, &Fold::fold_lifetime, &Fold::fold_type, &Fold::fold_expr,
                     &Fold::fold_assoc_type, &Fold::fold_assoc_const, &Fold::fold_constraint);
    return node;
}

// Reached from path segments, from associated items and constraints, and from the turbofish of a
// method call, so an override here sees them without being told which one it came from.
AngleBracketedGenericArguments fold_angle_bracketed_generic_arguments(
    Fold& f, AngleBracketedGenericArguments node) {
    fold_child(f, &Fold::fold_generic_argument, node.args);
    return node;
}

// Shared by function pointer types, closures and parenthesized arguments such as `Fn(A) -> B`.
ReturnType fold_return_type(Fold& f, ReturnType node) {
    fold_child(f, &Fold::fold_type, node.ty);
    return node;
}

// For `Fn(A, B) -> C`, `fold_type` gets `A` and `B` first; `C` follows by way of
// `fold_return_type`.
ParenthesizedGenericArguments fold_parenthesized_generic_arguments(
    Fold& f, ParenthesizedGenericArguments node) {
    fold_child(f, &Fold::fold_type, node.inputs);
    fold_child(f, &Fold::fold_return_type, node.output);
    return node;
}

// The arguments are tested by hand instead of with `fold_alternative`, which would demand a hook
// for a segment without arguments too. Such a segment, like `a` in `a::b::<T>`, passes both tests
// and comes back unchanged. `get_node_if` looks through a box, so it does not matter here which
// form is stored boxed.
PathSegment fold_path_segment(Fold& f, PathSegment node) {
    if (auto* angle = get_node_if<AngleBracketedGenericArguments>(&node.arguments)) {
        fold_child(f, &Fold::fold_angle_bracketed_generic_arguments, *angle);
    } else if (auto* paren = get_node_if<ParenthesizedGenericArguments>(&node.arguments)) {
        fold_child(f, &Fold::fold_parenthesized_generic_arguments, *paren);
    }
    return node;
}

// Segments are folded singly, so `a::b::<T>` makes two calls to `fold_path_segment`. Paths of
// types, traits, expressions, patterns, macros, attributes and restricted visibilities meet in
// this hook, and an override cannot tell from the node alone which of them it has.
Path fold_path(Fold& f, Path node) {
    fold_child(f, &Fold::fold_path_segment, node.segments);
    return node;
}

// For `<T as Trait>::CONST` this folds `T` as a type and `Trait` as a path. The remaining `CONST`
// belongs to the node that holds the `QSelf`, which folds it afterwards.
QSelf fold_qself(Fold& f, QSelf node) {
    fold_child(f, &Fold::fold_type, node.ty);
    fold_child(f, &Fold::fold_path, node.trait_path);
    return node;
}

// mac.hpp

// The body is tokens whose meaning only the macro knows.
Macro fold_macro(Fold& f, Macro node) {
    // Types and expressions written inside the macro's delimiters do not reach their hooks. A
    // `Fold` that has to see the `T` in `m!(T)` must override this hook and deal with the tokens
    // itself.
    fold_child(f, &Fold::fold_path, node.path);
    return node;
}

// generics.hpp

LifetimeParam fold_lifetime_param(Fold& f, LifetimeParam node) {
    // Attributes come before the parts they apply to, as in the source text.
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_lifetime, node.lifetime);
    // The declared lifetime and its bounds use the same hook: `'a: 'b + 'c` calls `fold_lifetime`
    // three times. An override that must tell a declaration from a use has to do so in
    // `fold_lifetime_param`.
    fold_child(f, &Fold::fold_lifetime, node.bounds);
    return node;
}

// The lifetimes bound by `for<'a, 'b>` are full parameters, so they pass through
// `fold_lifetime_param` like those of a generics list.
BoundLifetimes fold_bound_lifetimes(Fold& f, BoundLifetimes node) {
    fold_child(f, &Fold::fold_lifetime_param, node.lifetimes);
    return node;
}

// A leaf with a hook, so that an override can change the modifier without rebuilding the bound
// around it.
TraitBoundModifier fold_trait_bound_modifier(Fold&, TraitBoundModifier node) { return node; }

// The trait is named by a plain path: it is no type, so it never reaches
// `fold_type_path`.
TraitBound fold_trait_bound(Fold& f, TraitBound node) {
    // A bound can carry lifetimes on either side of its modifier. Both lists are folded before the
    // path, so an override that tracks bound lifetimes has met them by the time the path uses
    // them.
    fold_child(f, &Fold::fold_bound_lifetimes, node.lifetimes);
    fold_child(f, &Fold::fold_trait_bound_modifier, node.modifier);
    fold_child(f, &Fold::fold_bound_lifetimes, node.inner_lifetimes);
    fold_child(f, &Fold::fold_path, node.path);
    return node;
}

// A captured type parameter is a bare name, not a use of a type.
PreciseCapture fold_precise_capture(Fold& f, PreciseCapture node) {
    // The loop is written out because `CapturedParam` has no hook of its own, and so cannot go
    // through `fold_child`. For `use<'a, T>` only `'a` is folded. A `Fold` that renames type
    // parameters must override this hook to rename `T` here as well.
    for (CapturedParam& param : node.params.items) {
        if (auto* lifetime = std::get_if<Lifetime>(&param)) {
            fold_child(f, &Fold::fold_lifetime, *lifetime);
        }
    }
    return node;
}

// One hook serves the bounds of type parameters, where predicates, associated constraints, `impl
// Trait` types and trait objects.
TypeParamBound fold_type_param_bound(Fold& f, TypeParamBound node) {
    fold_alternative(f, node.value, &Fold::fold_trait_bound, &Fold::fold_lifetime,
                     &Fold::fold_precise_capture);
    return node;
}

// The default follows the bounds, as in `T: Bound = Default`. The parameter's own name is sent to
// no hook.
TypeParam fold_type_param(Fold& f, TypeParam node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_type_param_bound, node.bounds);
    fold_child(f, &Fold::fold_type, node.default_type);
    return node;
}

// `const N: usize = 4` sends `usize` to `fold_type` and `4` to `fold_expr`; `N` stays as it is.
ConstParam fold_const_param(Fold& f, ConstParam node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_type, node.ty);
    fold_child(f, &Fold::fold_expr, node.default_value);
    return node;
}

// The chosen hook keeps the kind of parameter. Replacing, say, a type parameter with a const
// parameter takes an override of this hook, not of `fold_type_param`.
GenericParam fold_generic_param(Fold& f, GenericParam node) {
    fold_alternative(f, node.value, &Fold::fold_lifetime_param, &Fold::fold_type_param,
                     &Fold::fold_const_param);
    return node;
}

// Both sides of `'a: 'b` go to `fold_lifetime`, the bounded lifetime first.
PredicateLifetime fold_predicate_lifetime(Fold& f, PredicateLifetime node) {
    fold_child(f, &Fold::fold_lifetime, node.lifetime);
    fold_child(f, &Fold::fold_lifetime, node.bounds);
    return node;
}

// The `for<..>` lifetimes come first: in `for<'a> T: Tr<'a>` an override has seen `'a` declared
// before the bound uses it.
PredicateType fold_predicate_type(Fold& f, PredicateType node) {
    fold_child(f, &Fold::fold_bound_lifetimes, node.lifetimes);
    fold_child(f, &Fold::fold_type, node.bounded_ty);
    fold_child(f, &Fold::fold_type_param_bound, node.bounds);
    return node;
}

// Tells `'a: 'b` from `T: Bound`; the two kinds have no walk in common beyond this point.
WherePredicate fold_where_predicate(Fold& f, WherePredicate node) {
    fold_alternative(f, node.value, &Fold::fold_predicate_lifetime, &Fold::fold_predicate_type);
    return node;
}

// Rebuilds the predicates only. A clause emptied by other means is not removed here.
WhereClause fold_where_clause(Fold& f, WhereClause node) {
    fold_child(f, &Fold::fold_where_predicate, node.predicates);
    return node;
}

// Parameters come before the where clause, so an override that collects their names has the full
// list when the predicates refer to them.
Generics fold_generics(Fold& f, Generics node) {
    fold_child(f, &Fold::fold_generic_param, node.params);
    fold_child(f, &Fold::fold_where_clause, node.where_clause);
    return node;
}

// ty.hpp

TypeArray fold_type_array(Fold& f, TypeArray node) {
    fold_child(f, &Fold::fold_type, node.elem);
    // The length is an expression and may hold types of its own: in `[u8; size_of::<T>()]` the `T`
    // reaches `fold_type` by way of `fold_expr`.
    fold_child(f, &Fold::fold_expr, node.len);
    return node;
}

// A leaf: the ABI has no child nodes that are walked.
Abi fold_abi(Fold&, Abi node) { return node; }

// Only the attributes and the type are syntax to walk; whatever else the argument holds is
// returned as it came.
BareFnArg fold_bare_fn_arg(Fold& f, BareFnArg node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_type, node.ty);
    return node;
}

// A variadic `...` has no type to fold, so its attributes are the only children here.
BareVariadic fold_bare_variadic(Fold& f, BareVariadic node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    return node;
}

// The parts are taken in source order. `for<'a>` comes first, so its lifetimes are known before
// the inputs and the output mention them.
TypeBareFn fold_type_bare_fn(Fold& f, TypeBareFn node) {
    fold_child(f, &Fold::fold_bound_lifetimes, node.lifetimes);
    fold_child(f, &Fold::fold_abi, node.abi);
    fold_child(f, &Fold::fold_bare_fn_arg, node.inputs);
    fold_child(f, &Fold::fold_bare_variadic, node.variadic);
    fold_child(f, &Fold::fold_return_type, node.output);
    return node;
}

// The invisible delimiters are kept. An override of `fold_type` that looks for a `TypePath` meets
// the group first, and the path only when the walk goes on to `elem`.
TypeGroup fold_type_group(Fold& f, TypeGroup node) {
    fold_child(f, &Fold::fold_type, node.elem);
    return node;
}

// Handles `impl A + B` by its bounds. The traits are paths inside those bounds and do not arrive
// as types.
TypeImplTrait fold_type_impl_trait(Fold& f, TypeImplTrait node) {
    fold_child(f, &Fold::fold_type_param_bound, node.bounds);
    return node;
}

TypeInfer fold_type_infer(Fold&, TypeInfer node) { return node; }

// A macro in type position shares `fold_macro` with expression, pattern and statement macros.
TypeMacro fold_type_macro(Fold& f, TypeMacro node) {
    fold_child(f, &Fold::fold_macro, node.mac);
    return node;
}

TypeNever fold_type_never(Fold&, TypeNever node) { return node; }

// The parentheses stay even if the type inside them is replaced by one that does not need them.
TypeParen fold_type_paren(Fold& f, TypeParen node) {
    fold_child(f, &Fold::fold_type, node.elem);
    return node;
}

// Only paths used as types come here, which makes this the hook for replacing a type by name.
// `fold_path` is wider: it also gets trait names, macro names and attribute paths. Such an
// override should still run this walk, or `fold_path`, if it wants the arguments of `Vec<T>`
// folded.
TypePath fold_type_path(Fold& f, TypePath node) {
    fold_child(f, &Fold::fold_qself, node.qself);
    fold_child(f, &Fold::fold_path, node.path);
    return node;
}

// Only the pointee is folded; `const` or `mut` stays as parsed.
TypePtr fold_type_ptr(Fold& f, TypePtr node) {
    fold_child(f, &Fold::fold_type, node.elem);
    return node;
}

// `&'a T` gives `'a` to `fold_lifetime` and then `T` to `fold_type`; mutability is not sent to a
// hook.
TypeReference fold_type_reference(Fold& f, TypeReference node) {
    fold_child(f, &Fold::fold_lifetime, node.lifetime);
    fold_child(f, &Fold::fold_type, node.elem);
    return node;
}

TypeSlice fold_type_slice(Fold& f, TypeSlice node) {
    fold_child(f, &Fold::fold_type, node.elem);
    return node;
}

// Like `fold_type_impl_trait`, this walks bounds only: in `dyn A + 'a` both parts go through
// `fold_type_param_bound`.
TypeTraitObject fold_type_trait_object(Fold& f, TypeTraitObject node) {
    fold_child(f, &Fold::fold_type_param_bound, node.bounds);
    return node;
}

// Elements are folded one by one; the unit type `()` has none and comes back as it was.
TypeTuple fold_type_tuple(Fold& f, TypeTuple node) {
    fold_child(f, &Fold::fold_type, node.elems);
    return node;
}

// Syntax kept as tokens is not looked into, so a type named inside it does not reach `fold_type`.
TypeVerbatim fold_type_verbatim(Fold&, TypeVerbatim node) { return node; }

// The children are finished when this returns. An override that calls `fold::fold_type` first
// therefore works on a type whose parts are already rebuilt, while one that changes the node first
// has its replacement walked too. An override that does not call the walk leaves the parts
// untouched.
Type fold_type(Fold& f, Type node) {
    fold_alternative(f, node.value, &Fold::fold_type_verbatim, &Fold::fold_type_array,
                     &Fold::fold_type_bare_fn, &Fold::fold_type_group, &Fold::fold_type_impl_trait,
                     &Fold::fold_type_infer, &Fold::fold_type_macro, &Fold::fold_type_never,
                     &Fold::fold_type_paren, &Fold::fold_type_path, &Fold::fold_type_ptr,
                     &Fold::fold_type_reference, &Fold::fold_type_slice,
                     &Fold::fold_type_trait_object, &Fold::fold_type_tuple);
    return node;
}

// data.hpp

VisPublic fold_vis_public(Fold&, VisPublic node) { return node; }

// In `pub(in a::b)` the path goes to `fold_path` like any other, so an override that rewrites
// paths must expect `crate`, `self` and `super` here.
VisRestricted fold_vis_restricted(Fold& f, VisRestricted node) {
    fold_child(f, &Fold::fold_path, node.path);
    return node;
}

// Tested by hand because a visibility that is neither of these two has no hook, and is returned as
// it is.
Visibility fold_visibility(Fold& f, Visibility node) {
    if (auto* pub = std::get_if<VisPublic>(&node.value)) {
        fold_child(f, &Fold::fold_vis_public, *pub);
    } else if (auto* restricted = get_node_if<VisRestricted>(&node.value)) {
        fold_child(f, &Fold::fold_vis_restricted, *restricted);
    }
    return node;
}

// Used for named and unnamed fields alike. A field's name goes to no hook, so renaming fields
// takes an override here.
Field fold_field(Fold& f, Field node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_visibility, node.vis);
    fold_child(f, &Fold::fold_type, node.ty);
    return node;
}

// The braces and separators stay; only the fields are rebuilt.
FieldsNamed fold_fields_named(Fold& f, FieldsNamed node) {
    fold_child(f, &Fold::fold_field, node.named);
    return node;
}

FieldsUnnamed fold_fields_unnamed(Fold& f, FieldsUnnamed node) {
    fold_child(f, &Fold::fold_field, node.unnamed);
    return node;
}

// Fields that are neither named nor unnamed, as in a unit struct, match no test and are returned
// unchanged.
Fields fold_fields(Fold& f, Fields node) {
    if (auto* named = std::get_if<FieldsNamed>(&node.value)) {
        fold_child(f, &Fold::fold_fields_named, *named);
    } else if (auto* unnamed = std::get_if<FieldsUnnamed>(&node.value)) {
        fold_child(f, &Fold::fold_fields_unnamed, *unnamed);
    }
    return node;
}

// The discriminant is an expression: for `A = 1` the `1` goes to `fold_expr`. A variant written
// without one makes no such call.
Variant fold_variant(Fold& f, Variant node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_visibility, node.vis);
    fold_child(f, &Fold::fold_fields, node.fields);
    fold_child(f, &Fold::fold_expr, node.discriminant);
    return node;
}

// derive_input.hpp

DataStruct fold_data_struct(Fold& f, DataStruct node) {
    fold_child(f, &Fold::fold_fields, node.fields);
    return node;
}

// Variants are folded in order of declaration, which an override that numbers them can rely on.
DataEnum fold_data_enum(Fold& f, DataEnum node) {
    fold_child(f, &Fold::fold_variant, node.variants);
    return node;
}

// A union holds `FieldsNamed` directly, so `fold_fields` is not called for it. An override meant
// to cover unions as well belongs in `fold_fields_named` or `fold_field`.
DataUnion fold_data_union(Fold& f, DataUnion node) {
    fold_child(f, &Fold::fold_fields_named, node.fields);
    return node;
}

// The outermost node: no walk here calls this hook, so a rebuild of a whole declaration starts
// with it. The declared name is not sent to a hook.
DeriveInput fold_derive_input(Fold& f, DeriveInput node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_visibility, node.vis);
    // Generics come before the data, so an override that gathers the parameters knows them before
    // it meets the field types that use them.
    fold_child(f, &Fold::fold_generics, node.generics);
    fold_alternative(f, node.data, &Fold::fold_data_struct, &Fold::fold_data_enum,
                     &Fold::fold_data_union);
    return node;
}

// expr.hpp

Lit fold_lit(Fold&, Lit node) { return node; }

// A label's name is a `Lifetime` and goes to the same hook as real lifetimes, as do the labels of
// `break` and `continue`. Renaming in `fold_lifetime` thus changes `'outer:` and `break 'outer`
// alike, but it also touches labels when only lifetimes were meant.
Label fold_label(Fold& f, Label node) {
    fold_child(f, &Fold::fold_lifetime, node.name);
    return node;
}

// A leaf. `BinOp::text` is a view, so an override that puts in another operator must give it text
// that outlives the tree, such as a string literal.
BinOp fold_bin_op(Fold&, BinOp node) { return node; }

UnOp fold_un_op(Fold&, UnOp node) { return node; }

ExprArray fold_expr_array(Fold& f, ExprArray node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.elems);
    return node;
}

// The target is folded through the same hook as a value, so an override of `fold_expr` must return
// something that can still stand left of `=`.
ExprAssign fold_expr_assign(Fold& f, ExprAssign node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.left);
    fold_child(f, &Fold::fold_expr, node.right);
    return node;
}

// `async` and `move` are bare spans and stay; the work is in the block.
ExprAsync fold_expr_async(Fold& f, ExprAsync node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_block, node.block);
    return node;
}

ExprAwait fold_expr_await(Fold& f, ExprAwait node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.base);
    return node;
}

// Source order: for `a + b` the calls are `fold_expr` on `a`, `fold_bin_op` on `+`, `fold_expr` on
// `b`.
ExprBinary fold_expr_binary(Fold& f, ExprBinary node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.left);
    fold_child(f, &Fold::fold_bin_op, node.op);
    fold_child(f, &Fold::fold_expr, node.right);
    return node;
}

ExprBlock fold_expr_block(Fold& f, ExprBlock node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_label, node.label);
    fold_child(f, &Fold::fold_block, node.block);
    return node;
}

// Label and value are both optional: a bare `break` calls neither hook, `break 'a` only
// `fold_lifetime`.
ExprBreak fold_expr_break(Fold& f, ExprBreak node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_lifetime, node.label);
    fold_child(f, &Fold::fold_expr, node.expr);
    return node;
}

// The callee is an ordinary expression: `f(a, b)` calls `fold_expr` three times, for `f`, `a` and
// `b`.
ExprCall fold_expr_call(Fold& f, ExprCall node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.func);
    fold_child(f, &Fold::fold_expr, node.args);
    return node;
}

ExprCast fold_expr_cast(Fold& f, ExprCast node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.expr);
    fold_child(f, &Fold::fold_type, node.ty);
    return node;
}

// The type may be absent: in `|a: A, b|` the first parameter reaches `fold_type` and the second
// does not.
ClosureParam fold_closure_param(Fold& f, ClosureParam node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_pat, node.pat);
    fold_child(f, &Fold::fold_type, node.ty);
    return node;
}

// Parameters come before the body, so an override that tracks bindings has them when the body is
// walked. The `const`, `static`, `async` and `move` tokens are not sent to hooks.
ExprClosure fold_expr_closure(Fold& f, ExprClosure node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_bound_lifetimes, node.lifetimes);
    fold_child(f, &Fold::fold_closure_param, node.inputs);
    fold_child(f, &Fold::fold_return_type, node.output);
    fold_child(f, &Fold::fold_expr, node.body);
    return node;
}

ExprConst fold_expr_const(Fold& f, ExprConst node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_block, node.block);
    return node;
}

ExprContinue fold_expr_continue(Fold& f, ExprContinue node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_lifetime, node.label);
    return node;
}

// The member, a name or a tuple index, has no hook. The `0` in `x.0` is a token of this node and
// does not reach `fold_lit`.
ExprField fold_expr_field(Fold& f, ExprField node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.base);
    return node;
}

// This is the order of the text, not of scope: the pattern is folded before the iterator
// expression, although its bindings exist only in the body. An override that tracks names must not
// count them as visible in `expr`.
ExprForLoop fold_expr_for_loop(Fold& f, ExprForLoop node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_label, node.label);
    fold_child(f, &Fold::fold_pat, node.pat);
    fold_child(f, &Fold::fold_expr, node.expr);
    fold_child(f, &Fold::fold_block, node.body);
    return node;
}

ExprGroup fold_expr_group(Fold& f, ExprGroup node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.expr);
    return node;
}

// The else branch is itself an expression, so a chain recurses: `if a {} else if b {} else {}`
// calls `fold_expr_if` twice and then `fold_expr_block` for the last branch.
ExprIf fold_expr_if(Fold& f, ExprIf node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.cond);
    fold_child(f, &Fold::fold_block, node.then_branch);
    fold_child(f, &Fold::fold_expr, node.else_branch);
    return node;
}

ExprIndex fold_expr_index(Fold& f, ExprIndex node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.expr);
    fold_child(f, &Fold::fold_expr, node.index);
    return node;
}

ExprInfer fold_expr_infer(Fold& f, ExprInfer node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    return node;
}

// The pattern comes before the matched expression, which cannot see its bindings.
ExprLet fold_expr_let(Fold& f, ExprLet node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_pat, node.pat);
    fold_child(f, &Fold::fold_expr, node.expr);
    return node;
}

// The `Lit` has a hook of its own, so an override can rewrite literal tokens without caring about
// the attributes around them.
ExprLit fold_expr_lit(Fold& f, ExprLit node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_lit, node.lit);
    return node;
}

ExprLoop fold_expr_loop(Fold& f, ExprLoop node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_label, node.label);
    fold_child(f, &Fold::fold_block, node.body);
    return node;
}

ExprMacro fold_expr_macro(Fold& f, ExprMacro node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_macro, node.mac);
    return node;
}

// The pattern comes before the guard and body that use its bindings. The `comma` is kept as it was
// parsed, whatever the body turns into, so an override that replaces a block body with another
// form should look at it as well.
Arm fold_arm(Fold& f, Arm node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_pat, node.pat);
    fold_child(f, &Fold::fold_expr, node.guard);
    fold_child(f, &Fold::fold_expr, node.body);
    return node;
}

ExprMatch fold_expr_match(Fold& f, ExprMatch node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.expr);
    // Inner attributes stand behind the opening brace, hence their place between the matched
    // expression and the arms.
    fold_child(f, &Fold::fold_attribute, node.inner_attrs);
    fold_child(f, &Fold::fold_arm, node.arms);
    return node;
}

// The method name is sent to no hook. Without a turbofish, folding goes straight from the receiver
// to the arguments.
ExprMethodCall fold_expr_method_call(Fold& f, ExprMethodCall node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.receiver);
    fold_child(f, &Fold::fold_angle_bracketed_generic_arguments, node.turbofish);
    fold_child(f, &Fold::fold_expr, node.args);
    return node;
}

ExprParen fold_expr_paren(Fold& f, ExprParen node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.expr);
    return node;
}

// Paths used as values come here and not to `fold_type_path`, so replacing a type by name leaves
// `T::new` alone unless this hook or `fold_path` handles it too.
ExprPath fold_expr_path(Fold& f, ExprPath node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_qself, node.qself);
    fold_child(f, &Fold::fold_path, node.path);
    return node;
}

// Either end may be missing: `1..` folds one expression and the limits, `..` only the limits.
ExprRange fold_expr_range(Fold& f, ExprRange node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.start);
    fold_child(f, &Fold::fold_range_limits, node.limits);
    fold_child(f, &Fold::fold_expr, node.end);
    return node;
}

// `mutable_` and the span of its keyword stay together untouched; an override that changes one
// should change the other.
ExprRawAddr fold_expr_raw_addr(Fold& f, ExprRawAddr node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.expr);
    return node;
}

ExprReference fold_expr_reference(Fold& f, ExprReference node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.expr);
    return node;
}

// The order is that of `[expr; len]`: the repeated value, then the length.
ExprRepeat fold_expr_repeat(Fold& f, ExprRepeat node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.expr);
    fold_child(f, &Fold::fold_expr, node.len);
    return node;
}

ExprReturn fold_expr_return(Fold& f, ExprReturn node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.expr);
    return node;
}

// `expr` is a plain box, so it is folded for the shorthand `S { b }` too. The member and the
// missing colon stay as they are, so an override that replaces such a value should also decide
// about `colon_token`.
FieldValue fold_field_value(Fold& f, FieldValue node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.expr);
    return node;
}

// The base of `..base` comes last and is skipped when absent.
ExprStruct fold_expr_struct(Fold& f, ExprStruct node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_qself, node.qself);
    fold_child(f, &Fold::fold_path, node.path);
    fold_child(f, &Fold::fold_field_value, node.fields);
    fold_child(f, &Fold::fold_expr, node.rest);
    return node;
}

ExprTry fold_expr_try(Fold& f, ExprTry node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.expr);
    return node;
}

ExprTryBlock fold_expr_try_block(Fold& f, ExprTryBlock node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_block, node.block);
    return node;
}

ExprTuple fold_expr_tuple(Fold& f, ExprTuple node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.elems);
    return node;
}

// The operator comes before its operand, as written.
ExprUnary fold_expr_unary(Fold& f, ExprUnary node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_un_op, node.op);
    fold_child(f, &Fold::fold_expr, node.expr);
    return node;
}

ExprUnsafe fold_expr_unsafe(Fold& f, ExprUnsafe node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_block, node.block);
    return node;
}

// The label is folded before the condition and the body, where a `break` or `continue` may name
// it.
ExprWhile fold_expr_while(Fold& f, ExprWhile node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_label, node.label);
    fold_child(f, &Fold::fold_expr, node.cond);
    fold_child(f, &Fold::fold_block, node.body);
    return node;
}

ExprYield fold_expr_yield(Fold& f, ExprYield node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.expr);
    return node;
}

// The one form of `Expr` without attributes. Its tokens are not looked into.
ExprVerbatim fold_expr_verbatim(Fold&, ExprVerbatim node) { return node; }

// Some forms are stored inline and some boxed; `fold_child` picks its overload for each, so the
// list of hooks does not show the difference. Moving a form in or out of a `Box` needs no change
// here, while a new form needs a hook at the same position. The recursion goes as deep as the
// expression is nested, with several calls per level.
Expr fold_expr(Fold& f, Expr node) {
    fold_alternative(
        f, node.value, &Fold::fold_expr_verbatim, &Fold::fold_expr_array, &Fold::fold_expr_assign,
        &Fold::fold_expr_async, &Fold::fold_expr_await, &Fold::fold_expr_binary,
        &Fold::fold_expr_block, &Fold::fold_expr_break, &Fold::fold_expr_call,
        &Fold::fold_expr_cast, &Fold::fold_expr_closure, &Fold::fold_expr_const,
        &Fold::fold_expr_continue, &Fold::fold_expr_field, &Fold::fold_expr_for_loop,
        &Fold::fold_expr_group, &Fold::fold_expr_if, &Fold::fold_expr_index,
        &Fold::fold_expr_infer, &Fold::fold_expr_let, &Fold::fold_expr_lit, &Fold::fold_expr_loop,
        &Fold::fold_expr_macro, &Fold::fold_expr_match, &Fold::fold_expr_method_call,
        &Fold::fold_expr_paren, &Fold::fold_expr_path, &Fold::fold_expr_range,
        &Fold::fold_expr_raw_addr, &Fold::fold_expr_reference, &Fold::fold_expr_repeat,
        &Fold::fold_expr_return, &Fold::fold_expr_struct, &Fold::fold_expr_try,
        &Fold::fold_expr_try_block, &Fold::fold_expr_tuple, &Fold::fold_expr_unary,
        &Fold::fold_expr_unsafe, &Fold::fold_expr_while, &Fold::fold_expr_yield);
    return node;
}

// pat.hpp

PatConst fold_pat_const(Fold& f, PatConst node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_block, node.block);
    return node;
}

// The part behind `@` is optional: `x` alone folds only attributes, `x @ Some(_)` also folds
// `Some(_)`. The bound name goes to no hook.
PatIdent fold_pat_ident(Fold& f, PatIdent node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_pat, node.subpat);
    return node;
}

// The literal is stored as an expression, so an override of `fold_expr` is called inside patterns
// too and must return something valid there.
PatLit fold_pat_lit(Fold& f, PatLit node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.expr);
    return node;
}

PatMacro fold_pat_macro(Fold& f, PatMacro node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_macro, node.mac);
    return node;
}

// Each case is a pattern by itself: `A | B` calls `fold_pat` twice below this node.
PatOr fold_pat_or(Fold& f, PatOr node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_pat, node.cases);
    return node;
}

PatParen fold_pat_paren(Fold& f, PatParen node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_pat, node.pat);
    return node;
}

// A path in pattern position, such as a constant; it shares `fold_qself` and `fold_path` with
// types and expressions.
PatPath fold_pat_path(Fold& f, PatPath node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_qself, node.qself);
    fold_child(f, &Fold::fold_path, node.path);
    return node;
}

// Shared by range expressions and range patterns, so an override here changes both.
RangeLimits fold_range_limits(Fold&, RangeLimits node) { return node; }

// The bounds are expressions and go to `fold_expr`: in `1..=9` that is `1`, then `9`, with the
// limits in between.
PatRange fold_pat_range(Fold& f, PatRange node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_expr, node.start);
    fold_child(f, &Fold::fold_range_limits, node.limits);
    fold_child(f, &Fold::fold_expr, node.end);
    return node;
}

PatReference fold_pat_reference(Fold& f, PatReference node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_pat, node.pat);
    return node;
}

PatRest fold_pat_rest(Fold& f, PatRest node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    return node;
}

PatSlice fold_pat_slice(Fold& f, PatSlice node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_pat, node.elems);
    return node;
}

// Only the pattern is walked; the name of the field it matches is left alone.
FieldPat fold_field_pat(Fold& f, FieldPat node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_pat, node.pat);
    return node;
}

PatStruct fold_pat_struct(Fold& f, PatStruct node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_qself, node.qself);
    fold_child(f, &Fold::fold_path, node.path);
    fold_child(f, &Fold::fold_field_pat, node.fields);
    // The `..` of a struct pattern is a field of this node and goes straight to `fold_pat_rest`.
    // In a tuple or slice pattern `..` is an element, so there it passes through `fold_pat` first.
    fold_child(f, &Fold::fold_pat_rest, node.rest);
    return node;
}

PatTuple fold_pat_tuple(Fold& f, PatTuple node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_pat, node.elems);
    return node;
}

// For `Some(x)` the path `Some` is folded before the element `x`.
PatTupleStruct fold_pat_tuple_struct(Fold& f, PatTupleStruct node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_qself, node.qself);
    fold_child(f, &Fold::fold_path, node.path);
    fold_child(f, &Fold::fold_pat, node.elems);
    return node;
}

PatWild fold_pat_wild(Fold& f, PatWild node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    return node;
}

PatVerbatim fold_pat_verbatim(Fold&, PatVerbatim node) { return node; }

// Works like `fold_expr`, with 16 forms. An override that replaces one kind of pattern with
// another belongs here, since the hooks below it have to return the kind they were given.
Pat fold_pat(Fold& f, Pat node) {
    fold_alternative(f, node.value, &Fold::fold_pat_verbatim, &Fold::fold_pat_const,
                     &Fold::fold_pat_ident, &Fold::fold_pat_lit, &Fold::fold_pat_macro,
                     &Fold::fold_pat_or, &Fold::fold_pat_paren, &Fold::fold_pat_path,
                     &Fold::fold_pat_range, &Fold::fold_pat_reference, &Fold::fold_pat_rest,
                     &Fold::fold_pat_slice, &Fold::fold_pat_struct, &Fold::fold_pat_tuple,
                     &Fold::fold_pat_tuple_struct, &Fold::fold_pat_wild);
    return node;
}

// stmt.hpp

Block fold_block(Fold& f, Block node) {
    // Attributes written inside the braces come before the statements.
    fold_child(f, &Fold::fold_attribute, node.inner_attrs);
    // Each statement gives back exactly one. To insert or remove statements, override
    // `fold_block`.
    fold_child(f, &Fold::fold_stmt, node.stmts);
    return node;
}

// `diverge` is the else part of `let .. else`; it is folded after the initializer.
LocalInit fold_local_init(Fold& f, LocalInit node) {
    fold_child(f, &Fold::fold_expr, node.expr);
    fold_child(f, &Fold::fold_expr, node.diverge);
    return node;
}

// Text order again: pattern, type, initializer. The initializer cannot see the new bindings, so an
// override that tracks names should not make them visible before `fold_local` is done.
Local fold_local(Fold& f, Local node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_pat, node.pat);
    fold_child(f, &Fold::fold_type, node.ty);
    fold_child(f, &Fold::fold_local_init, node.init);
    return node;
}

// An item inside an expression is kept as its tokens.
StmtItem fold_stmt_item(Fold&, StmtItem node) { return node; }

// A statement's attributes belong to the expression in it and are folded by that expression's
// walk.
StmtExpr fold_stmt_expr(Fold& f, StmtExpr node) {
    fold_child(f, &Fold::fold_expr, node.expr);
    return node;
}

// A macro in statement form is a node apart from `ExprMacro`: an override of `fold_expr_macro`
// does not see it, whereas `fold_macro` sees both.
StmtMacro fold_stmt_macro(Fold& f, StmtMacro node) {
    fold_child(f, &Fold::fold_attribute, node.attrs);
    fold_child(f, &Fold::fold_macro, node.mac);
    return node;
}

// The kind of statement is fixed at this level: turning a `StmtMacro` into a `StmtExpr` takes an
// override of this hook.
Stmt fold_stmt(Fold& f, Stmt node) {
    fold_alternative(f, node.value, &Fold::fold_local, &Fold::fold_stmt_item,
                     &Fold::fold_stmt_expr, &Fold::fold_stmt_macro);
    return node;
}

}  // namespace velk::fold

namespace velk {

// Every hook's default is the walk of the same name.
#define VELK_FOLD_DEFAULT(Node, name) \
    Node Fold::fold_##name(Node node) { return fold::fold_##name(*this, std::move(node)); }

// lifetime.hpp
VELK_FOLD_DEFAULT(Lifetime, lifetime)

// attr.hpp
VELK_FOLD_DEFAULT(MetaPath, meta_path)
VELK_FOLD_DEFAULT(MetaList, meta_list)
VELK_FOLD_DEFAULT(MetaNameValue, meta_name_value)
VELK_FOLD_DEFAULT(Attribute, attribute)

// path.hpp
VELK_FOLD_DEFAULT(AssocType, assoc_type)
VELK_FOLD_DEFAULT(AssocConst, assoc_const)
VELK_FOLD_DEFAULT(Constraint, constraint)
VELK_FOLD_DEFAULT(GenericArgument, generic_argument)
VELK_FOLD_DEFAULT(AngleBracketedGenericArguments, angle_bracketed_generic_arguments)
VELK_FOLD_DEFAULT(ReturnType, return_type)
VELK_FOLD_DEFAULT(ParenthesizedGenericArguments, parenthesized_generic_arguments)
VELK_FOLD_DEFAULT(PathSegment, path_segment)
VELK_FOLD_DEFAULT(Path, path)
VELK_FOLD_DEFAULT(QSelf, qself)

// mac.hpp
VELK_FOLD_DEFAULT(Macro, macro)

// generics.hpp
VELK_FOLD_DEFAULT(LifetimeParam, lifetime_param)
VELK_FOLD_DEFAULT(BoundLifetimes, bound_lifetimes)
VELK_FOLD_DEFAULT(TraitBoundModifier, trait_bound_modifier)
VELK_FOLD_DEFAULT(TraitBound, trait_bound)
VELK_FOLD_DEFAULT(PreciseCapture, precise_capture)
VELK_FOLD_DEFAULT(TypeParamBound, type_param_bound)
VELK_FOLD_DEFAULT(TypeParam, type_param)
VELK_FOLD_DEFAULT(ConstParam, const_param)
VELK_FOLD_DEFAULT(GenericParam, generic_param)
VELK_FOLD_DEFAULT(PredicateLifetime, predicate_lifetime)
VELK_FOLD_DEFAULT(PredicateType, predicate_type)
VELK_FOLD_DEFAULT(WherePredicate, where_predicate)
VELK_FOLD_DEFAULT(WhereClause, where_clause)
VELK_FOLD_DEFAULT(Generics, generics)

// ty.hpp
VELK_FOLD_DEFAULT(TypeArray, type_array)
VELK_FOLD_DEFAULT(Abi, abi)
VELK_FOLD_DEFAULT(BareFnArg, bare_fn_arg)
VELK_FOLD_DEFAULT(BareVariadic, bare_variadic)
VELK_FOLD_DEFAULT(TypeBareFn, type_bare_fn)
VELK_FOLD_DEFAULT(TypeGroup, type_group)
VELK_FOLD_DEFAULT(TypeImplTrait, type_impl_trait)
VELK_FOLD_DEFAULT(TypeInfer, type_infer)
VELK_FOLD_DEFAULT(TypeMacro, type_macro)
VELK_FOLD_DEFAULT(TypeNever, type_never)
VELK_FOLD_DEFAULT(TypeParen, type_paren)
VELK_FOLD_DEFAULT(TypePath, type_path)
VELK_FOLD_DEFAULT(TypePtr, type_ptr)
VELK_FOLD_DEFAULT(TypeReference, type_reference)
VELK_FOLD_DEFAULT(TypeSlice, type_slice)
VELK_FOLD_DEFAULT(TypeTraitObject, type_trait_object)
VELK_FOLD_DEFAULT(TypeTuple, type_tuple)
VELK_FOLD_DEFAULT(TypeVerbatim, type_verbatim)
VELK_FOLD_DEFAULT(Type, type)

// data.hpp
VELK_FOLD_DEFAULT(VisPublic, vis_public)
VELK_FOLD_DEFAULT(VisRestricted, vis_restricted)
VELK_FOLD_DEFAULT(Visibility, visibility)
VELK_FOLD_DEFAULT(Field, field)
VELK_FOLD_DEFAULT(FieldsNamed, fields_named)
VELK_FOLD_DEFAULT(FieldsUnnamed, fields_unnamed)
VELK_FOLD_DEFAULT(Fields, fields)
VELK_FOLD_DEFAULT(Variant, variant)

// derive_input.hpp
VELK_FOLD_DEFAULT(DataStruct, data_struct)
VELK_FOLD_DEFAULT(DataEnum, data_enum)
VELK_FOLD_DEFAULT(DataUnion, data_union)
VELK_FOLD_DEFAULT(DeriveInput, derive_input)

// expr.hpp
VELK_FOLD_DEFAULT(Lit, lit)
VELK_FOLD_DEFAULT(Label, label)
VELK_FOLD_DEFAULT(BinOp, bin_op)
VELK_FOLD_DEFAULT(UnOp, un_op)
VELK_FOLD_DEFAULT(ExprArray, expr_array)
VELK_FOLD_DEFAULT(ExprAssign, expr_assign)
VELK_FOLD_DEFAULT(ExprAsync, expr_async)
VELK_FOLD_DEFAULT(ExprAwait, expr_await)
VELK_FOLD_DEFAULT(ExprBinary, expr_binary)
VELK_FOLD_DEFAULT(ExprBlock, expr_block)
VELK_FOLD_DEFAULT(ExprBreak, expr_break)
VELK_FOLD_DEFAULT(ExprCall, expr_call)
VELK_FOLD_DEFAULT(ExprCast, expr_cast)
VELK_FOLD_DEFAULT(ClosureParam, closure_param)
VELK_FOLD_DEFAULT(ExprClosure, expr_closure)
VELK_FOLD_DEFAULT(ExprConst, expr_const)
VELK_FOLD_DEFAULT(ExprContinue, expr_continue)
VELK_FOLD_DEFAULT(ExprField, expr_field)
VELK_FOLD_DEFAULT(ExprForLoop, expr_for_loop)
VELK_FOLD_DEFAULT(ExprGroup, expr_group)
VELK_FOLD_DEFAULT(ExprIf, expr_if)
VELK_FOLD_DEFAULT(ExprIndex, expr_index)
VELK_FOLD_DEFAULT(ExprInfer, expr_infer)
VELK_FOLD_DEFAULT(ExprLet, expr_let)
VELK_FOLD_DEFAULT(ExprLit, expr_lit)
VELK_FOLD_DEFAULT(ExprLoop, expr_loop)
VELK_FOLD_DEFAULT(ExprMacro, expr_macro)
VELK_FOLD_DEFAULT(Arm, arm)
VELK_FOLD_DEFAULT(ExprMatch, expr_match)
VELK_FOLD_DEFAULT(ExprMethodCall, expr_method_call)
VELK_FOLD_DEFAULT(ExprParen, expr_paren)
VELK_FOLD_DEFAULT(ExprPath, expr_path)
VELK_FOLD_DEFAULT(ExprRange, expr_range)
VELK_FOLD_DEFAULT(ExprRawAddr, expr_raw_addr)
VELK_FOLD_DEFAULT(ExprReference, expr_reference)
VELK_FOLD_DEFAULT(ExprRepeat, expr_repeat)
VELK_FOLD_DEFAULT(ExprReturn, expr_return)
VELK_FOLD_DEFAULT(FieldValue, field_value)
VELK_FOLD_DEFAULT(ExprStruct, expr_struct)
VELK_FOLD_DEFAULT(ExprTry, expr_try)
VELK_FOLD_DEFAULT(ExprTryBlock, expr_try_block)
VELK_FOLD_DEFAULT(ExprTuple, expr_tuple)
VELK_FOLD_DEFAULT(ExprUnary, expr_unary)
VELK_FOLD_DEFAULT(ExprUnsafe, expr_unsafe)
VELK_FOLD_DEFAULT(ExprWhile, expr_while)
VELK_FOLD_DEFAULT(ExprYield, expr_yield)
VELK_FOLD_DEFAULT(ExprVerbatim, expr_verbatim)
VELK_FOLD_DEFAULT(Expr, expr)

// pat.hpp
VELK_FOLD_DEFAULT(PatConst, pat_const)
VELK_FOLD_DEFAULT(PatIdent, pat_ident)
VELK_FOLD_DEFAULT(PatLit, pat_lit)
VELK_FOLD_DEFAULT(PatMacro, pat_macro)
VELK_FOLD_DEFAULT(PatOr, pat_or)
VELK_FOLD_DEFAULT(PatParen, pat_paren)
VELK_FOLD_DEFAULT(PatPath, pat_path)
VELK_FOLD_DEFAULT(RangeLimits, range_limits)
VELK_FOLD_DEFAULT(PatRange, pat_range)
VELK_FOLD_DEFAULT(PatReference, pat_reference)
VELK_FOLD_DEFAULT(PatRest, pat_rest)
VELK_FOLD_DEFAULT(PatSlice, pat_slice)
VELK_FOLD_DEFAULT(FieldPat, field_pat)
VELK_FOLD_DEFAULT(PatStruct, pat_struct)
VELK_FOLD_DEFAULT(PatTuple, pat_tuple)
VELK_FOLD_DEFAULT(PatTupleStruct, pat_tuple_struct)
VELK_FOLD_DEFAULT(PatWild, pat_wild)
VELK_FOLD_DEFAULT(PatVerbatim, pat_verbatim)
VELK_FOLD_DEFAULT(Pat, pat)

// stmt.hpp
VELK_FOLD_DEFAULT(Block, block)
VELK_FOLD_DEFAULT(LocalInit, local_init)
VELK_FOLD_DEFAULT(Local, local)
VELK_FOLD_DEFAULT(StmtItem, stmt_item)
VELK_FOLD_DEFAULT(StmtExpr, stmt_expr)
VELK_FOLD_DEFAULT(StmtMacro, stmt_macro)
VELK_FOLD_DEFAULT(Stmt, stmt)

#undef VELK_FOLD_DEFAULT

}  // namespace velk
