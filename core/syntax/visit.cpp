/*
 * Walks a syntax tree depth first, letting a visitor act on any kind of node. For each kind there
 * is a free function in `velk::visit` that hands the node's children, one by one, to hooks of
 * `Visit`, and a default hook in `Visit` that calls that free function, so control alternates
 * between hook and walk until a leaf is reached. The `visit_child` overloads unwrap whatever a
 * field is stored in, and `visit_alternative` picks the hook for the alternative a variant holds.
 * A hook that replaces its default stops the descent at that node unless it calls the
 * `velk::visit` function itself. The walks keep no state of their own: whatever a traversal
 * gathers has to live in the `Visit` object passed along.
 */
#include "syntax/visit.hpp"

#include <cstddef>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace velk::visit_detail {

// `visit_child(v, &Visit::visit_x, field)` hands every X that `field` holds
// (directly, boxed, optional, or as the items of a list) to the hook.
// All shapes are declared first: each one hands its contents on to another.
template <class Node>
void visit_child(Visit& v, void (Visit::*hook)(const Node&), const Node& child);
// These declarations have to come before the bodies. A call inside a template finds overloads
// declared above it, or in the namespaces of its arguments, and `velk::visit_detail` is not one of
// those. Without them, an optional holding a list would fail to compile, because the list overload
// is defined further down.
template <class Node, class Held>
void visit_child(Visit& v, void (Visit::*hook)(const Node&), const Box<Held>& child);
template <class Node, class Held>
void visit_child(Visit& v, void (Visit::*hook)(const Node&), const std::optional<Held>& child);
template <class Node, class Held>
void visit_child(Visit& v, void (Visit::*hook)(const Node&), const OptionalBox<Held>& child);
template <class Node, class Held>
void visit_child(Visit& v, void (Visit::*hook)(const Node&), const std::vector<Held>& children);
template <class Node, class Held, class P>
void visit_child(Visit& v, void (Visit::*hook)(const Node&), const Punctuated<Held, P>& children);

// Ends the unwrapping. `Node` is deduced from both the hook and the child, and the two must agree,
// so this overload drops out while the child is still a wrapper. It also means that a field paired
// with the hook of another node type does not compile.
template <class Node>
void visit_child(Visit& v, void (Visit::*hook)(const Node&), const Node& child) {
    (v.*hook)(child);
}

// `Node` comes from the hook and `Held` from the box, and they may differ: a box around a list is
// opened here and its contents go on to the list overload.
template <class Node, class Held>
void visit_child(Visit& v, void (Visit::*hook)(const Node&), const Box<Held>& child) {
    // The box is dereferenced without a test, unlike in the two optional forms below, so it must
    // hold a node by the time the tree is walked.
    visit_child(v, hook, *child);
}

template <class Node, class Held>
void visit_child(Visit& v, void (Visit::*hook)(const Node&), const std::optional<Held>& child) {
    // An absent child makes no call at all. A visitor that has to notice the absence must look at
    // the field in the parent's hook.
    if (child) visit_child(v, hook, *child);
}

template <class Node, class Held>
void visit_child(Visit& v, void (Visit::*hook)(const Node&), const OptionalBox<Held>& child) {
    // Tested before the dereference for the same reason as `std::optional`: an empty box simply
    // contributes no call.
    if (child) visit_child(v, hook, *child);
}

// Items are visited in stored order, and an empty list makes no call. With two boxed expressions
// in the list, the loop enters the `Box` overload twice and the expression hook runs twice.
template <class Node, class Held>
void visit_child(Visit& v, void (Visit::*hook)(const Node&), const std::vector<Held>& children) {
    // The loop holds iterators into the list, so a hook must not add or remove items of the list
    // being walked.
    for (const Held& child : children) visit_child(v, hook, child);
}

// Separators are tokens: only the items are syntax.
template <class Node, class Held, class P>
void visit_child(Visit& v, void (Visit::*hook)(const Node&), const Punctuated<Held, P>& children) {
    // The items go back through `visit_child` as a plain list, so boxed items are unwrapped there
    // too.
    visit_child(v, hook, children.items);
}

// `Index` and `hooks` expand in step, giving one comparison per alternative. With three
// alternatives and `value.index()` equal to 1, the tests for 0 and 2 yield `void()` and only the
// second hook is called with `std::get<1>`. `std::get` is evaluated only when the index matches,
// so it cannot throw here. A variant left valueless by an exception matches no index, and no hook
// runs.
template <class Variant, std::size_t... Index, class... Node>
void visit_held_alternative(Visit& v, const Variant& value, std::index_sequence<Index...>,
                            void (Visit::*... hooks)(const Node&)) {
    ((value.index() == Index ? visit_child(v, hooks, std::get<Index>(value)) : void()), ...);
}

// Hands whichever alternative `value` holds to its hook. The hooks are given
// in the variant's order, one per alternative: a missing, extra or misplaced
// hook does not compile, so the walks cannot fall behind the tree.
template <class... Alternative, class... Node>
void visit_alternative(Visit& v, const std::variant<Alternative...>& value,
                       void (Visit::*... hooks)(const Node&)) {
    // Only the count is checked here. A hook in the wrong position is caught later, when
    // `visit_child` cannot reconcile the hook's node type with what that alternative holds.
    static_assert(sizeof...(Alternative) == sizeof...(Node), "one hook per alternative");
    // For three alternatives the sequence is 0, 1, 2, which pairs each hook with the alternative
    // at the same position.
    visit_held_alternative(v, value, std::index_sequence_for<Alternative...>{}, hooks...);
}

}  // namespace velk::visit_detail

namespace velk::visit {

using visit_detail::visit_alternative;
using visit_detail::visit_child;

// lifetime.hpp

void visit_lifetime(Visit&, const Lifetime&) {}

// attr.hpp

void visit_meta_path(Visit&, const MetaPath&) {}

// A leaf. The hook still runs when an attribute has this form, but nothing beneath it is visited,
// so a visitor interested in the arguments has to read them from the node.
void visit_meta_list(Visit&, const MetaList&) {}

// The value is not handed on either: for `#[doc = "x"]` neither `visit_expr` nor `visit_lit` is
// called.
void visit_meta_name_value(Visit&, const MetaNameValue&) {}

// An attribute's arguments are tokens of the attribute's own language: only its
// path is syntax.
void visit_attribute(Visit& v, const Attribute& node) {
    // Attribute names arrive at `visit_path` like any other path, so a visitor collecting paths
    // also receives `derive` from `#[derive(Clone)]`.
    visit_child(v, &Visit::visit_path, node.path);
    // The path is already done at this point. This call only tells the visitor which of the three
    // forms the attribute has.
    visit_alternative(v, node.meta, &Visit::visit_meta_path, &Visit::visit_meta_list,
                      &Visit::visit_meta_name_value);
}

// path.hpp

void visit_assoc_type(Visit& v, const AssocType& node) {
    // The compiler checks that each alternative of a variant has a hook, but not that each field
    // of a node is walked. A syntax field added to a node stays unvisited until its walk gets a
    // line for it.
    visit_child(v, &Visit::visit_angle_bracketed_generic_arguments, node.generics);
    visit_child(v, &Visit::visit_type, node.ty);
}

// Differs from an associated type only in what is bound: the value is an expression, so walking a
// path's arguments can lead into `visit_expr`.
void visit_assoc_const(Visit& v, const AssocConst& node) {
    visit_child(v, &Visit::visit_angle_bracketed_generic_arguments, node.generics);
    visit_child(v, &Visit::visit_expr, node.value);
}

// Covers an argument such as `Item: Display`. Its bounds use the same hook as the bounds of a type
// parameter, so a visitor that must tell them apart has to act in this hook.
void visit_constraint(Visit& v, const Constraint& node) {
    visit_child(v, &Visit::visit_angle_bracketed_generic_arguments, node.generics);
    visit_child(v, &Visit::visit_type_param_bound, node.bounds);
}

void visit_generic_argument(Visit& v, const GenericArgument& node) {
    // The hooks follow the order of the alternatives in `GenericArgument`, which is what pairs
    // them up.
    visit_alternative(v, node.value, &Visit::visit_lifetime, &Visit::visit_type, &Visit::visit_expr,
                      &Visit::visit_assoc_type, &Visit::visit_assoc_const,
                      &Visit::visit_constraint);
}

void visit_angle_bracketed_generic_arguments(Visit& v, const AngleBracketedGenericArguments& node) {
    // For arguments held as a lifetime, a type and an expression, `visit_generic_argument` runs
    // three times, and its default passes them to `visit_lifetime`, `visit_type` and `visit_expr`
    // in turn.
    visit_child(v, &Visit::visit_generic_argument, node.args);
}

void visit_return_type(Visit& v, const ReturnType& node) {
    visit_child(v, &Visit::visit_type, node.ty);
}

void visit_parenthesized_generic_arguments(Visit& v, const ParenthesizedGenericArguments& node) {
    // For `Fn(A, B) -> C`, `visit_type` sees A and B from here and C through `visit_return_type`.
    // That intermediate hook is the only sign that C is the result and not a third input.
    visit_child(v, &Visit::visit_type, node.inputs);
    visit_child(v, &Visit::visit_return_type, node.output);
}

void visit_path_segment(Visit& v, const PathSegment& node) {
    // A chain of tests instead of `visit_alternative`, because a segment may have no arguments and
    // there is no hook for that case. The price is that the compiler will not object if
    // `arguments` gains another form: it would be skipped silently.
    if (const auto* angle = get_node_if<AngleBracketedGenericArguments>(&node.arguments)) {
        visit_child(v, &Visit::visit_angle_bracketed_generic_arguments, *angle);
    } else if (const auto* paren = get_node_if<ParenthesizedGenericArguments>(&node.arguments)) {
        visit_child(v, &Visit::visit_parenthesized_generic_arguments, *paren);
    }
}

void visit_path(Visit& v, const Path& node) {
    // For `std::vec::Vec<T>` the segment hook runs three times, left to right, and only the last
    // call leads on to generic arguments.
    visit_child(v, &Visit::visit_path_segment, node.segments);
}

void visit_qself(Visit& v, const QSelf& node) {
    // In `<T as Trait>::Name`, T goes to `visit_type`.
    visit_child(v, &Visit::visit_type, node.ty);
    // The trait goes to `visit_path` and not to `visit_type`, as in a trait bound. What follows
    // the closing bracket belongs to the parent, which visits its own path after this node.
    visit_child(v, &Visit::visit_path, node.trait_path);
}

// mac.hpp

// The body is tokens whose meaning only the macro knows.
void visit_macro(Visit& v, const Macro& node) {
    // For `vec![a, b]` only the path `vec` is reported. `visit_expr` is not called for a or b, so
    // an analysis of expressions must handle macro bodies separately.
    visit_child(v, &Visit::visit_path, node.path);
}

// generics.hpp

void visit_lifetime_param(Visit& v, const LifetimeParam& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    // The declared lifetime and its bounds share one hook: `'a: 'b + 'c` gives three
    // `visit_lifetime` calls. To tell a declaration from a use, act in `visit_lifetime_param`.
    visit_child(v, &Visit::visit_lifetime, node.lifetime);
    visit_child(v, &Visit::visit_lifetime, node.bounds);
}

void visit_bound_lifetimes(Visit& v, const BoundLifetimes& node) {
    visit_child(v, &Visit::visit_lifetime_param, node.lifetimes);
}

void visit_trait_bound_modifier(Visit&, const TraitBoundModifier&) {}

// The trait is named by a plain path: it is no type, so it never reaches
// `visit_type_path`.
void visit_trait_bound(Visit& v, const TraitBound& node) {
    // Lifetimes introduced by `for<...>` are reported before the path that may use them. There is
    // no matching call when they go out of scope, so a visitor that tracks scopes must wrap this
    // walk in its own `visit_trait_bound`.
    visit_child(v, &Visit::visit_bound_lifetimes, node.lifetimes);
    visit_child(v, &Visit::visit_trait_bound_modifier, node.modifier);
    // Goes to the same hook as the outer list, after the modifier. A visitor sees two separate
    // calls if both lists are present.
    visit_child(v, &Visit::visit_bound_lifetimes, node.inner_lifetimes);
    visit_child(v, &Visit::visit_path, node.path);
}

// A captured type parameter is a bare name, not a use of a type.
void visit_precise_capture(Visit& v, const PreciseCapture& node) {
    // Looped by hand because `visit_alternative` would demand a hook for the bare name as well.
    // For `use<'a, T>`, `visit_lifetime` runs once, for `'a`, and T is passed over.
    for (const CapturedParam& param : node.params.items) {
        if (const auto* lifetime = std::get_if<Lifetime>(&param)) {
            visit_child(v, &Visit::visit_lifetime, *lifetime);
        }
    }
}

void visit_type_param_bound(Visit& v, const TypeParamBound& node) {
    // A lifetime bound such as `T: 'a` goes straight to `visit_lifetime`, with no node of its own
    // in between.
    visit_alternative(v, node.value, &Visit::visit_trait_bound, &Visit::visit_lifetime,
                      &Visit::visit_precise_capture);
}

void visit_type_param(Visit& v, const TypeParam& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    // Bounds come before the default, as in `T: Bound = Default`. The parameter's own name is not
    // passed to a hook, so collecting declared names has to be done in `visit_type_param`.
    visit_child(v, &Visit::visit_type_param_bound, node.bounds);
    visit_child(v, &Visit::visit_type, node.default_type);
}

void visit_const_param(Visit& v, const ConstParam& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    // For `const N: usize = 3` the type is visited first and then the default through
    // `visit_expr`.
    visit_child(v, &Visit::visit_type, node.ty);
    visit_child(v, &Visit::visit_expr, node.default_value);
}

void visit_generic_param(Visit& v, const GenericParam& node) {
    visit_alternative(v, node.value, &Visit::visit_lifetime_param, &Visit::visit_type_param,
                      &Visit::visit_const_param);
}

void visit_predicate_lifetime(Visit& v, const PredicateLifetime& node) {
    // The lifetime being constrained comes first and its bounds after it, all through
    // `visit_lifetime`. Only the order, or this predicate's own hook, tells them apart.
    visit_child(v, &Visit::visit_lifetime, node.lifetime);
    visit_child(v, &Visit::visit_lifetime, node.bounds);
}

void visit_predicate_type(Visit& v, const PredicateType& node) {
    // The `for<...>` lifetimes cover both the bounded type and the bounds, so they are announced
    // ahead of both.
    visit_child(v, &Visit::visit_bound_lifetimes, node.lifetimes);
    visit_child(v, &Visit::visit_type, node.bounded_ty);
    visit_child(v, &Visit::visit_type_param_bound, node.bounds);
}

void visit_where_predicate(Visit& v, const WherePredicate& node) {
    visit_alternative(v, node.value, &Visit::visit_predicate_lifetime,
                      &Visit::visit_predicate_type);
}

void visit_where_clause(Visit& v, const WhereClause& node) {
    visit_child(v, &Visit::visit_where_predicate, node.predicates);
}

void visit_generics(Visit& v, const Generics& node) {
    // Parameters precede the where clause, so a visitor has met each declared parameter of this
    // list before the predicates that refer to it.
    visit_child(v, &Visit::visit_generic_param, node.params);
    visit_child(v, &Visit::visit_where_clause, node.where_clause);
}

// ty.hpp

void visit_type_array(Visit& v, const TypeArray& node) {
    visit_child(v, &Visit::visit_type, node.elem);
    // The length is an expression. Types therefore lead into expressions, and expressions lead
    // back into types through casts, closures and generic arguments, so the walks are mutually
    // recursive.
    visit_child(v, &Visit::visit_expr, node.len);
}

void visit_abi(Visit&, const Abi&) {}

void visit_bare_fn_arg(Visit& v, const BareFnArg& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_type, node.ty);
}

void visit_bare_variadic(Visit& v, const BareVariadic& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
}

void visit_type_bare_fn(Visit& v, const TypeBareFn& node) {
    // The hooks run in the order the parts are written, as in `for<'a> extern "C" fn(A, ...) ->
    // R`. The variadic marker comes after the ordinary inputs and before the result.
    visit_child(v, &Visit::visit_bound_lifetimes, node.lifetimes);
    visit_child(v, &Visit::visit_abi, node.abi);
    visit_child(v, &Visit::visit_bare_fn_arg, node.inputs);
    visit_child(v, &Visit::visit_bare_variadic, node.variadic);
    visit_child(v, &Visit::visit_return_type, node.output);
}

void visit_type_group(Visit& v, const TypeGroup& node) {
    // The wrapper and its content each pass through `visit_type`, so a visitor counting types
    // counts both.
    visit_child(v, &Visit::visit_type, node.elem);
}

void visit_type_impl_trait(Visit& v, const TypeImplTrait& node) {
    // Each trait named here travels through `visit_type_param_bound` and `visit_trait_bound` to
    // `visit_path`. The trait itself does not reach `visit_type`, though types among its generic
    // arguments do.
    visit_child(v, &Visit::visit_type_param_bound, node.bounds);
}

void visit_type_infer(Visit&, const TypeInfer&) {}

void visit_type_macro(Visit& v, const TypeMacro& node) {
    visit_child(v, &Visit::visit_macro, node.mac);
}

void visit_type_never(Visit&, const TypeNever&) {}

void visit_type_paren(Visit& v, const TypeParen& node) {
    // As with a group, `(T)` produces two `visit_type` calls: one for the parenthesised type and
    // one for T.
    visit_child(v, &Visit::visit_type, node.elem);
}

void visit_type_path(Visit& v, const TypePath& node) {
    visit_child(v, &Visit::visit_qself, node.qself);
    // `visit_path` is shared by types, expressions, patterns, traits, macros, attributes and
    // restricted visibility. A visitor that wants only paths used as types should act in
    // `visit_type_path`.
    visit_child(v, &Visit::visit_path, node.path);
}

void visit_type_ptr(Visit& v, const TypePtr& node) {
    visit_child(v, &Visit::visit_type, node.elem);
}

void visit_type_reference(Visit& v, const TypeReference& node) {
    // The lifetime is reported before the referenced type, matching `&'a T`.
    visit_child(v, &Visit::visit_lifetime, node.lifetime);
    visit_child(v, &Visit::visit_type, node.elem);
}

void visit_type_slice(Visit& v, const TypeSlice& node) {
    visit_child(v, &Visit::visit_type, node.elem);
}

void visit_type_trait_object(Visit& v, const TypeTraitObject& node) {
    visit_child(v, &Visit::visit_type_param_bound, node.bounds);
}

void visit_type_tuple(Visit& v, const TypeTuple& node) {
    // The unit type `()` has no elements, so its walk ends here without a further call.
    visit_child(v, &Visit::visit_type, node.elems);
}

// A leaf: `visit_type` selects this hook, but the default has no child to go on to.
void visit_type_verbatim(Visit&, const TypeVerbatim&) {}

void visit_type(Visit& v, const Type& node) {
    // Adding a kind of type takes a hook in `Visit`, a walk here, an entry at the matching
    // position in this list and a `VELK_VISIT_DEFAULT` line below. The position follows the
    // variant, which is why the verbatim form stands first.
    visit_alternative(v, node.value, &Visit::visit_type_verbatim, &Visit::visit_type_array,
                      &Visit::visit_type_bare_fn, &Visit::visit_type_group,
                      &Visit::visit_type_impl_trait, &Visit::visit_type_infer,
                      &Visit::visit_type_macro, &Visit::visit_type_never, &Visit::visit_type_paren,
                      &Visit::visit_type_path, &Visit::visit_type_ptr, &Visit::visit_type_reference,
                      &Visit::visit_type_slice, &Visit::visit_type_trait_object,
                      &Visit::visit_type_tuple);
}

// data.hpp

void visit_vis_public(Visit&, const VisPublic&) {}

void visit_vis_restricted(Visit& v, const VisRestricted& node) {
    // `pub(crate)` sends the path `crate` to `visit_path`, so a visitor that resolves paths must
    // expect it.
    visit_child(v, &Visit::visit_path, node.path);
}

void visit_visibility(Visit& v, const Visibility& node) {
    // When neither test matches, no hook beyond `visit_visibility` runs. As with path arguments,
    // another alternative added to this variant would go unnoticed by the compiler.
    if (const auto* pub = std::get_if<VisPublic>(&node.value)) {
        visit_child(v, &Visit::visit_vis_public, *pub);
    } else if (const auto* restricted = get_node_if<VisRestricted>(&node.value)) {
        visit_child(v, &Visit::visit_vis_restricted, *restricted);
    }
}

void visit_field(Visit& v, const Field& node) {
    // Attributes are visited before the rest of the node in every walk that has `attrs`, so a
    // visitor knows them before it sees the parts they apply to.
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_visibility, node.vis);
    visit_child(v, &Visit::visit_type, node.ty);
}

void visit_fields_named(Visit& v, const FieldsNamed& node) {
    visit_child(v, &Visit::visit_field, node.named);
}

void visit_fields_unnamed(Visit& v, const FieldsUnnamed& node) {
    visit_child(v, &Visit::visit_field, node.unnamed);
}

void visit_fields(Visit& v, const Fields& node) {
    // A shape without fields, as in `struct S;`, matches neither branch. `visit_fields` has still
    // been called by then, so that hook is the place to detect it.
    if (const auto* named = std::get_if<FieldsNamed>(&node.value)) {
        visit_child(v, &Visit::visit_fields_named, *named);
    } else if (const auto* unnamed = std::get_if<FieldsUnnamed>(&node.value)) {
        visit_child(v, &Visit::visit_fields_unnamed, *unnamed);
    }
}

// `Variant` here is one case of an enum in the tree, not a `std::variant`. The discriminant, as in
// `A = 1`, comes last and is an ordinary expression to the visitor.
void visit_variant(Visit& v, const Variant& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_visibility, node.vis);
    visit_child(v, &Visit::visit_fields, node.fields);
    visit_child(v, &Visit::visit_expr, node.discriminant);
}

// derive_input.hpp

void visit_data_struct(Visit& v, const DataStruct& node) {
    visit_child(v, &Visit::visit_fields, node.fields);
}

void visit_data_enum(Visit& v, const DataEnum& node) {
    visit_child(v, &Visit::visit_variant, node.variants);
}

void visit_data_union(Visit& v, const DataUnion& node) {
    // A union goes directly to `visit_fields_named`. A visitor that acts only in `visit_fields`
    // sees the fields of structs and enum variants but misses those of unions.
    visit_child(v, &Visit::visit_fields_named, node.fields);
}

// No other walk calls this hook, so it is a starting point for a traversal. Generics are visited
// before the data, so parameters are known before the fields that use them. Their where clause
// comes along too, even for `struct S<T>(T) where T: Copy;`, where it is written after the fields.
void visit_derive_input(Visit& v, const DeriveInput& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_visibility, node.vis);
    visit_child(v, &Visit::visit_generics, node.generics);
    visit_alternative(v, node.data, &Visit::visit_data_struct, &Visit::visit_data_enum,
                      &Visit::visit_data_union);
}

// expr.hpp

void visit_lit(Visit&, const Lit&) {}

void visit_label(Visit& v, const Label& node) {
    // A label is stored as a lifetime, so `visit_lifetime` also receives names such as `'outer`. A
    // visitor collecting real lifetimes must leave out what arrives through here and through
    // `break` and `continue`.
    visit_child(v, &Visit::visit_lifetime, node.name);
}

void visit_bin_op(Visit&, const BinOp&) {}

void visit_un_op(Visit&, const UnOp&) {}

void visit_expr_array(Visit& v, const ExprArray& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.elems);
}

void visit_expr_assign(Visit& v, const ExprAssign& node) {
    // Both sides go to `visit_expr`, so the target of the assignment looks like any value being
    // read. An analysis of writes has to act in `visit_expr_assign`.
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.left);
    visit_child(v, &Visit::visit_expr, node.right);
}

void visit_expr_async(Visit& v, const ExprAsync& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_block, node.block);
}

void visit_expr_await(Visit& v, const ExprAwait& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.base);
}

void visit_expr_binary(Visit& v, const ExprBinary& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.left);
    // The operator is reported between its operands: for `a + b` the calls are a, `+`, b. For a
    // nested operand, its whole subtree is finished before the operator's hook runs.
    visit_child(v, &Visit::visit_bin_op, node.op);
    visit_child(v, &Visit::visit_expr, node.right);
}

void visit_expr_block(Visit& v, const ExprBlock& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_label, node.label);
    visit_child(v, &Visit::visit_block, node.block);
}

void visit_expr_break(Visit& v, const ExprBreak& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    // A jump names its label through `visit_lifetime` directly. `visit_label` is therefore called
    // only where a label is declared, which lets a visitor separate the two.
    visit_child(v, &Visit::visit_lifetime, node.label);
    visit_child(v, &Visit::visit_expr, node.expr);
}

void visit_expr_call(Visit& v, const ExprCall& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    // The callee is an expression like the arguments: `f(x, y)` gives three `visit_expr` calls,
    // for f, x and y in that order.
    visit_child(v, &Visit::visit_expr, node.func);
    visit_child(v, &Visit::visit_expr, node.args);
}

void visit_expr_cast(Visit& v, const ExprCast& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.expr);
    visit_child(v, &Visit::visit_type, node.ty);
}

void visit_closure_param(Visit& v, const ClosureParam& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_pat, node.pat);
    // The pattern comes before its type annotation. A parameter without one gives only the pattern
    // call.
    visit_child(v, &Visit::visit_type, node.ty);
}

void visit_expr_closure(Visit& v, const ExprClosure& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_bound_lifetimes, node.lifetimes);
    // Parameters are visited before the body, so their bindings are known when the body's uses
    // appear. Nothing signals the end of the closure, so a visitor that keeps scopes must open and
    // close them around this walk.
    visit_child(v, &Visit::visit_closure_param, node.inputs);
    visit_child(v, &Visit::visit_return_type, node.output);
    visit_child(v, &Visit::visit_expr, node.body);
}

void visit_expr_const(Visit& v, const ExprConst& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_block, node.block);
}

void visit_expr_continue(Visit& v, const ExprContinue& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_lifetime, node.label);
}

void visit_expr_field(Visit& v, const ExprField& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    // Only the base is handed on, not the member's name. For `a.b.c` the outer node, for c, is
    // seen first, then the one for b, and last the path a.
    visit_child(v, &Visit::visit_expr, node.base);
}

void visit_expr_for_loop(Visit& v, const ExprForLoop& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_label, node.label);
    // Source order puts the pattern before the iterated expression, although the loop's bindings
    // are not visible in that expression. A visitor that resolves names must walk these children
    // itself, in scope order.
    visit_child(v, &Visit::visit_pat, node.pat);
    visit_child(v, &Visit::visit_expr, node.expr);
    visit_child(v, &Visit::visit_block, node.body);
}

void visit_expr_group(Visit& v, const ExprGroup& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.expr);
}

void visit_expr_if(Visit& v, const ExprIf& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.cond);
    visit_child(v, &Visit::visit_block, node.then_branch);
    // The else branch is an expression, while the then branch is a bare block. An `else if` thus
    // comes back through `visit_expr` to `visit_expr_if`, and a final else block reaches
    // `visit_block` only by way of `visit_expr_block`.
    visit_child(v, &Visit::visit_expr, node.else_branch);
}

void visit_expr_index(Visit& v, const ExprIndex& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.expr);
    visit_child(v, &Visit::visit_expr, node.index);
}

void visit_expr_infer(Visit& v, const ExprInfer& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
}

void visit_expr_let(Visit& v, const ExprLet& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    // The pattern is visited before the expression it is matched against, as in `let P = e`, so
    // its bindings appear earlier than the point where they take effect.
    visit_child(v, &Visit::visit_pat, node.pat);
    visit_child(v, &Visit::visit_expr, node.expr);
}

void visit_expr_lit(Visit& v, const ExprLit& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_lit, node.lit);
}

void visit_expr_loop(Visit& v, const ExprLoop& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_label, node.label);
    visit_child(v, &Visit::visit_block, node.body);
}

void visit_expr_macro(Visit& v, const ExprMacro& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    // Macros in expression, type, pattern and statement position all meet in `visit_macro`. The
    // hook before it tells which position a macro was in.
    visit_child(v, &Visit::visit_macro, node.mac);
}

void visit_arm(Visit& v, const Arm& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_pat, node.pat);
    // The guard and the body can both use the pattern's bindings, so the pattern precedes them. An
    // arm without a guard goes straight on to the body.
    visit_child(v, &Visit::visit_expr, node.guard);
    visit_child(v, &Visit::visit_expr, node.body);
}

void visit_expr_match(Visit& v, const ExprMatch& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.expr);
    // Inner attributes stand inside the braces, after the matched expression, and are visited
    // there. `visit_attribute` can therefore run in the middle of a node and not only at its
    // start.
    visit_child(v, &Visit::visit_attribute, node.inner_attrs);
    visit_child(v, &Visit::visit_arm, node.arms);
}

void visit_expr_method_call(Visit& v, const ExprMethodCall& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.receiver);
    // For `x.f::<T>(y)` the calls cover x, then the generic arguments with T, then y. The method
    // name is not passed to a hook.
    visit_child(v, &Visit::visit_angle_bracketed_generic_arguments, node.turbofish);
    visit_child(v, &Visit::visit_expr, node.args);
}

void visit_expr_paren(Visit& v, const ExprParen& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.expr);
}

void visit_expr_path(Visit& v, const ExprPath& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_qself, node.qself);
    // A plain variable is a path too: reading `x` arrives as `visit_expr_path` and then
    // `visit_path` with one segment.
    visit_child(v, &Visit::visit_path, node.path);
}

void visit_expr_range(Visit& v, const ExprRange& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.start);
    // The limits are reported between the two ends. For `..b` there is no start, so the limits
    // come first after the attributes.
    visit_child(v, &Visit::visit_range_limits, node.limits);
    visit_child(v, &Visit::visit_expr, node.end);
}

void visit_expr_raw_addr(Visit& v, const ExprRawAddr& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.expr);
}

void visit_expr_reference(Visit& v, const ExprReference& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.expr);
}

void visit_expr_repeat(Visit& v, const ExprRepeat& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.expr);
    // In `[v; n]` the value and the length both arrive at `visit_expr`, in that order, with
    // nothing else to distinguish them.
    visit_child(v, &Visit::visit_expr, node.len);
}

void visit_expr_return(Visit& v, const ExprReturn& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.expr);
}

void visit_field_value(Visit& v, const FieldValue& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    // Only the value is handed on. The field it initialises has to be read in `visit_field_value`.
    visit_child(v, &Visit::visit_expr, node.expr);
}

void visit_expr_struct(Visit& v, const ExprStruct& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_qself, node.qself);
    visit_child(v, &Visit::visit_path, node.path);
    visit_child(v, &Visit::visit_field_value, node.fields);
    // The base after `..` follows the listed fields, as written, and is an ordinary expression to
    // the visitor.
    visit_child(v, &Visit::visit_expr, node.rest);
}

void visit_expr_try(Visit& v, const ExprTry& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.expr);
}

void visit_expr_try_block(Visit& v, const ExprTryBlock& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_block, node.block);
}

void visit_expr_tuple(Visit& v, const ExprTuple& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.elems);
}

void visit_expr_unary(Visit& v, const ExprUnary& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    // The prefix operator is announced before its operand, so a visitor can prepare for a negation
    // or dereference before it sees what is affected.
    visit_child(v, &Visit::visit_un_op, node.op);
    visit_child(v, &Visit::visit_expr, node.expr);
}

void visit_expr_unsafe(Visit& v, const ExprUnsafe& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_block, node.block);
}

void visit_expr_while(Visit& v, const ExprWhile& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_label, node.label);
    // The condition is visited once, before the body. The walk follows the source and does not
    // model repeated evaluation.
    visit_child(v, &Visit::visit_expr, node.cond);
    visit_child(v, &Visit::visit_block, node.body);
}

void visit_expr_yield(Visit& v, const ExprYield& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.expr);
}

void visit_expr_verbatim(Visit&, const ExprVerbatim&) {}

void visit_expr(Visit& v, const Expr& node) {
    // Each level of nesting passes through this dispatch, a hook and a walk, all on the call
    // stack, so the depth of the tree decides how much stack a traversal uses. The list must keep
    // the order of the alternatives in `Expr`.
    visit_alternative(v, node.value, &Visit::visit_expr_verbatim, &Visit::visit_expr_array,
                      &Visit::visit_expr_assign, &Visit::visit_expr_async, &Visit::visit_expr_await,
                      &Visit::visit_expr_binary, &Visit::visit_expr_block, &Visit::visit_expr_break,
                      &Visit::visit_expr_call, &Visit::visit_expr_cast, &Visit::visit_expr_closure,
                      &Visit::visit_expr_const, &Visit::visit_expr_continue,
                      &Visit::visit_expr_field, &Visit::visit_expr_for_loop,
                      &Visit::visit_expr_group, &Visit::visit_expr_if, &Visit::visit_expr_index,
                      &Visit::visit_expr_infer, &Visit::visit_expr_let, &Visit::visit_expr_lit,
                      &Visit::visit_expr_loop, &Visit::visit_expr_macro, &Visit::visit_expr_match,
                      &Visit::visit_expr_method_call, &Visit::visit_expr_paren,
                      &Visit::visit_expr_path, &Visit::visit_expr_range,
                      &Visit::visit_expr_raw_addr, &Visit::visit_expr_reference,
                      &Visit::visit_expr_repeat, &Visit::visit_expr_return,
                      &Visit::visit_expr_struct, &Visit::visit_expr_try,
                      &Visit::visit_expr_try_block, &Visit::visit_expr_tuple,
                      &Visit::visit_expr_unary, &Visit::visit_expr_unsafe, &Visit::visit_expr_while,
                      &Visit::visit_expr_yield);
}

// pat.hpp

void visit_pat_const(Visit& v, const PatConst& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_block, node.block);
}

void visit_pat_ident(Visit& v, const PatIdent& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    // The bound name is not passed on. To collect bindings, act in `visit_pat_ident` and still
    // call `visit::visit_pat_ident`, otherwise names inside the subpattern of `x @ P` are lost.
    visit_child(v, &Visit::visit_pat, node.subpat);
}

void visit_pat_lit(Visit& v, const PatLit& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    // A literal in a pattern is held as an expression, so `visit_expr` also runs for values that
    // are matched against and not computed.
    visit_child(v, &Visit::visit_expr, node.expr);
}

void visit_pat_macro(Visit& v, const PatMacro& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_macro, node.mac);
}

void visit_pat_or(Visit& v, const PatOr& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    // Each case of `A | B` gets its own `visit_pat` call. A name bound in both cases is therefore
    // met twice.
    visit_child(v, &Visit::visit_pat, node.cases);
}

void visit_pat_paren(Visit& v, const PatParen& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_pat, node.pat);
}

void visit_pat_path(Visit& v, const PatPath& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_qself, node.qself);
    visit_child(v, &Visit::visit_path, node.path);
}

void visit_range_limits(Visit&, const RangeLimits&) {}

void visit_pat_range(Visit& v, const PatRange& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_expr, node.start);
    // Shares its hook with range expressions. The surrounding `visit_pat_range` or
    // `visit_expr_range` tells which one is being walked.
    visit_child(v, &Visit::visit_range_limits, node.limits);
    visit_child(v, &Visit::visit_expr, node.end);
}

void visit_pat_reference(Visit& v, const PatReference& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_pat, node.pat);
}

void visit_pat_rest(Visit& v, const PatRest& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
}

void visit_pat_slice(Visit& v, const PatSlice& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_pat, node.elems);
}

void visit_field_pat(Visit& v, const FieldPat& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_pat, node.pat);
}

void visit_pat_struct(Visit& v, const PatStruct& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_qself, node.qself);
    visit_child(v, &Visit::visit_path, node.path);
    visit_child(v, &Visit::visit_field_pat, node.fields);
    // The rest marker is handed over directly here, while in other patterns it arrives as an
    // alternative of `visit_pat`. Counting `..` reliably means acting in `visit_pat_rest` and not
    // in `visit_pat`.
    visit_child(v, &Visit::visit_pat_rest, node.rest);
}

void visit_pat_tuple(Visit& v, const PatTuple& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_pat, node.elems);
}

void visit_pat_tuple_struct(Visit& v, const PatTupleStruct& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    visit_child(v, &Visit::visit_qself, node.qself);
    visit_child(v, &Visit::visit_path, node.path);
    // The elements are full patterns, so for `Some(x)` the path `Some` is visited first and then x
    // through `visit_pat`.
    visit_child(v, &Visit::visit_pat, node.elems);
}

void visit_pat_wild(Visit& v, const PatWild& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
}

void visit_pat_verbatim(Visit&, const PatVerbatim&) {}

void visit_pat(Visit& v, const Pat& node) {
    // As for types and expressions, the list mirrors the order of the alternatives in `Pat`, with
    // the verbatim form first.
    visit_alternative(v, node.value, &Visit::visit_pat_verbatim, &Visit::visit_pat_const,
                      &Visit::visit_pat_ident, &Visit::visit_pat_lit, &Visit::visit_pat_macro,
                      &Visit::visit_pat_or, &Visit::visit_pat_paren, &Visit::visit_pat_path,
                      &Visit::visit_pat_range, &Visit::visit_pat_reference, &Visit::visit_pat_rest,
                      &Visit::visit_pat_slice, &Visit::visit_pat_struct, &Visit::visit_pat_tuple,
                      &Visit::visit_pat_tuple_struct, &Visit::visit_pat_wild);
}

// stmt.hpp

void visit_block(Visit& v, const Block& node) {
    // A block carries only inner attributes, which stand at the top of its braces, so they precede
    // the statements.
    visit_child(v, &Visit::visit_attribute, node.inner_attrs);
    visit_child(v, &Visit::visit_stmt, node.stmts);
}

void visit_local_init(Visit& v, const LocalInit& node) {
    visit_child(v, &Visit::visit_expr, node.expr);
    // The diverging branch of `let P = e else { ... }` comes after the initialiser and through the
    // same hook. P's bindings are not available in it.
    visit_child(v, &Visit::visit_expr, node.diverge);
}

void visit_local(Visit& v, const Local& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    // The pattern comes before the initialiser. In `let x = x + 1` the new x is therefore seen
    // before the use of the old one, and a visitor that resolves names must walk the initialiser
    // first in its own `visit_local`.
    visit_child(v, &Visit::visit_pat, node.pat);
    visit_child(v, &Visit::visit_type, node.ty);
    visit_child(v, &Visit::visit_local_init, node.init);
}

// An item inside an expression is kept as its tokens.
void visit_stmt_item(Visit&, const StmtItem&) {}

void visit_stmt_expr(Visit& v, const StmtExpr& node) {
    // The expression's attributes, if it has any, are visited by its own walk, so they are not
    // repeated at statement level.
    visit_child(v, &Visit::visit_expr, node.expr);
}

void visit_stmt_macro(Visit& v, const StmtMacro& node) {
    visit_child(v, &Visit::visit_attribute, node.attrs);
    // A macro held as a statement skips `visit_expr` and `visit_expr_macro`, so a visitor after
    // all macros should act in `visit_macro`.
    visit_child(v, &Visit::visit_macro, node.mac);
}

void visit_stmt(Visit& v, const Stmt& node) {
    // Statements are dispatched in the order of the alternatives in `Stmt`. From here a block's
    // contents lead back to expressions, which may contain further blocks.
    visit_alternative(v, node.value, &Visit::visit_local, &Visit::visit_stmt_item,
                      &Visit::visit_stmt_expr, &Visit::visit_stmt_macro);
}

}  // namespace velk::visit

namespace velk {

// Every hook's default is the walk of the same name.
#define VELK_VISIT_DEFAULT(Node, name) \
    void Visit::visit_##name(const Node& node) { visit::visit_##name(*this, node); }

// lifetime.hpp
VELK_VISIT_DEFAULT(Lifetime, lifetime)

// attr.hpp
VELK_VISIT_DEFAULT(MetaPath, meta_path)
VELK_VISIT_DEFAULT(MetaList, meta_list)
VELK_VISIT_DEFAULT(MetaNameValue, meta_name_value)
VELK_VISIT_DEFAULT(Attribute, attribute)

// path.hpp
VELK_VISIT_DEFAULT(AssocType, assoc_type)
VELK_VISIT_DEFAULT(AssocConst, assoc_const)
VELK_VISIT_DEFAULT(Constraint, constraint)
VELK_VISIT_DEFAULT(GenericArgument, generic_argument)
VELK_VISIT_DEFAULT(AngleBracketedGenericArguments, angle_bracketed_generic_arguments)
VELK_VISIT_DEFAULT(ReturnType, return_type)
VELK_VISIT_DEFAULT(ParenthesizedGenericArguments, parenthesized_generic_arguments)
VELK_VISIT_DEFAULT(PathSegment, path_segment)
VELK_VISIT_DEFAULT(Path, path)
VELK_VISIT_DEFAULT(QSelf, qself)

// mac.hpp
VELK_VISIT_DEFAULT(Macro, macro)

// generics.hpp
VELK_VISIT_DEFAULT(LifetimeParam, lifetime_param)
VELK_VISIT_DEFAULT(BoundLifetimes, bound_lifetimes)
VELK_VISIT_DEFAULT(TraitBoundModifier, trait_bound_modifier)
VELK_VISIT_DEFAULT(TraitBound, trait_bound)
VELK_VISIT_DEFAULT(PreciseCapture, precise_capture)
VELK_VISIT_DEFAULT(TypeParamBound, type_param_bound)
VELK_VISIT_DEFAULT(TypeParam, type_param)
VELK_VISIT_DEFAULT(ConstParam, const_param)
VELK_VISIT_DEFAULT(GenericParam, generic_param)
VELK_VISIT_DEFAULT(PredicateLifetime, predicate_lifetime)
VELK_VISIT_DEFAULT(PredicateType, predicate_type)
VELK_VISIT_DEFAULT(WherePredicate, where_predicate)
VELK_VISIT_DEFAULT(WhereClause, where_clause)
VELK_VISIT_DEFAULT(Generics, generics)

// ty.hpp
VELK_VISIT_DEFAULT(TypeArray, type_array)
VELK_VISIT_DEFAULT(Abi, abi)
VELK_VISIT_DEFAULT(BareFnArg, bare_fn_arg)
VELK_VISIT_DEFAULT(BareVariadic, bare_variadic)
VELK_VISIT_DEFAULT(TypeBareFn, type_bare_fn)
VELK_VISIT_DEFAULT(TypeGroup, type_group)
VELK_VISIT_DEFAULT(TypeImplTrait, type_impl_trait)
VELK_VISIT_DEFAULT(TypeInfer, type_infer)
VELK_VISIT_DEFAULT(TypeMacro, type_macro)
VELK_VISIT_DEFAULT(TypeNever, type_never)
VELK_VISIT_DEFAULT(TypeParen, type_paren)
VELK_VISIT_DEFAULT(TypePath, type_path)
VELK_VISIT_DEFAULT(TypePtr, type_ptr)
VELK_VISIT_DEFAULT(TypeReference, type_reference)
VELK_VISIT_DEFAULT(TypeSlice, type_slice)
VELK_VISIT_DEFAULT(TypeTraitObject, type_trait_object)
VELK_VISIT_DEFAULT(TypeTuple, type_tuple)
VELK_VISIT_DEFAULT(TypeVerbatim, type_verbatim)
VELK_VISIT_DEFAULT(Type, type)

// data.hpp
VELK_VISIT_DEFAULT(VisPublic, vis_public)
VELK_VISIT_DEFAULT(VisRestricted, vis_restricted)
VELK_VISIT_DEFAULT(Visibility, visibility)
VELK_VISIT_DEFAULT(Field, field)
VELK_VISIT_DEFAULT(FieldsNamed, fields_named)
VELK_VISIT_DEFAULT(FieldsUnnamed, fields_unnamed)
VELK_VISIT_DEFAULT(Fields, fields)
VELK_VISIT_DEFAULT(Variant, variant)

// derive_input.hpp
VELK_VISIT_DEFAULT(DataStruct, data_struct)
VELK_VISIT_DEFAULT(DataEnum, data_enum)
VELK_VISIT_DEFAULT(DataUnion, data_union)
VELK_VISIT_DEFAULT(DeriveInput, derive_input)

// expr.hpp
VELK_VISIT_DEFAULT(Lit, lit)
VELK_VISIT_DEFAULT(Label, label)
VELK_VISIT_DEFAULT(BinOp, bin_op)
VELK_VISIT_DEFAULT(UnOp, un_op)
VELK_VISIT_DEFAULT(ExprArray, expr_array)
VELK_VISIT_DEFAULT(ExprAssign, expr_assign)
VELK_VISIT_DEFAULT(ExprAsync, expr_async)
VELK_VISIT_DEFAULT(ExprAwait, expr_await)
VELK_VISIT_DEFAULT(ExprBinary, expr_binary)
VELK_VISIT_DEFAULT(ExprBlock, expr_block)
VELK_VISIT_DEFAULT(ExprBreak, expr_break)
VELK_VISIT_DEFAULT(ExprCall, expr_call)
VELK_VISIT_DEFAULT(ExprCast, expr_cast)
VELK_VISIT_DEFAULT(ClosureParam, closure_param)
VELK_VISIT_DEFAULT(ExprClosure, expr_closure)
VELK_VISIT_DEFAULT(ExprConst, expr_const)
VELK_VISIT_DEFAULT(ExprContinue, expr_continue)
VELK_VISIT_DEFAULT(ExprField, expr_field)
VELK_VISIT_DEFAULT(ExprForLoop, expr_for_loop)
VELK_VISIT_DEFAULT(ExprGroup, expr_group)
VELK_VISIT_DEFAULT(ExprIf, expr_if)
VELK_VISIT_DEFAULT(ExprIndex, expr_index)
VELK_VISIT_DEFAULT(ExprInfer, expr_infer)
VELK_VISIT_DEFAULT(ExprLet, expr_let)
VELK_VISIT_DEFAULT(ExprLit, expr_lit)
VELK_VISIT_DEFAULT(ExprLoop, expr_loop)
VELK_VISIT_DEFAULT(ExprMacro, expr_macro)
VELK_VISIT_DEFAULT(Arm, arm)
VELK_VISIT_DEFAULT(ExprMatch, expr_match)
VELK_VISIT_DEFAULT(ExprMethodCall, expr_method_call)
VELK_VISIT_DEFAULT(ExprParen, expr_paren)
VELK_VISIT_DEFAULT(ExprPath, expr_path)
VELK_VISIT_DEFAULT(ExprRange, expr_range)
VELK_VISIT_DEFAULT(ExprRawAddr, expr_raw_addr)
VELK_VISIT_DEFAULT(ExprReference, expr_reference)
VELK_VISIT_DEFAULT(ExprRepeat, expr_repeat)
VELK_VISIT_DEFAULT(ExprReturn, expr_return)
VELK_VISIT_DEFAULT(FieldValue, field_value)
VELK_VISIT_DEFAULT(ExprStruct, expr_struct)
VELK_VISIT_DEFAULT(ExprTry, expr_try)
VELK_VISIT_DEFAULT(ExprTryBlock, expr_try_block)
VELK_VISIT_DEFAULT(ExprTuple, expr_tuple)
VELK_VISIT_DEFAULT(ExprUnary, expr_unary)
VELK_VISIT_DEFAULT(ExprUnsafe, expr_unsafe)
VELK_VISIT_DEFAULT(ExprWhile, expr_while)
VELK_VISIT_DEFAULT(ExprYield, expr_yield)
VELK_VISIT_DEFAULT(ExprVerbatim, expr_verbatim)
VELK_VISIT_DEFAULT(Expr, expr)

// pat.hpp
VELK_VISIT_DEFAULT(PatConst, pat_const)
VELK_VISIT_DEFAULT(PatIdent, pat_ident)
VELK_VISIT_DEFAULT(PatLit, pat_lit)
VELK_VISIT_DEFAULT(PatMacro, pat_macro)
VELK_VISIT_DEFAULT(PatOr, pat_or)
VELK_VISIT_DEFAULT(PatParen, pat_paren)
VELK_VISIT_DEFAULT(PatPath, pat_path)
VELK_VISIT_DEFAULT(RangeLimits, range_limits)
VELK_VISIT_DEFAULT(PatRange, pat_range)
VELK_VISIT_DEFAULT(PatReference, pat_reference)
VELK_VISIT_DEFAULT(PatRest, pat_rest)
VELK_VISIT_DEFAULT(PatSlice, pat_slice)
VELK_VISIT_DEFAULT(FieldPat, field_pat)
VELK_VISIT_DEFAULT(PatStruct, pat_struct)
VELK_VISIT_DEFAULT(PatTuple, pat_tuple)
VELK_VISIT_DEFAULT(PatTupleStruct, pat_tuple_struct)
VELK_VISIT_DEFAULT(PatWild, pat_wild)
VELK_VISIT_DEFAULT(PatVerbatim, pat_verbatim)
VELK_VISIT_DEFAULT(Pat, pat)

// stmt.hpp
VELK_VISIT_DEFAULT(Block, block)
VELK_VISIT_DEFAULT(LocalInit, local_init)
VELK_VISIT_DEFAULT(Local, local)
VELK_VISIT_DEFAULT(StmtItem, stmt_item)
VELK_VISIT_DEFAULT(StmtExpr, stmt_expr)
VELK_VISIT_DEFAULT(StmtMacro, stmt_macro)
VELK_VISIT_DEFAULT(Stmt, stmt)

#undef VELK_VISIT_DEFAULT

}  // namespace velk
