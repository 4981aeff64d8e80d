// The visiting traversal: walks a syntax tree without changing it. A visitor
// overrides the hooks for the nodes it wants to observe; every other hook keeps
// its default, which is the walk of the same name in `velk::visit`. A walk
// hands the node's children to their hooks in source order, the same nodes in
// the same order as the folding traversal reaches.
#pragma once

#include "syntax/syntax.hpp"

namespace velk {

// Hooks return nothing and take a const reference, so a visitor gathers results in its own members
// and cannot replace a node or end the whole traversal through a return value. An override
// replaces the default entirely: unless it calls the matching walk, the node's children are
// skipped, while the node's siblings are still visited because the parent's walk carries on. Work
// placed before that call runs parent first; work placed after it runs children first. Mark
// overrides with `override`, since a slightly different signature would otherwise declare a new
// function that no walk calls.
class Visit {
public:
    // Virtual so that deleting a visitor through a `Visit*` also destroys the state its derived
    // class holds.
    virtual ~Visit() = default;

    // lifetime.hpp
    virtual void visit_lifetime(const Lifetime& node);

    // attr.hpp
    virtual void visit_meta_path(const MetaPath& node);
    virtual void visit_meta_list(const MetaList& node);
    virtual void visit_meta_name_value(const MetaNameValue& node);
    // The three meta forms above, as in `#[test]`, `#[derive(Clone)]` and `#[path = "x"]`, have no
    // common hook. A visitor interested in whole attributes overrides this one; overriding a
    // single form misses the other two.
    virtual void visit_attribute(const Attribute& node);

    // path.hpp
    virtual void visit_assoc_type(const AssocType& node);
    virtual void visit_assoc_const(const AssocConst& node);
    // Kept apart from the two hooks above because the syntax differs only slightly: `Item:
    // Display` is a constraint, while `Item = u8` is an associated type and `N = 3` an associated
    // constant.
    virtual void visit_constraint(const Constraint& node);
    virtual void visit_generic_argument(const GenericArgument& node);
    virtual void visit_angle_bracketed_generic_arguments(
        const AngleBracketedGenericArguments& node);
    // A hook is given the node but not its parent. A visitor that must know whose return type this
    // is has to note it in the owner's hook, call the walk, and then restore the previous note,
    // because owners can nest.
    virtual void visit_return_type(const ReturnType& node);
    virtual void visit_parenthesized_generic_arguments(const ParenthesizedGenericArguments& node);
    virtual void visit_path_segment(const PathSegment& node);
    virtual void visit_path(const Path& node);
    // The part in angle brackets of `<T as Trait>::Name`. It is a node separate from the path, so
    // a visitor that overrides only visit_path does not receive it there.
    virtual void visit_qself(const QSelf& node);

    // mac.hpp
    virtual void visit_macro(const Macro& node);

    // generics.hpp
    virtual void visit_lifetime_param(const LifetimeParam& node);
    // Covers only the binder, such as `for<'a>`. The names it introduces stay in scope for the
    // siblings that follow it, so a scope-tracking visitor must drop them when the enclosing
    // node's walk returns, not at the end of this hook.
    virtual void visit_bound_lifetimes(const BoundLifetimes& node);
    virtual void visit_trait_bound_modifier(const TraitBoundModifier& node);
    virtual void visit_trait_bound(const TraitBound& node);
    virtual void visit_precise_capture(const PreciseCapture& node);
    virtual void visit_type_param_bound(const TypeParamBound& node);
    virtual void visit_type_param(const TypeParam& node);
    virtual void visit_const_param(const ConstParam& node);
    // Takes the general parameter, while the lifetime, type and const hooks take one kind each. An
    // override here that omits the walk also keeps those more specific hooks from being reached
    // through this node.
    virtual void visit_generic_param(const GenericParam& node);
    virtual void visit_predicate_lifetime(const PredicateLifetime& node);
    virtual void visit_predicate_type(const PredicateType& node);
    virtual void visit_where_predicate(const WherePredicate& node);
    virtual void visit_where_clause(const WhereClause& node);
    virtual void visit_generics(const Generics& node);

    // ty.hpp
    virtual void visit_type_array(const TypeArray& node);
    virtual void visit_abi(const Abi& node);
    virtual void visit_bare_fn_arg(const BareFnArg& node);
    virtual void visit_bare_variadic(const BareVariadic& node);
    virtual void visit_type_bare_fn(const TypeBareFn& node);
    virtual void visit_type_group(const TypeGroup& node);
    virtual void visit_type_impl_trait(const TypeImplTrait& node);
    // Rust writes `_` in several positions, each with its own hook: `let _: Vec<_> = x;` holds one
    // wildcard pattern for visit_pat_wild and one inferred type for this hook. Expressions have
    // visit_expr_infer.
    virtual void visit_type_infer(const TypeInfer& node);
    // Macro calls have wrappers for types, expressions, patterns and statements. Override
    // visit_macro to observe the calls regardless of position, but then keep the walks in any
    // wrapper hook you override, or the macro inside is not handed on.
    virtual void visit_type_macro(const TypeMacro& node);
    virtual void visit_type_never(const TypeNever& node);
    virtual void visit_type_paren(const TypeParen& node);
    virtual void visit_type_path(const TypePath& node);
    virtual void visit_type_ptr(const TypePtr& node);
    virtual void visit_type_reference(const TypeReference& node);
    virtual void visit_type_slice(const TypeSlice& node);
    virtual void visit_type_trait_object(const TypeTraitObject& node);
    virtual void visit_type_tuple(const TypeTuple& node);
    virtual void visit_type_verbatim(const TypeVerbatim& node);
    // A visitor that wants every type overrides this general hook; one that wants a single form
    // overrides the specific hook above. Overriding both sees the same type twice, once in each
    // representation, so counting in both would double the total.
    virtual void visit_type(const Type& node);

    // data.hpp
    virtual void visit_vis_public(const VisPublic& node);
    virtual void visit_vis_restricted(const VisRestricted& node);
    virtual void visit_visibility(const Visibility& node);
    virtual void visit_field(const Field& node);
    virtual void visit_fields_named(const FieldsNamed& node);
    virtual void visit_fields_unnamed(const FieldsUnnamed& node);
    virtual void visit_fields(const Fields& node);
    virtual void visit_variant(const Variant& node);

    // derive_input.hpp
    virtual void visit_data_struct(const DataStruct& node);
    virtual void visit_data_enum(const DataEnum& node);
    virtual void visit_data_union(const DataUnion& node);
    virtual void visit_derive_input(const DeriveInput& node);

    // expr.hpp
    virtual void visit_lit(const Lit& node);
    virtual void visit_label(const Label& node);
    virtual void visit_bin_op(const BinOp& node);
    virtual void visit_un_op(const UnOp& node);
    virtual void visit_expr_array(const ExprArray& node);
    // Source order is not evaluation order. For `a = b` the target is visited first, although Rust
    // evaluates the right side first, so a visitor that models execution must reorder the operands
    // itself.
    virtual void visit_expr_assign(const ExprAssign& node);
    virtual void visit_expr_async(const ExprAsync& node);
    virtual void visit_expr_await(const ExprAwait& node);
    // Operators are nodes too, visited between their operands. For `a + b * c` this hook runs for
    // the sum, then come `a`, `+`, this hook again for the product, and finally `b`, `*`, `c`.
    virtual void visit_expr_binary(const ExprBinary& node);
    virtual void visit_expr_block(const ExprBlock& node);
    virtual void visit_expr_break(const ExprBreak& node);
    virtual void visit_expr_call(const ExprCall& node);
    virtual void visit_expr_cast(const ExprCast& node);
    virtual void visit_closure_param(const ClosureParam& node);
    virtual void visit_expr_closure(const ExprClosure& node);
    virtual void visit_expr_const(const ExprConst& node);
    virtual void visit_expr_continue(const ExprContinue& node);
    virtual void visit_expr_field(const ExprField& node);
    // In `for x in x` the pattern comes before the iterated expression, yet the second `x` refers
    // to an outer variable. Binding names as soon as they are seen would resolve it wrongly.
    virtual void visit_expr_for_loop(const ExprForLoop& node);
    virtual void visit_expr_group(const ExprGroup& node);
    virtual void visit_expr_if(const ExprIf& node);
    virtual void visit_expr_index(const ExprIndex& node);
    virtual void visit_expr_infer(const ExprInfer& node);
    // The `let` of a condition, as in `if let Some(x) = y`. A `let` statement goes to visit_local
    // instead, so finding every pattern match introduced by `let` takes both hooks.
    virtual void visit_expr_let(const ExprLet& node);
    virtual void visit_expr_lit(const ExprLit& node);
    virtual void visit_expr_loop(const ExprLoop& node);
    virtual void visit_expr_macro(const ExprMacro& node);
    virtual void visit_arm(const Arm& node);
    virtual void visit_expr_match(const ExprMatch& node);
    virtual void visit_expr_method_call(const ExprMethodCall& node);
    virtual void visit_expr_paren(const ExprParen& node);
    virtual void visit_expr_path(const ExprPath& node);
    virtual void visit_expr_range(const ExprRange& node);
    virtual void visit_expr_raw_addr(const ExprRawAddr& node);
    virtual void visit_expr_reference(const ExprReference& node);
    virtual void visit_expr_repeat(const ExprRepeat& node);
    virtual void visit_expr_return(const ExprReturn& node);
    // `x: 1` in a struct expression. The lookalike `x: p` in a struct pattern is a different node
    // with its own hook, visit_field_pat.
    virtual void visit_field_value(const FieldValue& node);
    virtual void visit_expr_struct(const ExprStruct& node);
    virtual void visit_expr_try(const ExprTry& node);
    virtual void visit_expr_try_block(const ExprTryBlock& node);
    virtual void visit_expr_tuple(const ExprTuple& node);
    virtual void visit_expr_unary(const ExprUnary& node);
    virtual void visit_expr_unsafe(const ExprUnsafe& node);
    virtual void visit_expr_while(const ExprWhile& node);
    virtual void visit_expr_yield(const ExprYield& node);
    virtual void visit_expr_verbatim(const ExprVerbatim& node);
    // Expressions nest deeply, and each level adds a hook call and a walk call to the stack. Keep
    // large locals out of overrides of this hook.
    virtual void visit_expr(const Expr& node);

    // pat.hpp
    virtual void visit_pat_const(const PatConst& node);
    // There is no hook for bare identifiers, so a visitor collecting bound names reads them from
    // the nodes that carry them, such as this one.
    virtual void visit_pat_ident(const PatIdent& node);
    virtual void visit_pat_lit(const PatLit& node);
    virtual void visit_pat_macro(const PatMacro& node);
    // Every alternative is visited. In `A(x) | B(x)` the name `x` turns up twice though it is one
    // binding, so collectors of names must tolerate duplicates.
    virtual void visit_pat_or(const PatOr& node);
    virtual void visit_pat_paren(const PatParen& node);
    virtual void visit_pat_path(const PatPath& node);
    virtual void visit_range_limits(const RangeLimits& node);
    virtual void visit_pat_range(const PatRange& node);
    virtual void visit_pat_reference(const PatReference& node);
    virtual void visit_pat_rest(const PatRest& node);
    virtual void visit_pat_slice(const PatSlice& node);
    virtual void visit_field_pat(const FieldPat& node);
    virtual void visit_pat_struct(const PatStruct& node);
    virtual void visit_pat_tuple(const PatTuple& node);
    virtual void visit_pat_tuple_struct(const PatTupleStruct& node);
    virtual void visit_pat_wild(const PatWild& node);
    virtual void visit_pat_verbatim(const PatVerbatim& node);
    virtual void visit_pat(const Pat& node);

    // stmt.hpp
    virtual void visit_block(const Block& node);
    virtual void visit_local_init(const LocalInit& node);
    // In `let x = x + 1;` the pattern is visited before the initializer, but the `x` on the right
    // is the earlier variable. A scope-tracking visitor should bring the new name into scope only
    // after this node's walk has returned.
    virtual void visit_local(const Local& node);
    // No hook in this class takes an item on its own, so this is the place to observe an item
    // standing among statements.
    virtual void visit_stmt_item(const StmtItem& node);
    virtual void visit_stmt_expr(const StmtExpr& node);
    virtual void visit_stmt_macro(const StmtMacro& node);
    virtual void visit_stmt(const Stmt& node);
};

// The default walks: each hands its node's children to `v`'s hooks. An
// override that still wants its node's children visited calls these.
namespace visit {

// lifetime.hpp
void visit_lifetime(Visit& v, const Lifetime& node);

// attr.hpp
void visit_meta_path(Visit& v, const MetaPath& node);
// Walks are free functions taking the base class by reference. The hooks they call are virtual, so
// control returns to the derived visitor's overrides at each child.
void visit_meta_list(Visit& v, const MetaList& node);
void visit_meta_name_value(Visit& v, const MetaNameValue& node);
void visit_attribute(Visit& v, const Attribute& node);

// path.hpp
void visit_assoc_type(Visit& v, const AssocType& node);
void visit_assoc_const(Visit& v, const AssocConst& node);
void visit_constraint(Visit& v, const Constraint& node);
void visit_generic_argument(Visit& v, const GenericArgument& node);
void visit_angle_bracketed_generic_arguments(Visit& v, const AngleBracketedGenericArguments& node);
void visit_return_type(Visit& v, const ReturnType& node);
void visit_parenthesized_generic_arguments(Visit& v, const ParenthesizedGenericArguments& node);
void visit_path_segment(Visit& v, const PathSegment& node);
// A visitor that counts in visit_path and then calls this walk finds three paths in
// `Vec<Option<u8>>`: the outer one, `Option<u8>` and `u8`. Without the call it finds only the
// outer one, since the others lie inside its generic arguments.
void visit_path(Visit& v, const Path& node);
void visit_qself(Visit& v, const QSelf& node);

// mac.hpp
void visit_macro(Visit& v, const Macro& node);

// generics.hpp
void visit_lifetime_param(Visit& v, const LifetimeParam& node);
void visit_bound_lifetimes(Visit& v, const BoundLifetimes& node);
void visit_trait_bound_modifier(Visit& v, const TraitBoundModifier& node);
void visit_trait_bound(Visit& v, const TraitBound& node);
void visit_precise_capture(Visit& v, const PreciseCapture& node);
void visit_type_param_bound(Visit& v, const TypeParamBound& node);
void visit_type_param(Visit& v, const TypeParam& node);
void visit_const_param(Visit& v, const ConstParam& node);
void visit_generic_param(Visit& v, const GenericParam& node);
void visit_predicate_lifetime(Visit& v, const PredicateLifetime& node);
void visit_predicate_type(Visit& v, const PredicateType& node);
void visit_where_predicate(Visit& v, const WherePredicate& node);
void visit_where_clause(Visit& v, const WhereClause& node);
void visit_generics(Visit& v, const Generics& node);

// ty.hpp
void visit_type_array(Visit& v, const TypeArray& node);
void visit_abi(Visit& v, const Abi& node);
void visit_bare_fn_arg(Visit& v, const BareFnArg& node);
void visit_bare_variadic(Visit& v, const BareVariadic& node);
void visit_type_bare_fn(Visit& v, const TypeBareFn& node);
void visit_type_group(Visit& v, const TypeGroup& node);
void visit_type_impl_trait(Visit& v, const TypeImplTrait& node);
void visit_type_infer(Visit& v, const TypeInfer& node);
void visit_type_macro(Visit& v, const TypeMacro& node);
void visit_type_never(Visit& v, const TypeNever& node);
void visit_type_paren(Visit& v, const TypeParen& node);
void visit_type_path(Visit& v, const TypePath& node);
void visit_type_ptr(Visit& v, const TypePtr& node);
void visit_type_reference(Visit& v, const TypeReference& node);
void visit_type_slice(Visit& v, const TypeSlice& node);
void visit_type_trait_object(Visit& v, const TypeTraitObject& node);
void visit_type_tuple(Visit& v, const TypeTuple& node);
void visit_type_verbatim(Visit& v, const TypeVerbatim& node);
// Call walks with the namespace, as in `visit::visit_type(*this, node)`. Inside a visitor the bare
// name finds the member: with one argument it would call the override again without end, and with
// two it would not compile.
void visit_type(Visit& v, const Type& node);

// data.hpp
void visit_vis_public(Visit& v, const VisPublic& node);
void visit_vis_restricted(Visit& v, const VisRestricted& node);
void visit_visibility(Visit& v, const Visibility& node);
void visit_field(Visit& v, const Field& node);
void visit_fields_named(Visit& v, const FieldsNamed& node);
void visit_fields_unnamed(Visit& v, const FieldsUnnamed& node);
void visit_fields(Visit& v, const Fields& node);
void visit_variant(Visit& v, const Variant& node);

// derive_input.hpp
void visit_data_struct(Visit& v, const DataStruct& node);
void visit_data_enum(Visit& v, const DataEnum& node);
void visit_data_union(Visit& v, const DataUnion& node);
// Starting a traversal here goes straight to the children and bypasses the visitor's own
// visit_derive_input. Start with `v.visit_derive_input(node)` when the root must be observed as
// well.
void visit_derive_input(Visit& v, const DeriveInput& node);

// expr.hpp
void visit_lit(Visit& v, const Lit& node);
void visit_label(Visit& v, const Label& node);
void visit_bin_op(Visit& v, const BinOp& node);
void visit_un_op(Visit& v, const UnOp& node);
void visit_expr_array(Visit& v, const ExprArray& node);
void visit_expr_assign(Visit& v, const ExprAssign& node);
void visit_expr_async(Visit& v, const ExprAsync& node);
void visit_expr_await(Visit& v, const ExprAwait& node);
void visit_expr_binary(Visit& v, const ExprBinary& node);
void visit_expr_block(Visit& v, const ExprBlock& node);
void visit_expr_break(Visit& v, const ExprBreak& node);
void visit_expr_call(Visit& v, const ExprCall& node);
void visit_expr_cast(Visit& v, const ExprCast& node);
void visit_closure_param(Visit& v, const ClosureParam& node);
void visit_expr_closure(Visit& v, const ExprClosure& node);
void visit_expr_const(Visit& v, const ExprConst& node);
void visit_expr_continue(Visit& v, const ExprContinue& node);
void visit_expr_field(Visit& v, const ExprField& node);
void visit_expr_for_loop(Visit& v, const ExprForLoop& node);
void visit_expr_group(Visit& v, const ExprGroup& node);
void visit_expr_if(Visit& v, const ExprIf& node);
void visit_expr_index(Visit& v, const ExprIndex& node);
void visit_expr_infer(Visit& v, const ExprInfer& node);
void visit_expr_let(Visit& v, const ExprLet& node);
void visit_expr_lit(Visit& v, const ExprLit& node);
void visit_expr_loop(Visit& v, const ExprLoop& node);
void visit_expr_macro(Visit& v, const ExprMacro& node);
void visit_arm(Visit& v, const Arm& node);
void visit_expr_match(Visit& v, const ExprMatch& node);
void visit_expr_method_call(Visit& v, const ExprMethodCall& node);
void visit_expr_paren(Visit& v, const ExprParen& node);
void visit_expr_path(Visit& v, const ExprPath& node);
void visit_expr_range(Visit& v, const ExprRange& node);
void visit_expr_raw_addr(Visit& v, const ExprRawAddr& node);
void visit_expr_reference(Visit& v, const ExprReference& node);
void visit_expr_repeat(Visit& v, const ExprRepeat& node);
void visit_expr_return(Visit& v, const ExprReturn& node);
void visit_field_value(Visit& v, const FieldValue& node);
void visit_expr_struct(Visit& v, const ExprStruct& node);
void visit_expr_try(Visit& v, const ExprTry& node);
void visit_expr_try_block(Visit& v, const ExprTryBlock& node);
void visit_expr_tuple(Visit& v, const ExprTuple& node);
void visit_expr_unary(Visit& v, const ExprUnary& node);
void visit_expr_unsafe(Visit& v, const ExprUnsafe& node);
void visit_expr_while(Visit& v, const ExprWhile& node);
void visit_expr_yield(Visit& v, const ExprYield& node);
void visit_expr_verbatim(Visit& v, const ExprVerbatim& node);
void visit_expr(Visit& v, const Expr& node);

// pat.hpp
void visit_pat_const(Visit& v, const PatConst& node);
void visit_pat_ident(Visit& v, const PatIdent& node);
void visit_pat_lit(Visit& v, const PatLit& node);
void visit_pat_macro(Visit& v, const PatMacro& node);
void visit_pat_or(Visit& v, const PatOr& node);
void visit_pat_paren(Visit& v, const PatParen& node);
void visit_pat_path(Visit& v, const PatPath& node);
void visit_range_limits(Visit& v, const RangeLimits& node);
void visit_pat_range(Visit& v, const PatRange& node);
void visit_pat_reference(Visit& v, const PatReference& node);
void visit_pat_rest(Visit& v, const PatRest& node);
void visit_pat_slice(Visit& v, const PatSlice& node);
void visit_field_pat(Visit& v, const FieldPat& node);
void visit_pat_struct(Visit& v, const PatStruct& node);
void visit_pat_tuple(Visit& v, const PatTuple& node);
void visit_pat_tuple_struct(Visit& v, const PatTupleStruct& node);
void visit_pat_wild(Visit& v, const PatWild& node);
void visit_pat_verbatim(Visit& v, const PatVerbatim& node);
void visit_pat(Visit& v, const Pat& node);

// stmt.hpp
void visit_block(Visit& v, const Block& node);
void visit_local_init(Visit& v, const LocalInit& node);
void visit_local(Visit& v, const Local& node);
void visit_stmt_item(Visit& v, const StmtItem& node);
void visit_stmt_expr(Visit& v, const StmtExpr& node);
void visit_stmt_macro(Visit& v, const StmtMacro& node);
// A new node type needs a hook, a walk of the same name, and a call to the hook from the walk of
// each node that can contain it. If that call is forgotten, the code still compiles but visitors
// silently miss the node.
void visit_stmt(Visit& v, const Stmt& node);

}  // namespace visit
}  // namespace velk
