// Declarations, types and where-predicates: parsed from lexed text, printed
// back, and compared token for token with what was lexed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../../tools/roundtrip/items.hpp"
#include "../../tools/roundtrip/token_diff.hpp"
#include "lexer/lexer.hpp"
#include "syntax/syntax.hpp"
#include "lex_or_fail.hpp"

namespace {

using velk::Delimiter;
using velk::Spacing;
using velk::Span;
using velk::SpannedError;
using velk::TokenStream;
using velk::TokenTree;

using velk_test::lex_or_fail;

std::string place(const Span& span) {
    if (span.origin != Span::Origin::Text) return "call site";
    return std::to_string(span.start.line) + ":" + std::to_string(span.start.column);
}

std::string describe(const SpannedError& error) {
    const velk::ErrorMessage& m = error.messages.at(0);
    return m.text + " @" + place(m.start);
}

// Every printed token carries the span of the token it was parsed from.
std::string span_problem(const TokenStream& original, const TokenStream& printed) {
    for (std::size_t k = 0; k < original.size() && k < printed.size(); ++k) {
        const TokenTree& a = original.trees[k];
        const TokenTree& b = printed.trees[k];
        if (!(a.span() == b.span())) {
            return "`" + velk::to_string(b) + "` printed at " + place(b.span()) + ", written at " +
                   place(a.span());
        }
        if (a.group() != nullptr) {
            std::string inner = span_problem(a.group()->stream, b.group()->stream);
            if (!inner.empty()) return inner;
        }
    }
    return "";
}

// Empty when the tokens print back as lexed, else what went wrong.
template <class Parse>
std::string round_trip_problem(std::string_view text, Parse parse, bool check_spans = true) {
    const TokenStream tokens = lex_or_fail(text);
    auto parsed = parse(tokens);
    if (const auto* error = std::get_if<SpannedError>(&parsed))
        return "refused: " + describe(*error);
    const TokenStream printed = velk::to_tokens(std::get<0>(parsed));
    if (auto d = velk::roundtrip::first_difference(tokens, printed)) {
        return "at " + place(d->at) + ": " + d->message + " (printed `" + velk::to_string(printed) +
               "`)";
    }
    return check_spans ? span_problem(tokens, printed) : "";
}

std::string derive_problem(std::string_view text, bool check_spans = true) {
    return round_trip_problem(
        text, [](const TokenStream& t) { return velk::parse_derive_input(t); }, check_spans);
}

std::string type_problem(std::string_view text) {
    return round_trip_problem(text, [](const TokenStream& t) { return velk::parse_type(t); });
}

std::string predicate_problem(std::string_view text) {
    return round_trip_problem(text,
                              [](const TokenStream& t) { return velk::parse_where_predicate(t); });
}

std::string derive_error(std::string_view text) {
    const auto parsed = velk::parse_derive_input(lex_or_fail(text));
    if (const auto* error = std::get_if<SpannedError>(&parsed)) return describe(*error);
    return "accepted";
}

std::string type_error(std::string_view text) {
    const auto parsed = velk::parse_type(lex_or_fail(text));
    if (const auto* error = std::get_if<SpannedError>(&parsed)) return describe(*error);
    return "accepted";
}

velk::DeriveInput parse_or_fail(std::string_view text) {
    auto parsed = velk::parse_derive_input(lex_or_fail(text));
    if (const auto* error = std::get_if<SpannedError>(&parsed)) {
        ADD_FAILURE() << "refused `" << text << "`: " << describe(*error);
        return {};
    }
    return std::get<velk::DeriveInput>(std::move(parsed));
}

velk::Type type_or_fail(std::string_view text) {
    auto parsed = velk::parse_type(lex_or_fail(text));
    if (const auto* error = std::get_if<SpannedError>(&parsed)) {
        ADD_FAILURE() << "refused `" << text << "`: " << describe(*error);
        return {};
    }
    return std::get<velk::Type>(std::move(parsed));
}

// ---------------------------------------------------------------------------
// Round trips of whole declarations.

TEST(DeclarationRoundTrip, AttributesInEveryForm) {
    for (std::string_view text : {
             "#[derive(Debug, Clone)] #[repr(C)] struct A;",
             "#[doc = \"text\"] #[path::to::attr] #[a[b c]] #[a{b}] struct A;",
             "/// A doc comment\n/** block doc */ struct A;",
             "#[cfg_attr(feature = \"x\", derive(Clone))] #[::leading::colon] struct A;",
             "#[unsafe(no_mangle)] #[r#type] #[self::x] #[doc = concat!(\"a\", \"b\")] struct A;",
             "struct A { #[serde(rename = \"b\")] /// field doc\n a: u8 }",
             "enum E { #[default] A, /// doc\n B(#[attr] u8) }",
         }) {
        EXPECT_EQ(derive_problem(text), "") << text;
    }
}

TEST(DeclarationRoundTrip, EveryVisibility) {
    for (std::string_view text : {
             "pub struct A;",
             "pub(crate) struct A;",
             "pub(self) struct A;",
             "pub(super) struct A;",
             "pub(in crate::a::b) struct A;",
             "pub(in super) struct A { pub(in self) a: u8, pub(crate) b: u8, pub c: u8 }",
             // A parenthesized type after `pub` is the field's type, not a restriction.
             "struct A(pub (A, B), pub (crate::A), pub (self::B), pub(crate) (C), pub (super::D));",
             "enum E { pub A }",
         }) {
        EXPECT_EQ(derive_problem(text), "") << text;
    }
}

TEST(DeclarationRoundTrip, GenericParameters) {
    for (std::string_view text : {
             "struct A<'a, 'b: 'a + 'c, T: ?Sized + Clone + 'a = u8, const N: usize = 3>(T);",
             "struct A<#[may_dangle] 'a, #[cfg(x)] T, #[attr] const N: u8>(T);",
             "struct A<T: for<'x> Fn(&'x u8) -> u8 + Send>(T);",
             "struct A<T: (Clone) + (?Sized) + ?for<'a> Tr<'a>>(T);",
             "struct A<T: ~const X + const Y + async Fn()>(T);",
             "struct A<T: Iterator<Item: Clone + 'static>>(T);",
             "struct A<>;",
             "struct A<T,>(T);",
             "struct A<T: Clone +, 'a: 'b +>(T);",
             "struct A<'a:>(&'a u8);",
             "struct A<const N: usize = { 1 + 2 }, const M: i8 = -1, const B: bool = true>;",
             "struct A<T = Vec<Vec<u8>>, U = <T as Tr>::X>(T, U);",
             "struct A<T: ::std::fmt::Debug + self::Local + super::Up + crate::Top>(T);",
         }) {
        EXPECT_EQ(derive_problem(text), "") << text;
    }
}

TEST(DeclarationRoundTrip, EmptyBoundsColonIsDropped) {
    const velk::DeriveInput input = parse_or_fail("struct A<T:, U: = u8>(T, U);");
    EXPECT_EQ(velk::to_string(velk::to_tokens(input)), "struct A < T , U = u8 > ( T , U ) ;");
    EXPECT_EQ(derive_problem("struct A<T:, U: = u8>(T, U);", false), "");
}

TEST(DeclarationRoundTrip, WhereClauseInEveryPosition) {
    for (std::string_view text : {
             "struct A<T> where T: X { a: T }",
             "struct A<T>(T) where T: X;",
             "struct A<T> where T: X;",
             "struct A where;",
             "enum E<T> where T: X { A(T) }",
             "union U<T> where T: Copy { a: T }",
             "struct A<'b, T> where for<'a> &'a T: X<'a>, 'b: 'c + 'd, T: Iterator<Item = u8>, { "
             "a: T }",
             "struct A<T> where <T as Tr>::X: Y, [T; 2]: Z, (T,): W, fn(T): V, T:;",
             "struct A<T> where T: Fn() -> u8 + Send, Vec<T>: 'static { a: T }",
             "struct A<'a, T> where #[cfg(x)] T: Clone, #[cfg(y)] 'a: 'static { a: &'a T }",
         }) {
        EXPECT_EQ(derive_problem(text), "") << text;
    }
}

TEST(DeclarationRoundTrip, StructEnumAndUnionBodies) {
    for (std::string_view text : {
             "struct A { a: u8, b: Vec<u8>, }",
             "struct A {}",
             "struct A();",
             "struct A(u8, pub u16,);",
             "struct A;",
             "enum E { A, B(u8, u16), C { x: u8, y: u8 }, D = 3, F = -1, G = 1 << 4, }",
             "enum E {}",
             "enum E { A = 1, B }",
             "union U { a: u32, b: f32 }",
             "pub union U<'a, T: Copy> { a: &'a T, b: u8, }",
             "struct r#struct { r#type: u8, union: u8, gen: u8, async: u8 }",
             "struct union;",
         }) {
        EXPECT_EQ(derive_problem(text), "") << text;
    }
}

TEST(DeclarationRoundTrip, WhereClauseIsKeptInGenerics) {
    const velk::DeriveInput tuple = parse_or_fail("struct A<T>(T) where T: X;");
    ASSERT_TRUE(tuple.generics.where_clause.has_value());
    EXPECT_EQ(tuple.generics.where_clause->predicates.size(), 1u);
    const auto& data = std::get<velk::DataStruct>(tuple.data);
    EXPECT_TRUE(data.semi_token.has_value());
    EXPECT_EQ(data.fields.size(), 1u);

    const velk::DeriveInput unit = parse_or_fail("struct A;");
    EXPECT_EQ(std::get<velk::DataStruct>(unit.data).fields.list(), nullptr);
}

// ---------------------------------------------------------------------------
// Types.

TEST(TypeRoundTrip, ReferencesPointersAndSequences) {
    for (std::string_view text : {
             "&'a mut T",
             "&&T",
             "&&&'a mut &T",
             "*const T",
             "*mut *const u8",
             "[u8; 4]",
             "[T]",
             "[[u8; 2]; N]",
             "(T,)",
             "()",
             "(A, B)",
             "(A, B,)",
             "(T)",
             "&(dyn Trait + Send)",
             "_",
             "!",
             "fn() -> !",
         }) {
        EXPECT_EQ(type_problem(text), "") << text;
    }
}

TEST(TypeRoundTrip, PathsAndQualifiedSelfTypes) {
    for (std::string_view text : {
             "<T as Trait>::Item",
             "<T>::Item",
             "<Vec<T> as IntoIterator>::IntoIter",
             "<<T as A>::B as C<D>>::E::F",
             "Vec<<T as Trait>::Item>",
             "::std::vec::Vec<u8>",
             "Vec::<u8>",
             "a::b::<T>::c",
             "Self",
             "Self::Assoc",
             "self::A",
             "super::super::A",
             "crate::A",
             "r#type::r#match",
             "dyn::Legacy",
         }) {
        EXPECT_EQ(type_problem(text), "") << text;
    }
}

TEST(TypeRoundTrip, EveryKindOfGenericArgument) {
    for (std::string_view text : {
             "Foo<'a, T, 3, { N + 1 }, -1, true, 'b'>",
             "Foo<'_, 'static>",
             "Iterator<Item<'a> = T>",
             "Trait<N = 3, M = { 2 }, K = -4>",
             "Trait<Item: Clone + 'a, Other<'x>: Send>",
             "Fn(A) -> B",
             "FnMut()",
             "Fn::(u8) -> u8",
             "Fn(A, B,) -> Box<dyn Fn() -> u8>",
             "Vec<Vec<T>>",
             "Vec<Vec<Vec<T>>>",
             "HashMap<K, V, S>",
             "Foo<>",
             "Foo<N>",
             "Foo<a::N>",
             "Foo<T,>",
         }) {
        EXPECT_EQ(type_problem(text), "") << text;
    }
}

TEST(TypeRoundTrip, TraitObjectsAndImplTypes) {
    for (std::string_view text : {
             "Box<dyn Fn() + Send + 'static>",
             "dyn Trait",
             "dyn 'a + Trait",
             "dyn for<'a> Fn(&'a u8) -> &'a u8",
             "dyn (Trait) + 'a",
             "dyn ?Sized",
             "Box<Trait + Send>",
             "Box<'a + Trait>",
             "Box<?Sized>",
             "Box<(Trait) + Send>",
             "Box<(?Sized)>",
             "Box<for<'a> Fn(&'a u8) + Send>",
             "impl Iterator<Item = u8> + Send",
             "impl use<'a, T> + Sized",
             "impl ~const Trait + const Other",
             "Box<dyn use<'a, Self> + Trait>",
             "Box<dyn Trait +>",
         }) {
        EXPECT_EQ(type_problem(text), "") << text;
    }
}

TEST(TypeRoundTrip, FunctionPointers) {
    for (std::string_view text : {
             "fn()",
             "fn(u8) -> u8",
             "for<'a> unsafe extern \"C\" fn(x: &'a u8, ...) -> u8",
             "extern fn()",
             "extern \"system\" fn(_: u8, #[attr] y: u8, #[cfg(x)] u16,)",
             "unsafe extern \"C\" fn(a: u8, args: ...)",
             "unsafe extern \"C\" fn(u8, #[attr] ...,)",
             "for<'a, 'b: 'a> fn(&'a u8, &'b u8) -> &'a u8",
             "fn() -> fn() -> u8",
             "Option<fn() -> T>",
             "fn(a::B, r#in: u8)",
             "fn() -> (impl A + B)",
         }) {
        EXPECT_EQ(type_problem(text), "") << text;
    }
}

TEST(TypeRoundTrip, MacrosInTypePosition) {
    for (std::string_view text : {"m!(a b c)", "a::m![& 'x T]", "m!{ ,,, }", "Vec<m!()>"}) {
        EXPECT_EQ(type_problem(text), "") << text;
    }
    const velk::Type ty = type_or_fail("a::m!(&'x T)");
    const auto* mac = velk::get_node_if<velk::TypeMacro>(&ty.value);
    ASSERT_NE(mac, nullptr);
    EXPECT_EQ(mac->mac.body.delimiter, Delimiter::Parenthesis);
    EXPECT_EQ(velk::to_string(mac->mac.body.stream), "& 'x T");
}

TEST(TypeRoundTrip, InvisibleGroupsHoldATypeEach) {
    // What a macro's `$t:ty` hands over: `Vec<⟦u8⟧>` with invisible delimiters.
    TokenStream inner;
    inner.push(velk::Ident("u8"));
    TokenStream tokens;
    tokens.push(velk::Ident("Vec"));
    tokens.push(velk::Punct{'<', Spacing::Alone, {}});
    tokens.push(velk::Group{Delimiter::None, inner, {}});
    tokens.push(velk::Punct{'>', Spacing::Alone, {}});
    const auto parsed = velk::parse_type(tokens);
    ASSERT_TRUE(std::holds_alternative<velk::Type>(parsed));
    EXPECT_TRUE(velk::same_tokens(velk::to_tokens(std::get<velk::Type>(parsed)), tokens));
}

// What a macro_rules expansion hands a derive: fragments in invisible groups.
TokenStream invisible(std::string_view text) {
    TokenStream tokens;
    tokens.push(velk::Group{Delimiter::None, lex_or_fail(text), {}});
    return tokens;
}

TEST(MacroFragments, InvisibleGroupsAreReadAsTheirFragment) {
    // `⟦pub⟧ struct A(#[⟦velk(x)⟧] ⟦pub(crate)⟧ Foo<⟦3⟧, ⟦u8⟧>);`
    TokenStream field;
    field.push(velk::Punct{'#', Spacing::Alone, {}});
    field.push(velk::Group{Delimiter::Bracket, invisible("velk(x)"), {}});
    field.append(invisible("pub(crate)"));
    field.append(lex_or_fail("Foo<"));
    field.append(invisible("3"));
    field.append(lex_or_fail(","));
    field.append(invisible("u8"));
    field.append(lex_or_fail(">"));
    TokenStream input = invisible("pub");
    input.append(lex_or_fail("struct A"));
    input.push(velk::Group{Delimiter::Parenthesis, field, {}});
    input.append(lex_or_fail(";"));

    const auto parsed = velk::parse_derive_input(input);
    ASSERT_TRUE(std::holds_alternative<velk::DeriveInput>(parsed))
        << describe(std::get<SpannedError>(parsed));
    const auto& di = std::get<velk::DeriveInput>(parsed);
    EXPECT_TRUE(std::holds_alternative<velk::VisPublic>(di.vis.value));
    const velk::Field& f = std::get<velk::DataStruct>(di.data).fields.list()->at(0);
    ASSERT_EQ(f.attrs.size(), 1u);
    EXPECT_EQ(velk::to_string(velk::to_tokens(f.attrs[0].path)), "velk");
    EXPECT_EQ(velk::to_string(std::get<velk::MetaList>(f.attrs[0].meta).group.stream), "x");
    EXPECT_TRUE(velk::holds_node<velk::VisRestricted>(f.vis.value));
    const auto& seg = std::get<velk::TypePath>(f.ty.value).path.segments.items.at(0);
    const auto& args = velk::get_node<velk::AngleBracketedGenericArguments>(seg.arguments).args.items;
    ASSERT_EQ(args.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<velk::Box<velk::Expr>>(args[0].value));
    const auto& arg_type = std::get<velk::Box<velk::Type>>(args[1].value);
    EXPECT_TRUE(std::holds_alternative<velk::TypeGroup>(arg_type->value));

    TokenStream no_vis = invisible("");
    no_vis.append(lex_or_fail("struct B;"));
    const auto unit = velk::parse_derive_input(no_vis);
    ASSERT_TRUE(std::holds_alternative<velk::DeriveInput>(unit));
    EXPECT_TRUE(
        std::holds_alternative<std::monostate>(std::get<velk::DeriveInput>(unit).vis.value));
}

TEST(TypeParse, GenericArgumentsAreDisambiguatedByTheirShape) {
    const velk::Type ty =
        type_or_fail("Foo<N, 3, -1, {N}, Item = T, Item<'a> = U, K = 3, B: Clone, 'a>");
    const auto& segment = std::get<velk::TypePath>(ty.value).path.segments.items.at(0);
    const auto& args = velk::get_node<velk::AngleBracketedGenericArguments>(segment.arguments).args.items;
    ASSERT_EQ(args.size(), 9u);
    const std::vector<std::size_t> kinds = {1, 2, 2, 2, 3, 3, 4, 5, 0};
    for (std::size_t k = 0; k < kinds.size(); ++k) EXPECT_EQ(args[k].value.index(), kinds[k]) << k;
    EXPECT_TRUE(velk::get_node<velk::AssocType>(args[5].value).generics.has_value());
}

TEST(TypeParse, ClosingAngleBracketsAreTakenOneAtATime) {
    // `>>` arrives as `>` joint `>`; each closes one list.
    const velk::Type ty = type_or_fail("Vec<Vec<T>>");
    const auto& outer = std::get<velk::TypePath>(ty.value).path.segments.items.at(0);
    const auto& args = velk::get_node<velk::AngleBracketedGenericArguments>(outer.arguments);
    ASSERT_EQ(args.args.size(), 1u);
    const auto& inner_ty = *std::get<velk::Box<velk::Type>>(args.args.items[0].value);
    EXPECT_TRUE(std::holds_alternative<velk::TypePath>(inner_ty.value));
    // `&&T` is two references.
    const velk::Type refs = type_or_fail("&&T");
    const auto& outer_ref = velk::get_node<velk::TypeReference>(refs.value);
    EXPECT_TRUE(velk::holds_node<velk::TypeReference>(outer_ref.elem->value));
}

TEST(TypeParse, PlusBindsToTheOutermostBoundList) {
    const velk::Type boxed = type_or_fail("Box<dyn Fn() -> u8 + Send>");
    const auto& seg = std::get<velk::TypePath>(boxed.value).path.segments.items.at(0);
    const auto& arg =
        velk::get_node<velk::AngleBracketedGenericArguments>(seg.arguments).args.items.at(0);
    const auto& object =
        velk::get_node<velk::TypeTraitObject>(std::get<velk::Box<velk::Type>>(arg.value)->value);
    EXPECT_EQ(object.bounds.size(), 2u);

    const velk::Type bare = type_or_fail("Trait + Send + 'a");
    EXPECT_EQ(velk::get_node<velk::TypeTraitObject>(bare.value).bounds.size(), 3u);
    EXPECT_FALSE(velk::get_node<velk::TypeTraitObject>(bare.value).dyn_token.has_value());
}

// ---------------------------------------------------------------------------
// Where-predicates composed by the derive.

TEST(WherePredicate, ComposedPredicatesRoundTrip) {
    for (std::string_view text : {
             "T: 'static",
             "Wrapper<'static, T>: velk::Velkable<'a, Output = Wrapper<'a, T>>",
             "(for<'y> fn(&'y T) -> T): velk::Velkable<'a, Output = (for<'y> fn(&'y T) -> T)>",
             "for<'x> &'x T: Trait<'x>",
             "'a: 'b + 'c",
             "T:",
         }) {
        EXPECT_EQ(predicate_problem(text), "") << text;
    }
}

TEST(WherePredicate, ReadsTokensBuiltByHand) {
    // `T: 'static` as the derive builds it: the colon alone, the apostrophe joint.
    TokenStream tokens;
    tokens.push(velk::Ident("T"));
    tokens.push(velk::Punct{':', Spacing::Alone, {}});
    tokens.push(velk::Punct{'\'', Spacing::Joint, {}});
    tokens.push(velk::Ident("static"));
    const auto parsed = velk::parse_where_predicate(tokens);
    ASSERT_TRUE(std::holds_alternative<velk::WherePredicate>(parsed));
    EXPECT_TRUE(velk::same_tokens(velk::to_tokens(std::get<velk::WherePredicate>(parsed)), tokens));

    tokens.push(velk::Ident("extra"));
    const auto refused = velk::parse_where_predicate(tokens);
    ASSERT_TRUE(std::holds_alternative<SpannedError>(refused));
    EXPECT_EQ(std::get<SpannedError>(refused).messages.at(0).text, "unexpected token");
}

// ---------------------------------------------------------------------------
// Printing.

TEST(Printing, UsesCanonicalSpacing) {
    const velk::DeriveInput input =
        parse_or_fail("struct A<'a, T>(&'a T, <T as X>::Y, Vec<Vec<T>>) where T: Fn() -> u8;");
    const TokenStream printed = velk::to_tokens(input);
    // The lifetime's apostrophe is joint, `::` and `->` joint but their last
    // character, `>>` two alone characters.
    EXPECT_EQ(velk::to_string(printed),
              "struct A < 'a , T > ( & 'a T , < T as X > :: Y , Vec < Vec < T > > ) where T : Fn "
              "() -> u8 ;");
}

TEST(Printing, TypeParameterPrintsColonOnlyWithBounds) {
    const velk::DeriveInput input =
        parse_or_fail("struct A<#[a] T: Clone = u8, U: = u8, V:>(T, U, V);");
    const auto& params = input.generics.params.items;
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(velk::to_string(velk::to_tokens(std::get<velk::TypeParam>(params[0].value))),
              "# [ a ] T : Clone = u8");
    EXPECT_EQ(velk::to_string(velk::to_tokens(std::get<velk::TypeParam>(params[1].value))),
              "U = u8");
    EXPECT_EQ(velk::to_string(velk::to_tokens(std::get<velk::TypeParam>(params[2].value))), "V");
}

// ---------------------------------------------------------------------------
// Errors: the message and the place of the first token that cannot be taken.

TEST(ParseErrors, MessagesAndPlaces) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    for (const Case& c : std::vector<Case>{
             {"fn foo() {}", "expected one of: `struct`, `enum`, `union` @1:0"},
             {"pub(crate) trait T {}", "expected one of: `struct`, `enum`, `union` @1:11"},
             {"", "unexpected end of input, expected one of: `struct`, `enum`, `union` @call site"},
             {"struct", "unexpected end of input, expected identifier @call site"},
             {"struct A { a: u8 } extra", "unexpected token @1:19"},
             {"struct A { a u8 }", "expected `:` @1:13"},
             {"struct A {\n    a: u8\n    b: u8\n}", "expected `,` @3:4"},
             {"struct A<T", "unexpected end of input, expected `,` or `>` @call site"},
             {"struct A<T U>;", "expected `,` or `>` @1:11"},
             {"struct A(u8)", "unexpected end of input, expected `;` @call site"},
             // `X (T)` would be a bound in `Fn(A)` form.
             {"struct A<T> where T: X [T];", "expected one of: curly braces, `;` @1:23"},
             {"struct A = 3;", "expected one of: `where`, parentheses, curly braces, `;` @1:9"},
             {"struct A { f: &dyn A + B }", "ambiguous `+` in a type @1:21"},
             {"struct A { f: fn() -> impl A + B }", "ambiguous `+` in a type @1:29"},
             {"struct A { f: *u8 }", "expected `mut` or `const` keyword in raw pointer type @1:15"},
             {"union U(u8);", "expected curly braces @1:7"},
             {"struct A { f: fn(..., u8) }", "`...` must be the last parameter @1:22"},
             {"enum E { A B }", "expected `,` @1:11"},
             {"struct A { struct: u8 }", "expected identifier, found keyword `struct` @1:11"},
             {"struct A { f: Vec<u8 }", "unexpected end of input, expected `,` or `>` @1:9"},
             {"struct A { f: }", "unexpected end of input, expected type @1:9"},
             {"struct A { f: Vec<u8>> }", "expected `,` @1:21"},
             {"#[attr x] struct A;",
              "expected one of: `::`, `=`, parentheses, square brackets, curly braces @1:7"},
             {"#[attr(x) y] struct A;", "unexpected token @1:10"},
             {"#[doc =] struct A;", "unexpected end of input, expected an expression @1:1"},
             {"struct A<T: Iterator<Item = >>(T);", "expected type @1:28"},
             {"struct A<'a: T>(T);", "expected `,` or `>` @1:13"},
             {"struct A<T>(T) where T: 'a 'b;", "expected `;` @1:27"},
             {"union = 3;", "expected one of: `struct`, `enum`, `union` @1:0"},
         }) {
        EXPECT_EQ(derive_error(c.text), c.expected) << c.text;
    }
}

TEST(ParseErrors, TypeEntryTakesEveryToken) {
    EXPECT_EQ(type_error("u8 u16"), "unexpected token @1:3");
    EXPECT_EQ(type_error("&dyn A + B"), "ambiguous `+` in a type @1:7");
    EXPECT_EQ(type_error("struct"), "expected type @1:0");
    EXPECT_EQ(type_error(""), "unexpected end of input, expected type @call site");
}

// ---------------------------------------------------------------------------
// Nesting is bounded: a spanned error, never a blown stack.

std::string nested(std::string_view open, std::string_view core, std::string_view close,
                   int depth) {
    std::string text;
    for (int k = 0; k < depth; ++k) text += open;
    text += core;
    for (int k = 0; k < depth; ++k) text += close;
    return text;
}

TEST(DepthLimit, DeepTypesAreRefusedWithASpannedError) {
    const std::string deep = "struct A { f: " + nested("Box<", "u8", ">", 300) + " }";
    const std::string message = derive_error(deep);
    // The field list is one level and each `Box<` (four columns wide) one
    // more, so the 256th `Box<` is the first refused.
    EXPECT_EQ(message, "syntax nested deeper than the limit of 256 levels @1:" +
                           std::to_string(14 + 4 * 255));

    EXPECT_EQ(type_error(nested("&", "u8", "", 300)),
              "syntax nested deeper than the limit of 256 levels @1:256");
    EXPECT_EQ(type_error(nested("fn() -> ", "u8", "", 300)).substr(0, 37),
              "syntax nested deeper than the limit o");
}

TEST(DepthLimit, NestingBelowTheLimitParses) {
    EXPECT_EQ(derive_problem("struct A { f: " + nested("Box<", "u8", ">", 200) + " }"), "");
    EXPECT_EQ(type_problem(nested("&", "u8", "", 250)), "");
}

TEST(DepthLimit, DeepGroupsBuiltByHandAreRefused) {
    // Deeper than the lexer would let through: `[[[...u8...]]]` made directly.
    TokenStream ty;
    ty.push(velk::Ident("u8"));
    for (int k = 0; k < 400; ++k) {
        TokenStream outer;
        outer.push(velk::Group{Delimiter::Bracket, std::move(ty), {}});
        ty = std::move(outer);
    }
    const auto parsed = velk::parse_type(ty);
    ASSERT_TRUE(std::holds_alternative<SpannedError>(parsed));
    EXPECT_EQ(std::get<SpannedError>(parsed).messages.at(0).text,
              "syntax nested deeper than the limit of 256 levels");
}

// ---------------------------------------------------------------------------
// A fixture of hard declarations, found in the file as the round-trip tool
// finds them.

TEST(HardDeclarations, EveryDeclarationInTheFixtureRoundTrips) {
    const std::string path =
        std::string(VELK_SOURCE_DIR) + "/tests/fixtures/syntax/hard_declarations.rs";
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    std::stringstream text;
    text << file.rdbuf();
    const TokenStream tokens = lex_or_fail(text.str());
    const std::vector<velk::roundtrip::FoundItem> items =
        velk::roundtrip::find_declarations(tokens);
    EXPECT_GE(items.size(), 30u);
    for (const velk::roundtrip::FoundItem& item : items) {
        const std::string line = place(item.tokens.trees.at(0).span());
        const auto parsed = velk::parse_derive_input(item.tokens);
        if (const auto* error = std::get_if<SpannedError>(&parsed)) {
            ADD_FAILURE() << "declaration at " << line << " refused: " << describe(*error);
            continue;
        }
        const TokenStream printed = velk::to_tokens(std::get<velk::DeriveInput>(parsed));
        if (auto d = velk::roundtrip::first_difference(item.tokens, printed)) {
            ADD_FAILURE() << "declaration at " << line << " differs at " << place(d->at) << ": "
                          << d->message;
        } else {
            EXPECT_EQ(span_problem(item.tokens, printed), "") << "declaration at " << line;
        }
    }
}

TEST(HardDeclarations, FinderSkipsWhatIsNoDeclaration) {
    const TokenStream tokens = lex_or_fail(
        "fn union(a: u8) -> u8 { let union = 1; union }\n"
        "macro_rules! m { ($n:ident) => { struct $n; } }\n"
        "mod inner { #[a] pub(crate) struct Inner<T>(T) where T: X; }\n"
        "fn f() { enum Local { A } }\n");
    const std::vector<velk::roundtrip::FoundItem> items =
        velk::roundtrip::find_declarations(tokens);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(velk::to_string(items[0].tokens),
              "# [ a ] pub ( crate ) struct Inner < T > ( T ) where T : X ;");
    EXPECT_EQ(velk::to_string(items[1].tokens), "enum Local { A }");
}

}  // namespace
