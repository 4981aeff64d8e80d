// The folding traversal: rebuilds a syntax tree node by node. A folder
// overrides the hooks for the nodes it wants to replace; every other hook keeps
// its default, which is the walk of the same name in `velk::fold`. A walk
// rebuilds the node's children through their hooks, in source order, and keeps
// tokens, spans and verbatim bodies as they were.
//
// Nodes are taken by value, so folding a copy never touches the tree it was
// copied from.
#pragma once

#include "syntax/syntax.hpp"

namespace velk {

// Rewrites Rust syntax trees through pairs of functions: a virtual hook here, and a free walk of
// the same name in `fold` that takes the folder as `f`. Control alternates between them. A hook
// runs the override or hands the node to its walk, and the walk calls back into the hooks on `f`,
// so an override is reached at any depth. Nodes travel down by value and their replacements come
// back as return values. The class holds no data, so state shared between nodes lives in the
// derived folder and lasts as long as that object.
class Fold {
public:
    // Lets a derived folder be destroyed through a `Fold` pointer. The hooks are virtual but not
    // pure, so a folder with no overrides is still a complete class that can be instantiated.
    virtual ~Fold() = default;

    // lifetime.hpp
    [[nodiscard]] virtual Lifetime fold_lifetime(Lifetime node);

    // attr.hpp
    [[nodiscard]] virtual MetaPath fold_meta_path(MetaPath node);
    // Since tokens are carried over as they were, names written inside an attribute's token list
    // do not reach the path, type or expression hooks. A folder that must change them has to
    // rewrite the tokens in its own override.
    [[nodiscard]] virtual MetaList fold_meta_list(MetaList node);
    [[nodiscard]] virtual MetaNameValue fold_meta_name_value(MetaNameValue node);
    [[nodiscard]] virtual Attribute fold_attribute(Attribute node);

    // path.hpp
    [[nodiscard]] virtual AssocType fold_assoc_type(AssocType node);
    [[nodiscard]] virtual AssocConst fold_assoc_const(AssocConst node);
    [[nodiscard]] virtual Constraint fold_constraint(Constraint node);
    // An override must repeat the by-value parameter exactly. A version taking `const
    // GenericArgument&` would hide this hook instead of replacing it, and walks would go on
    // calling the default; writing `override` turns that slip into a compile error.
    [[nodiscard]] virtual GenericArgument fold_generic_argument(GenericArgument node);
    [[nodiscard]] virtual AngleBracketedGenericArguments fold_angle_bracketed_generic_arguments(
        AngleBracketedGenericArguments node);
    [[nodiscard]] virtual ReturnType fold_return_type(ReturnType node);
    [[nodiscard]] virtual ParenthesizedGenericArguments fold_parenthesized_generic_arguments(
        ParenthesizedGenericArguments node);
    [[nodiscard]] virtual PathSegment fold_path_segment(PathSegment node);
    // Paths occur in types, expressions, patterns and more, so an override here has a wide reach.
    // To rename paths in only one position, override the narrower hook, such as fold_type_path or
    // fold_expr_path.
    [[nodiscard]] virtual Path fold_path(Path node);
    [[nodiscard]] virtual QSelf fold_qself(QSelf node);

    // mac.hpp
    [[nodiscard]] virtual Macro fold_macro(Macro node);

    // generics.hpp
    [[nodiscard]] virtual LifetimeParam fold_lifetime_param(LifetimeParam node);
    [[nodiscard]] virtual BoundLifetimes fold_bound_lifetimes(BoundLifetimes node);
    [[nodiscard]] virtual TraitBoundModifier fold_trait_bound_modifier(TraitBoundModifier node);
    [[nodiscard]] virtual TraitBound fold_trait_bound(TraitBound node);
    [[nodiscard]] virtual PreciseCapture fold_precise_capture(PreciseCapture node);
    [[nodiscard]] virtual TypeParamBound fold_type_param_bound(TypeParamBound node);
    // A hook returns exactly one node of the type it was given, so it can alter a type parameter
    // but can neither drop it nor turn it into several. Adding or removing parameters has to
    // happen in the hook of the node that owns the list.
    [[nodiscard]] virtual TypeParam fold_type_param(TypeParam node);
    [[nodiscard]] virtual ConstParam fold_const_param(ConstParam node);
    [[nodiscard]] virtual GenericParam fold_generic_param(GenericParam node);
    [[nodiscard]] virtual PredicateLifetime fold_predicate_lifetime(PredicateLifetime node);
    [[nodiscard]] virtual PredicateType fold_predicate_type(PredicateType node);
    [[nodiscard]] virtual WherePredicate fold_where_predicate(WherePredicate node);
    [[nodiscard]] virtual WhereClause fold_where_clause(WhereClause node);
    [[nodiscard]] virtual Generics fold_generics(Generics node);

    // ty.hpp
    [[nodiscard]] virtual TypeArray fold_type_array(TypeArray node);
    [[nodiscard]] virtual Abi fold_abi(Abi node);
    [[nodiscard]] virtual BareFnArg fold_bare_fn_arg(BareFnArg node);
    [[nodiscard]] virtual BareVariadic fold_bare_variadic(BareVariadic node);
    [[nodiscard]] virtual TypeBareFn fold_type_bare_fn(TypeBareFn node);
    [[nodiscard]] virtual TypeGroup fold_type_group(TypeGroup node);
    [[nodiscard]] virtual TypeImplTrait fold_type_impl_trait(TypeImplTrait node);
    // Returns a TypeInfer, so an override cannot turn `_` into a type such as `u8`. That
    // replacement has to be made in fold_type, whose result is a general Type.
    [[nodiscard]] virtual TypeInfer fold_type_infer(TypeInfer node);
    [[nodiscard]] virtual TypeMacro fold_type_macro(TypeMacro node);
    [[nodiscard]] virtual TypeNever fold_type_never(TypeNever node);
    [[nodiscard]] virtual TypeParen fold_type_paren(TypeParen node);
    [[nodiscard]] virtual TypePath fold_type_path(TypePath node);
    [[nodiscard]] virtual TypePtr fold_type_ptr(TypePtr node);
    [[nodiscard]] virtual TypeReference fold_type_reference(TypeReference node);
    [[nodiscard]] virtual TypeSlice fold_type_slice(TypeSlice node);
    [[nodiscard]] virtual TypeTraitObject fold_type_trait_object(TypeTraitObject node);
    [[nodiscard]] virtual TypeTuple fold_type_tuple(TypeTuple node);
    [[nodiscard]] virtual TypeVerbatim fold_type_verbatim(TypeVerbatim node);
    // The place to swap one kind of type for another. An override that handles a few kinds should
    // pass the rest to `fold::fold_type(*this, std::move(node))`. Calling its own fold_type with
    // the same node instead would recurse without end.
    [[nodiscard]] virtual Type fold_type(Type node);

    // data.hpp
    [[nodiscard]] virtual VisPublic fold_vis_public(VisPublic node);
    [[nodiscard]] virtual VisRestricted fold_vis_restricted(VisRestricted node);
    [[nodiscard]] virtual Visibility fold_visibility(Visibility node);
    // Work done before the walk sees the field's original children, and work done after it sees
    // the rebuilt ones. If an override needs both, it must save what it needs first, because
    // moving the node into the walk leaves the local copy in a moved-from state.
    [[nodiscard]] virtual Field fold_field(Field node);
    [[nodiscard]] virtual FieldsNamed fold_fields_named(FieldsNamed node);
    [[nodiscard]] virtual FieldsUnnamed fold_fields_unnamed(FieldsUnnamed node);
    [[nodiscard]] virtual Fields fold_fields(Fields node);
    [[nodiscard]] virtual Variant fold_variant(Variant node);

    // derive_input.hpp
    [[nodiscard]] virtual DataStruct fold_data_struct(DataStruct node);
    [[nodiscard]] virtual DataEnum fold_data_enum(DataEnum node);
    [[nodiscard]] virtual DataUnion fold_data_union(DataUnion node);
    // Any hook can be the entry point, this one included. Starting with
    // `folder.fold_derive_input(input)` applies an override to the root as well, while starting
    // with the walk of the same name skips the root's override and applies only those below it.
    [[nodiscard]] virtual DeriveInput fold_derive_input(DeriveInput node);

    // expr.hpp
    [[nodiscard]] virtual Lit fold_lit(Lit node);
    [[nodiscard]] virtual Label fold_label(Label node);
    // Can change which operator is used, but it sees neither operand. A rewrite that depends on
    // the operands, or that swaps them, belongs in fold_expr_binary.
    [[nodiscard]] virtual BinOp fold_bin_op(BinOp node);
    [[nodiscard]] virtual UnOp fold_un_op(UnOp node);
    [[nodiscard]] virtual ExprArray fold_expr_array(ExprArray node);
    [[nodiscard]] virtual ExprAssign fold_expr_assign(ExprAssign node);
    [[nodiscard]] virtual ExprAsync fold_expr_async(ExprAsync node);
    [[nodiscard]] virtual ExprAwait fold_expr_await(ExprAwait node);
    [[nodiscard]] virtual ExprBinary fold_expr_binary(ExprBinary node);
    [[nodiscard]] virtual ExprBlock fold_expr_block(ExprBlock node);
    [[nodiscard]] virtual ExprBreak fold_expr_break(ExprBreak node);
    [[nodiscard]] virtual ExprCall fold_expr_call(ExprCall node);
    [[nodiscard]] virtual ExprCast fold_expr_cast(ExprCast node);
    [[nodiscard]] virtual ClosureParam fold_closure_param(ClosureParam node);
    // A folder that tracks names in scope can push a scope before calling the walk and pop it
    // afterwards, since the whole closure is folded in between. Hooks are non-const to allow such
    // state. If a nested hook can throw, the pop should sit in a destructor so that the folder
    // stays balanced.
    [[nodiscard]] virtual ExprClosure fold_expr_closure(ExprClosure node);
    [[nodiscard]] virtual ExprConst fold_expr_const(ExprConst node);
    [[nodiscard]] virtual ExprContinue fold_expr_continue(ExprContinue node);
    [[nodiscard]] virtual ExprField fold_expr_field(ExprField node);
    // Source order puts the pattern before the iterated expression. In `for x in x`, the pattern's
    // `x` is visited first, although the second `x` refers to an outer binding. A folder that
    // resolves names has to allow for this.
    [[nodiscard]] virtual ExprForLoop fold_expr_for_loop(ExprForLoop node);
    [[nodiscard]] virtual ExprGroup fold_expr_group(ExprGroup node);
    [[nodiscard]] virtual ExprIf fold_expr_if(ExprIf node);
    [[nodiscard]] virtual ExprIndex fold_expr_index(ExprIndex node);
    [[nodiscard]] virtual ExprInfer fold_expr_infer(ExprInfer node);
    [[nodiscard]] virtual ExprLet fold_expr_let(ExprLet node);
    [[nodiscard]] virtual ExprLit fold_expr_lit(ExprLit node);
    [[nodiscard]] virtual ExprLoop fold_expr_loop(ExprLoop node);
    // Overriding this hook leaves fold_type_macro, fold_pat_macro and fold_stmt_macro at their
    // defaults. The macro's tokens pass through unchanged, so in `foo!(a + b)` the `a + b` never
    // reaches fold_expr_binary.
    [[nodiscard]] virtual ExprMacro fold_expr_macro(ExprMacro node);
    [[nodiscard]] virtual Arm fold_arm(Arm node);
    [[nodiscard]] virtual ExprMatch fold_expr_match(ExprMatch node);
    [[nodiscard]] virtual ExprMethodCall fold_expr_method_call(ExprMethodCall node);
    // Folding changes the tree and adds no parentheses of its own. If `x` in `x * 2` is replaced
    // by `a + b`, the result is a product whose left operand is a sum. Returning the sum inside an
    // ExprParen makes that grouping explicit.
    [[nodiscard]] virtual ExprParen fold_expr_paren(ExprParen node);
    [[nodiscard]] virtual ExprPath fold_expr_path(ExprPath node);
    [[nodiscard]] virtual ExprRange fold_expr_range(ExprRange node);
    [[nodiscard]] virtual ExprRawAddr fold_expr_raw_addr(ExprRawAddr node);
    [[nodiscard]] virtual ExprReference fold_expr_reference(ExprReference node);
    [[nodiscard]] virtual ExprRepeat fold_expr_repeat(ExprRepeat node);
    [[nodiscard]] virtual ExprReturn fold_expr_return(ExprReturn node);
    [[nodiscard]] virtual FieldValue fold_field_value(FieldValue node);
    [[nodiscard]] virtual ExprStruct fold_expr_struct(ExprStruct node);
    [[nodiscard]] virtual ExprTry fold_expr_try(ExprTry node);
    [[nodiscard]] virtual ExprTryBlock fold_expr_try_block(ExprTryBlock node);
    [[nodiscard]] virtual ExprTuple fold_expr_tuple(ExprTuple node);
    [[nodiscard]] virtual ExprUnary fold_expr_unary(ExprUnary node);
    [[nodiscard]] virtual ExprUnsafe fold_expr_unsafe(ExprUnsafe node);
    [[nodiscard]] virtual ExprWhile fold_expr_while(ExprWhile node);
    [[nodiscard]] virtual ExprYield fold_expr_yield(ExprYield node);
    [[nodiscard]] virtual ExprVerbatim fold_expr_verbatim(ExprVerbatim node);
    // The place to replace an expression with one of another kind, since the ExprXxx hooks each
    // return the kind they received. An override that returns without calling the walk cuts off
    // the subtree: no hook runs for anything below that node.
    [[nodiscard]] virtual Expr fold_expr(Expr node);

    // pat.hpp
    [[nodiscard]] virtual PatConst fold_pat_const(PatConst node);
    [[nodiscard]] virtual PatIdent fold_pat_ident(PatIdent node);
    [[nodiscard]] virtual PatLit fold_pat_lit(PatLit node);
    [[nodiscard]] virtual PatMacro fold_pat_macro(PatMacro node);
    [[nodiscard]] virtual PatOr fold_pat_or(PatOr node);
    [[nodiscard]] virtual PatParen fold_pat_paren(PatParen node);
    [[nodiscard]] virtual PatPath fold_pat_path(PatPath node);
    [[nodiscard]] virtual RangeLimits fold_range_limits(RangeLimits node);
    [[nodiscard]] virtual PatRange fold_pat_range(PatRange node);
    [[nodiscard]] virtual PatReference fold_pat_reference(PatReference node);
    [[nodiscard]] virtual PatRest fold_pat_rest(PatRest node);
    [[nodiscard]] virtual PatSlice fold_pat_slice(PatSlice node);
    [[nodiscard]] virtual FieldPat fold_field_pat(FieldPat node);
    [[nodiscard]] virtual PatStruct fold_pat_struct(PatStruct node);
    [[nodiscard]] virtual PatTuple fold_pat_tuple(PatTuple node);
    [[nodiscard]] virtual PatTupleStruct fold_pat_tuple_struct(PatTupleStruct node);
    [[nodiscard]] virtual PatWild fold_pat_wild(PatWild node);
    [[nodiscard]] virtual PatVerbatim fold_pat_verbatim(PatVerbatim node);
    // Patterns have their own hooks, so overriding fold_expr does not intercept a pattern node
    // itself. A folder that renames variables needs to cover both the patterns that bind them and
    // the expressions that use them.
    [[nodiscard]] virtual Pat fold_pat(Pat node);

    // stmt.hpp
    [[nodiscard]] virtual Block fold_block(Block node);
    [[nodiscard]] virtual LocalInit fold_local_init(LocalInit node);
    // In `let x = x + 1;` the pattern is folded before the initializer, following source order. A
    // folder that records bindings as it meets them would wrongly tie the right-hand `x` to the
    // new one unless its override defers the recording.
    [[nodiscard]] virtual Local fold_local(Local node);
    [[nodiscard]] virtual StmtItem fold_stmt_item(StmtItem node);
    [[nodiscard]] virtual StmtExpr fold_stmt_expr(StmtExpr node);
    [[nodiscard]] virtual StmtMacro fold_stmt_macro(StmtMacro node);
    // One statement in, one statement out. To delete a statement or expand it into several,
    // override fold_block and edit the block's list there, before or after calling its walk.
    [[nodiscard]] virtual Stmt fold_stmt(Stmt node);
};

// The default walks: each rebuilds its node's children through `f`'s hooks.
// An override that still wants its node's children folded calls these.
namespace fold {

// lifetime.hpp
[[nodiscard]] Lifetime fold_lifetime(Fold& f, Lifetime node);

// attr.hpp
[[nodiscard]] MetaPath fold_meta_path(Fold& f, MetaPath node);
// These functions must be called with their namespace, as in `fold::fold_meta_list(*this,
// std::move(node))`. Inside a folder the bare name finds the member hook, and elsewhere
// argument-dependent lookup on a Fold searches `velk`, not the nested `velk::fold`.
[[nodiscard]] MetaList fold_meta_list(Fold& f, MetaList node);
[[nodiscard]] MetaNameValue fold_meta_name_value(Fold& f, MetaNameValue node);
[[nodiscard]] Attribute fold_attribute(Fold& f, Attribute node);

// path.hpp
[[nodiscard]] AssocType fold_assoc_type(Fold& f, AssocType node);
[[nodiscard]] AssocConst fold_assoc_const(Fold& f, AssocConst node);
[[nodiscard]] Constraint fold_constraint(Fold& f, Constraint node);
// A walk has to reach children through the folder, as in `f.fold_type(...)`. A bare `fold_type(f,
// ...)` inside this namespace would also compile, but it would call the walk directly and skip the
// folder's override for that child.
[[nodiscard]] GenericArgument fold_generic_argument(Fold& f, GenericArgument node);
[[nodiscard]] AngleBracketedGenericArguments fold_angle_bracketed_generic_arguments(
    Fold& f, AngleBracketedGenericArguments node);
[[nodiscard]] ReturnType fold_return_type(Fold& f, ReturnType node);
[[nodiscard]] ParenthesizedGenericArguments fold_parenthesized_generic_arguments(
    Fold& f, ParenthesizedGenericArguments node);
[[nodiscard]] PathSegment fold_path_segment(Fold& f, PathSegment node);
[[nodiscard]] Path fold_path(Fold& f, Path node);
[[nodiscard]] QSelf fold_qself(Fold& f, QSelf node);

// mac.hpp
[[nodiscard]] Macro fold_macro(Fold& f, Macro node);

// generics.hpp
[[nodiscard]] LifetimeParam fold_lifetime_param(Fold& f, LifetimeParam node);
[[nodiscard]] BoundLifetimes fold_bound_lifetimes(Fold& f, BoundLifetimes node);
[[nodiscard]] TraitBoundModifier fold_trait_bound_modifier(Fold& f, TraitBoundModifier node);
[[nodiscard]] TraitBound fold_trait_bound(Fold& f, TraitBound node);
[[nodiscard]] PreciseCapture fold_precise_capture(Fold& f, PreciseCapture node);
[[nodiscard]] TypeParamBound fold_type_param_bound(Fold& f, TypeParamBound node);
[[nodiscard]] TypeParam fold_type_param(Fold& f, TypeParam node);
[[nodiscard]] ConstParam fold_const_param(Fold& f, ConstParam node);
[[nodiscard]] GenericParam fold_generic_param(Fold& f, GenericParam node);
[[nodiscard]] PredicateLifetime fold_predicate_lifetime(Fold& f, PredicateLifetime node);
[[nodiscard]] PredicateType fold_predicate_type(Fold& f, PredicateType node);
[[nodiscard]] WherePredicate fold_where_predicate(Fold& f, WherePredicate node);
[[nodiscard]] WhereClause fold_where_clause(Fold& f, WhereClause node);
// Source order is part of the contract, because a folder may keep state between hooks. Hook calls
// in a walk need a fixed sequence, such as separate statements; as arguments of one ordinary
// function call, their evaluation order would be unspecified.
[[nodiscard]] Generics fold_generics(Fold& f, Generics node);

// ty.hpp
[[nodiscard]] TypeArray fold_type_array(Fold& f, TypeArray node);
[[nodiscard]] Abi fold_abi(Fold& f, Abi node);
[[nodiscard]] BareFnArg fold_bare_fn_arg(Fold& f, BareFnArg node);
[[nodiscard]] BareVariadic fold_bare_variadic(Fold& f, BareVariadic node);
[[nodiscard]] TypeBareFn fold_type_bare_fn(Fold& f, TypeBareFn node);
[[nodiscard]] TypeGroup fold_type_group(Fold& f, TypeGroup node);
[[nodiscard]] TypeImplTrait fold_type_impl_trait(Fold& f, TypeImplTrait node);
[[nodiscard]] TypeInfer fold_type_infer(Fold& f, TypeInfer node);
[[nodiscard]] TypeMacro fold_type_macro(Fold& f, TypeMacro node);
[[nodiscard]] TypeNever fold_type_never(Fold& f, TypeNever node);
[[nodiscard]] TypeParen fold_type_paren(Fold& f, TypeParen node);
[[nodiscard]] TypePath fold_type_path(Fold& f, TypePath node);
[[nodiscard]] TypePtr fold_type_ptr(Fold& f, TypePtr node);
[[nodiscard]] TypeReference fold_type_reference(Fold& f, TypeReference node);
[[nodiscard]] TypeSlice fold_type_slice(Fold& f, TypeSlice node);
[[nodiscard]] TypeTraitObject fold_type_trait_object(Fold& f, TypeTraitObject node);
[[nodiscard]] TypeTuple fold_type_tuple(Fold& f, TypeTuple node);
[[nodiscard]] TypeVerbatim fold_type_verbatim(Fold& f, TypeVerbatim node);
// Adding a node type takes a hook in the class, a walk here, definitions for both, and a call to
// the hook from the walk of each node that can contain it. Without that last step everything still
// compiles, but overrides of the new hook are not reached from the parent.
[[nodiscard]] Type fold_type(Fold& f, Type node);

// data.hpp
[[nodiscard]] VisPublic fold_vis_public(Fold& f, VisPublic node);
[[nodiscard]] VisRestricted fold_vis_restricted(Fold& f, VisRestricted node);
[[nodiscard]] Visibility fold_visibility(Fold& f, Visibility node);
[[nodiscard]] Field fold_field(Fold& f, Field node);
[[nodiscard]] FieldsNamed fold_fields_named(Fold& f, FieldsNamed node);
[[nodiscard]] FieldsUnnamed fold_fields_unnamed(Fold& f, FieldsUnnamed node);
[[nodiscard]] Fields fold_fields(Fold& f, Fields node);
[[nodiscard]] Variant fold_variant(Fold& f, Variant node);

// derive_input.hpp
[[nodiscard]] DataStruct fold_data_struct(Fold& f, DataStruct node);
[[nodiscard]] DataEnum fold_data_enum(Fold& f, DataEnum node);
[[nodiscard]] DataUnion fold_data_union(Fold& f, DataUnion node);
[[nodiscard]] DeriveInput fold_derive_input(Fold& f, DeriveInput node);

// expr.hpp
[[nodiscard]] Lit fold_lit(Fold& f, Lit node);
[[nodiscard]] Label fold_label(Fold& f, Label node);
[[nodiscard]] BinOp fold_bin_op(Fold& f, BinOp node);
[[nodiscard]] UnOp fold_un_op(Fold& f, UnOp node);
[[nodiscard]] ExprArray fold_expr_array(Fold& f, ExprArray node);
[[nodiscard]] ExprAssign fold_expr_assign(Fold& f, ExprAssign node);
[[nodiscard]] ExprAsync fold_expr_async(Fold& f, ExprAsync node);
[[nodiscard]] ExprAwait fold_expr_await(Fold& f, ExprAwait node);
// For `a + 1` the order is f.fold_expr on `a`, f.fold_bin_op on `+`, then f.fold_expr on `1`,
// which goes on to fold_expr_lit and fold_lit. An override of fold_lit that turns 1 into 2
// therefore yields `a + 2` without any other hook being replaced.
[[nodiscard]] ExprBinary fold_expr_binary(Fold& f, ExprBinary node);
[[nodiscard]] ExprBlock fold_expr_block(Fold& f, ExprBlock node);
[[nodiscard]] ExprBreak fold_expr_break(Fold& f, ExprBreak node);
[[nodiscard]] ExprCall fold_expr_call(Fold& f, ExprCall node);
[[nodiscard]] ExprCast fold_expr_cast(Fold& f, ExprCast node);
[[nodiscard]] ClosureParam fold_closure_param(Fold& f, ClosureParam node);
[[nodiscard]] ExprClosure fold_expr_closure(Fold& f, ExprClosure node);
[[nodiscard]] ExprConst fold_expr_const(Fold& f, ExprConst node);
[[nodiscard]] ExprContinue fold_expr_continue(Fold& f, ExprContinue node);
[[nodiscard]] ExprField fold_expr_field(Fold& f, ExprField node);
[[nodiscard]] ExprForLoop fold_expr_for_loop(Fold& f, ExprForLoop node);
[[nodiscard]] ExprGroup fold_expr_group(Fold& f, ExprGroup node);
[[nodiscard]] ExprIf fold_expr_if(Fold& f, ExprIf node);
[[nodiscard]] ExprIndex fold_expr_index(Fold& f, ExprIndex node);
[[nodiscard]] ExprInfer fold_expr_infer(Fold& f, ExprInfer node);
[[nodiscard]] ExprLet fold_expr_let(Fold& f, ExprLet node);
[[nodiscard]] ExprLit fold_expr_lit(Fold& f, ExprLit node);
[[nodiscard]] ExprLoop fold_expr_loop(Fold& f, ExprLoop node);
[[nodiscard]] ExprMacro fold_expr_macro(Fold& f, ExprMacro node);
[[nodiscard]] Arm fold_arm(Fold& f, Arm node);
[[nodiscard]] ExprMatch fold_expr_match(Fold& f, ExprMatch node);
[[nodiscard]] ExprMethodCall fold_expr_method_call(Fold& f, ExprMethodCall node);
[[nodiscard]] ExprParen fold_expr_paren(Fold& f, ExprParen node);
[[nodiscard]] ExprPath fold_expr_path(Fold& f, ExprPath node);
[[nodiscard]] ExprRange fold_expr_range(Fold& f, ExprRange node);
[[nodiscard]] ExprRawAddr fold_expr_raw_addr(Fold& f, ExprRawAddr node);
[[nodiscard]] ExprReference fold_expr_reference(Fold& f, ExprReference node);
[[nodiscard]] ExprRepeat fold_expr_repeat(Fold& f, ExprRepeat node);
// The value is optional in the syntax: a bare `return` has no child expression, so there is
// nothing to pass to an expression hook.
[[nodiscard]] ExprReturn fold_expr_return(Fold& f, ExprReturn node);
[[nodiscard]] FieldValue fold_field_value(Fold& f, FieldValue node);
[[nodiscard]] ExprStruct fold_expr_struct(Fold& f, ExprStruct node);
[[nodiscard]] ExprTry fold_expr_try(Fold& f, ExprTry node);
[[nodiscard]] ExprTryBlock fold_expr_try_block(Fold& f, ExprTryBlock node);
[[nodiscard]] ExprTuple fold_expr_tuple(Fold& f, ExprTuple node);
[[nodiscard]] ExprUnary fold_expr_unary(Fold& f, ExprUnary node);
[[nodiscard]] ExprUnsafe fold_expr_unsafe(Fold& f, ExprUnsafe node);
[[nodiscard]] ExprWhile fold_expr_while(Fold& f, ExprWhile node);
[[nodiscard]] ExprYield fold_expr_yield(Fold& f, ExprYield node);
[[nodiscard]] ExprVerbatim fold_expr_verbatim(Fold& f, ExprVerbatim node);
// Depth of recursion follows the nesting of the tree, with hook and walk calls at each level, so
// very deeply nested expressions use a matching amount of stack.
[[nodiscard]] Expr fold_expr(Fold& f, Expr node);

// pat.hpp
[[nodiscard]] PatConst fold_pat_const(Fold& f, PatConst node);
[[nodiscard]] PatIdent fold_pat_ident(Fold& f, PatIdent node);
[[nodiscard]] PatLit fold_pat_lit(Fold& f, PatLit node);
[[nodiscard]] PatMacro fold_pat_macro(Fold& f, PatMacro node);
[[nodiscard]] PatOr fold_pat_or(Fold& f, PatOr node);
[[nodiscard]] PatParen fold_pat_paren(Fold& f, PatParen node);
[[nodiscard]] PatPath fold_pat_path(Fold& f, PatPath node);
[[nodiscard]] RangeLimits fold_range_limits(Fold& f, RangeLimits node);
[[nodiscard]] PatRange fold_pat_range(Fold& f, PatRange node);
[[nodiscard]] PatReference fold_pat_reference(Fold& f, PatReference node);
[[nodiscard]] PatRest fold_pat_rest(Fold& f, PatRest node);
[[nodiscard]] PatSlice fold_pat_slice(Fold& f, PatSlice node);
[[nodiscard]] FieldPat fold_field_pat(Fold& f, FieldPat node);
[[nodiscard]] PatStruct fold_pat_struct(Fold& f, PatStruct node);
[[nodiscard]] PatTuple fold_pat_tuple(Fold& f, PatTuple node);
[[nodiscard]] PatTupleStruct fold_pat_tuple_struct(Fold& f, PatTupleStruct node);
[[nodiscard]] PatWild fold_pat_wild(Fold& f, PatWild node);
[[nodiscard]] PatVerbatim fold_pat_verbatim(Fold& f, PatVerbatim node);
// Passing the node with std::move avoids a copy on the way in. The result must be kept: the
// moved-in node has been consumed, and the returned value is the only rebuilt tree, which is why
// the functions here are marked nodiscard.
[[nodiscard]] Pat fold_pat(Fold& f, Pat node);

// stmt.hpp
[[nodiscard]] Block fold_block(Fold& f, Block node);
[[nodiscard]] LocalInit fold_local_init(Fold& f, LocalInit node);
[[nodiscard]] Local fold_local(Fold& f, Local node);
[[nodiscard]] StmtItem fold_stmt_item(Fold& f, StmtItem node);
[[nodiscard]] StmtExpr fold_stmt_expr(Fold& f, StmtExpr node);
[[nodiscard]] StmtMacro fold_stmt_macro(Fold& f, StmtMacro node);
// The result is the same statement type with its children rebuilt. With a folder that overrides
// nothing, each walk only reaches further defaults, so the tree comes back equivalent to the one
// passed in.
[[nodiscard]] Stmt fold_stmt(Fold& f, Stmt node);

}  // namespace fold
}  // namespace velk
