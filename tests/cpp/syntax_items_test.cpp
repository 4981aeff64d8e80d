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
#include "core_values.hpp"
#include "syntax_support.hpp"
#include "lex_or_fail.hpp"
#include "lexer/lexer.hpp"
#include "syntax/syntax.hpp"
#include "syntax/views.hpp"
#include "token_tree/entries.hpp"
#include "tree_dump.hpp"

namespace {

using velk::Delimiter;
using velk::Spacing;
using velk::Span;
using velk::SpannedError;
using velk::TokenStream;
using velk::TokenTree;

using velk_test::lex_or_fail;

using velk_test::describe;
using velk_test::place;

// Every printed token carries the span of the token it was parsed from.
std::string span_problem(const TokenStream& original, const TokenStream& printed) {
    // The walk stops at the shorter stream and says nothing of a length mismatch, so it shows
    // matching spans only once the tokens themselves are known to agree. Both callers outside the
    // recursion compare with `first_difference` first and come here when that finds nothing.
    for (std::size_t k = 0; k < original.size() && k < printed.size(); ++k) {
        const TokenTree& a = original.trees[k];
        const TokenTree& b = printed.trees[k];
        // The first mismatch in source order is the one reported. A group's own span is compared
        // before its contents, so a wrong group hides whatever is wrong inside it.
        if (!(a.span() == b.span())) {
            return "`" + velk::to_string(b) + "` printed at " + place(b.span()) + ", written at " +
                   place(a.span());
        }
        // `b.group()` is dereferenced without a test of its own. It relies on the token comparison
        // done beforehand: where the original has a group at index k, the printed stream must have
        // one there too. Calling this on streams that were not compared first breaks that
        // precondition.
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
    // The lexed stream is kept in a variable because it is used three times: as the parser's
    // input, as the expected side of the token comparison, and as the source of the expected
    // spans.
    const TokenStream tokens = lex_or_fail(text);
    auto parsed = parse(tokens);
    if (const auto* error = parsed.error_if())
        return "refused: " + describe(*error);
    // A reference into `parsed`, which therefore has to stay in scope until printing is done. It
    // is taken after the error test, when there is a value to refer to.
    const velk::syntax::Syntax& syntax = parsed.value();
    // The tree's own consistency is tested before printing, so that a malformed tree is reported
    // as such and not as a puzzling difference in the output.
    if (std::string fault = velk_test::tree_fault(syntax); !fault.empty()) return fault;
    const TokenStream printed = velk::syntax::print(syntax, syntax.root);
    // Tokens come before spans: `span_problem` pairs trees by index, and one token missing or
    // added would shift all later pairs and bury the real cause. The message includes the whole
    // printed text, since the place alone does not show what came out.
    if (auto d = velk::roundtrip::first_difference(tokens, printed)) {
        return "at " + place(d->at) + ": " + d->message + " (printed `" + velk::to_string(printed) +
               "`)";
    }
    return check_spans ? span_problem(tokens, printed) : "";
}

// `check_spans` is turned off for input that prints with fewer tokens than were written. In
// `struct A<T:, U: = u8>(T, U);` index 4 is the `:` as written but the `,` as printed, so
// comparing spans by index would fail although the output is as intended.
std::string derive_problem(std::string_view text, bool check_spans = true) {
    return round_trip_problem(
        text, [](const TokenStream& t) { return velk::syntax::parse_declaration(t); }, check_spans);
}

// Spans are checked here too, as `check_spans` is left at its default. A type text whose tokens
// are not all printed back would be reported as a problem.
std::string type_problem(std::string_view text) {
    return round_trip_problem(text,
                              [](const TokenStream& t) { return velk::syntax::parse_type(t); });
}

// The third entry point gets the same checks as the other two. The text is one predicate without
// the `where` word, as in `T: 'static`.
std::string predicate_problem(std::string_view text) {
    return round_trip_problem(
        text, [](const TokenStream& t) { return velk::syntax::parse_where_predicate(t); });
}

std::string derive_error(std::string_view text) {
    // The lexed stream is a temporary that is gone after this statement, so the result read below
    // must not depend on it.
    const auto parsed = velk::syntax::parse_declaration(lex_or_fail(text));
    // `describe` yields the message and its place in one string, such as `expected `:` @1:13`,
    // which lets the error tests compare both at once.
    if (const auto* error = parsed.error_if()) return describe(*error);
    // A plain word and not an empty string, so that a text wrongly taken shows up in the failed
    // comparison as `accepted` next to the expected message.
    return "accepted";
}

std::string type_error(std::string_view text) {
    const auto parsed = velk::syntax::parse_type(lex_or_fail(text));
    // Same convention as `derive_error`: message with place, or `accepted`. The tree is not
    // examined, so this helper suits texts that should be refused.
    if (const auto* error = parsed.error_if()) return describe(*error);
    return "accepted";
}

// The parse's tree as one line (see tree_dump.hpp), or why it was refused.
std::string declaration_tree(const TokenStream& tokens) {
    // Takes tokens where `type_tree` takes text, because its callers hand in invisible groups,
    // which they build by hand around lexed pieces.
    const auto parsed = velk::syntax::parse_declaration(tokens);
    if (const auto* error = parsed.error_if())
        return "refused: " + describe(*error);
    // A fault replaces the dump. The caller's comparison with the expected tree then fails and
    // shows the fault's text, so no separate assertion is needed.
    if (std::string fault = velk_test::tree_fault(parsed.value()); !fault.empty()) return fault;
    return velk_test::dump_tree(parsed.value());
}

std::string type_tree(std::string_view text) {
    // The tree is read after the temporary token stream has been destroyed, so `parsed` has to
    // hold up without the tokens it was made from.
    const auto parsed = velk::syntax::parse_type(lex_or_fail(text));
    if (const auto* error = parsed.error_if())
        return "refused: " + describe(*error);
    // Refusal, fault and tree share one return string. An expected dump starts with a parenthesis
    // and a node name, so it cannot be confused with the `refused: ` form.
    if (std::string fault = velk_test::tree_fault(parsed.value()); !fault.empty()) return fault;
    return velk_test::dump_tree(parsed.value());
}

// For tests that need the tree itself and not a verdict on it. The result is returned by value,
// and the callers keep it in a named variable while they take views of it and print from it.
velk::syntax::Syntax parse_or_fail(std::string_view text) {
    auto parsed = velk::syntax::parse_declaration(lex_or_fail(text));
    if (const auto* error = parsed.error_if()) {
        // `ADD_FAILURE` marks the test as failed but does not leave the function. The fatal
        // `ASSERT_` macros are no choice here, as they return without a value and this function
        // has one to return.
        ADD_FAILURE() << "refused `" << text << "`: " << describe(*error);
        // Gives the caller a valid tree to go on with after the failure is recorded. A text that
        // is refused may therefore cause further failures in the same test; the first one, naming
        // the text, is the one to read.
        return velk::syntax::parse_declaration(lex_or_fail("struct Invalid;")).value();
    }
    // `parsed` is deliberately not const here, unlike in the helpers above: the move takes the
    // tree out of the result, where a const result could at best be copied.
    return std::move(parsed).value();
}

// ---------------------------------------------------------------------------
// Round trips.

// Every form of each category prints back as written, token for token and
// span for span.
TEST(RoundTrip, EveryFormPrintsBackAsWritten) {
    // Names the parser entry point a row goes through. `T: 'static` is a predicate and `&'a mut T`
    // a type, and neither would be taken as a whole declaration, so one helper cannot serve all
    // rows.
    enum class Entry { Declaration, Type, Predicate };
    struct Case {
        Entry entry;
        // Used in the failure message and nowhere else; it has no influence on how a row is
        // parsed.
        const char* category;
        // Each text must print back with all its tokens. Forms that lose one, such as the empty
        // colon in `struct A<T:>`, belong in a test of their own. A lifetime parameter `'a:` and a
        // predicate `T:` do keep their colon, and so have rows here.
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {Entry::Declaration, "attributes", "#[derive(Debug, Clone)] #[repr(C)] struct A;"},
        {Entry::Declaration, "attributes", "#[doc = \"text\"] #[path::to::attr] #[a[b c]] #[a{b}] struct A;"},
        {Entry::Declaration, "attributes", "/// A doc comment\n/** block doc */ struct A;"},
        {Entry::Declaration, "attributes", "#[cfg_attr(feature = \"x\", derive(Clone))] #[::leading::colon] struct A;"},
        {Entry::Declaration, "attributes", "#[unsafe(no_mangle)] #[r#type] #[self::x] #[doc = concat!(\"a\", \"b\")] struct A;"},
        {Entry::Declaration, "attributes", "struct A { #[serde(rename = \"b\")] /// field doc\n a: u8 }"},
        {Entry::Declaration, "attributes", "enum E { #[default] A, /// doc\n B(#[attr] u8) }"},
        {Entry::Declaration, "visibility", "pub struct A;"},
        {Entry::Declaration, "visibility", "pub(crate) struct A;"},
        {Entry::Declaration, "visibility", "pub(self) struct A;"},
        {Entry::Declaration, "visibility", "pub(super) struct A;"},
        {Entry::Declaration, "visibility", "pub(in crate::a::b) struct A;"},
        {Entry::Declaration, "visibility", "pub(in super) struct A { pub(in self) a: u8, pub(crate) b: u8, pub c: u8 }"},
        // A parenthesized type after `pub` is the field's type, not a restriction.
        {Entry::Declaration, "visibility", "struct A(pub (A, B), pub (crate::A), pub (self::B), pub(crate) (C), pub (super::D));"},
        {Entry::Declaration, "visibility", "enum E { pub A }"},
        {Entry::Declaration, "generic parameters", "struct A<'a, 'b: 'a + 'c, T: ?Sized + Clone + 'a = u8, const N: usize = 3>(T);"},
        {Entry::Declaration, "generic parameters", "struct A<#[may_dangle] 'a, #[cfg(x)] T, #[attr] const N: u8>(T);"},
        {Entry::Declaration, "generic parameters", "struct A<T: for<'x> Fn(&'x u8) -> u8 + Send>(T);"},
        {Entry::Declaration, "generic parameters", "struct A<T: (Clone) + (?Sized) + ?for<'a> Tr<'a>>(T);"},
        {Entry::Declaration, "generic parameters", "struct A<T: ~const X + const Y + async Fn()>(T);"},
        {Entry::Declaration, "generic parameters", "struct A<T: Iterator<Item: Clone + 'static>>(T);"},
        {Entry::Declaration, "generic parameters", "struct A<>;"},
        {Entry::Declaration, "generic parameters", "struct A<T,>(T);"},
        {Entry::Declaration, "generic parameters", "struct A<T: Clone +, 'a: 'b +>(T);"},
        {Entry::Declaration, "generic parameters", "struct A<'a:>(&'a u8);"},
        {Entry::Declaration, "generic parameters", "struct A<const N: usize = { 1 + 2 }, const M: i8 = -1, const B: bool = true>;"},
        {Entry::Declaration, "generic parameters", "struct A<T = Vec<Vec<u8>>, U = <T as Tr>::X>(T, U);"},
        {Entry::Declaration, "generic parameters", "struct A<T: ::std::fmt::Debug + self::Local + super::Up + crate::Top>(T);"},
        {Entry::Declaration, "where clause", "struct A<T> where T: X { a: T }"},
        {Entry::Declaration, "where clause", "struct A<T>(T) where T: X;"},
        {Entry::Declaration, "where clause", "struct A<T> where T: X;"},
        {Entry::Declaration, "where clause", "struct A where;"},
        {Entry::Declaration, "where clause", "enum E<T> where T: X { A(T) }"},
        {Entry::Declaration, "where clause", "union U<T> where T: Copy { a: T }"},
        {Entry::Declaration, "where clause", "struct A<'b, T> where for<'a> &'a T: X<'a>, 'b: 'c + 'd, T: Iterator<Item = u8>, { "
         "a: T }"},
        {Entry::Declaration, "where clause", "struct A<T> where <T as Tr>::X: Y, [T; 2]: Z, (T,): W, fn(T): V, T:;"},
        {Entry::Declaration, "where clause", "struct A<T> where T: Fn() -> u8 + Send, Vec<T>: 'static { a: T }"},
        {Entry::Declaration, "where clause", "struct A<'a, T> where #[cfg(x)] T: Clone, #[cfg(y)] 'a: 'static { a: &'a T }"},
        {Entry::Declaration, "bodies", "struct A { a: u8, b: Vec<u8>, }"},
        {Entry::Declaration, "bodies", "struct A {}"},
        {Entry::Declaration, "bodies", "struct A();"},
        {Entry::Declaration, "bodies", "struct A(u8, pub u16,);"},
        {Entry::Declaration, "bodies", "struct A;"},
        {Entry::Declaration, "bodies", "enum E { A, B(u8, u16), C { x: u8, y: u8 }, D = 3, F = -1, G = 1 << 4, }"},
        {Entry::Declaration, "bodies", "enum E {}"},
        {Entry::Declaration, "bodies", "enum E { A = 1, B }"},
        {Entry::Declaration, "bodies", "union U { a: u32, b: f32 }"},
        {Entry::Declaration, "bodies", "pub union U<'a, T: Copy> { a: &'a T, b: u8, }"},
        {Entry::Declaration, "bodies", "struct r#struct { r#type: u8, union: u8, gen: u8, async: u8 }"},
        {Entry::Declaration, "bodies", "struct union;"},
        {Entry::Type, "references, pointers, sequences", "&'a mut T"},
        {Entry::Type, "references, pointers, sequences", "&&T"},
        {Entry::Type, "references, pointers, sequences", "&&&'a mut &T"},
        {Entry::Type, "references, pointers, sequences", "*const T"},
        {Entry::Type, "references, pointers, sequences", "*mut *const u8"},
        {Entry::Type, "references, pointers, sequences", "[u8; 4]"},
        {Entry::Type, "references, pointers, sequences", "[T]"},
        {Entry::Type, "references, pointers, sequences", "[[u8; 2]; N]"},
        {Entry::Type, "references, pointers, sequences", "(T,)"},
        {Entry::Type, "references, pointers, sequences", "()"},
        {Entry::Type, "references, pointers, sequences", "(A, B)"},
        {Entry::Type, "references, pointers, sequences", "(A, B,)"},
        {Entry::Type, "references, pointers, sequences", "(T)"},
        {Entry::Type, "references, pointers, sequences", "&(dyn Trait + Send)"},
        {Entry::Type, "references, pointers, sequences", "_"},
        {Entry::Type, "references, pointers, sequences", "!"},
        {Entry::Type, "references, pointers, sequences", "fn() -> !"},
        {Entry::Type, "paths", "<T as Trait>::Item"},
        {Entry::Type, "paths", "<T>::Item"},
        {Entry::Type, "paths", "<Vec<T> as IntoIterator>::IntoIter"},
        {Entry::Type, "paths", "<<T as A>::B as C<D>>::E::F"},
        {Entry::Type, "paths", "Vec<<T as Trait>::Item>"},
        {Entry::Type, "paths", "::std::vec::Vec<u8>"},
        {Entry::Type, "paths", "Vec::<u8>"},
        {Entry::Type, "paths", "a::b::<T>::c"},
        {Entry::Type, "paths", "Self"},
        {Entry::Type, "paths", "Self::Assoc"},
        {Entry::Type, "paths", "self::A"},
        {Entry::Type, "paths", "super::super::A"},
        {Entry::Type, "paths", "crate::A"},
        {Entry::Type, "paths", "r#type::r#match"},
        {Entry::Type, "paths", "dyn::Legacy"},
        {Entry::Type, "generic arguments", "Foo<'a, T, 3, { N + 1 }, -1, true, 'b'>"},
        {Entry::Type, "generic arguments", "Foo<'_, 'static>"},
        {Entry::Type, "generic arguments", "Iterator<Item<'a> = T>"},
        {Entry::Type, "generic arguments", "Trait<N = 3, M = { 2 }, K = -4>"},
        {Entry::Type, "generic arguments", "Trait<Item: Clone + 'a, Other<'x>: Send>"},
        {Entry::Type, "generic arguments", "Fn(A) -> B"},
        {Entry::Type, "generic arguments", "FnMut()"},
        {Entry::Type, "generic arguments", "Fn::(u8) -> u8"},
        {Entry::Type, "generic arguments", "Fn(A, B,) -> Box<dyn Fn() -> u8>"},
        {Entry::Type, "generic arguments", "Vec<Vec<T>>"},
        {Entry::Type, "generic arguments", "Vec<Vec<Vec<T>>>"},
        {Entry::Type, "generic arguments", "HashMap<K, V, S>"},
        {Entry::Type, "generic arguments", "Foo<>"},
        {Entry::Type, "generic arguments", "Foo<N>"},
        {Entry::Type, "generic arguments", "Foo<a::N>"},
        {Entry::Type, "generic arguments", "Foo<T,>"},
        {Entry::Type, "trait objects", "Box<dyn Fn() + Send + 'static>"},
        {Entry::Type, "trait objects", "dyn Trait"},
        {Entry::Type, "trait objects", "dyn 'a + Trait"},
        {Entry::Type, "trait objects", "dyn for<'a> Fn(&'a u8) -> &'a u8"},
        {Entry::Type, "trait objects", "dyn (Trait) + 'a"},
        {Entry::Type, "trait objects", "dyn ?Sized"},
        {Entry::Type, "trait objects", "Box<Trait + Send>"},
        {Entry::Type, "trait objects", "Box<'a + Trait>"},
        {Entry::Type, "trait objects", "Box<?Sized>"},
        {Entry::Type, "trait objects", "Box<(Trait) + Send>"},
        {Entry::Type, "trait objects", "Box<(?Sized)>"},
        {Entry::Type, "trait objects", "Box<for<'a> Fn(&'a u8) + Send>"},
        {Entry::Type, "trait objects", "impl Iterator<Item = u8> + Send"},
        {Entry::Type, "trait objects", "impl use<'a, T> + Sized"},
        {Entry::Type, "trait objects", "impl ~const Trait + const Other"},
        {Entry::Type, "trait objects", "Box<dyn use<'a, Self> + Trait>"},
        {Entry::Type, "trait objects", "Box<dyn Trait +>"},
        {Entry::Type, "function pointers", "fn()"},
        {Entry::Type, "function pointers", "fn(u8) -> u8"},
        {Entry::Type, "function pointers", "for<'a> unsafe extern \"C\" fn(x: &'a u8, ...) -> u8"},
        {Entry::Type, "function pointers", "extern fn()"},
        {Entry::Type, "function pointers", "extern \"system\" fn(_: u8, #[attr] y: u8, #[cfg(x)] u16,)"},
        {Entry::Type, "function pointers", "unsafe extern \"C\" fn(a: u8, args: ...)"},
        {Entry::Type, "function pointers", "unsafe extern \"C\" fn(u8, #[attr] ...,)"},
        {Entry::Type, "function pointers", "for<'a, 'b: 'a> fn(&'a u8, &'b u8) -> &'a u8"},
        {Entry::Type, "function pointers", "fn() -> fn() -> u8"},
        {Entry::Type, "function pointers", "Option<fn() -> T>"},
        {Entry::Type, "function pointers", "fn(a::B, r#in: u8)"},
        {Entry::Type, "function pointers", "fn() -> (impl A + B)"},
        {Entry::Type, "macros", "m!(a b c)"},
        {Entry::Type, "macros", "a::m![& 'x T]"},
        {Entry::Type, "macros", "m!{ ,,, }"},
        {Entry::Type, "macros", "Vec<m!()>"},
        {Entry::Predicate, "composed predicates", "T: 'static"},
        {Entry::Predicate, "composed predicates", "Wrapper<'static, T>: velk::Velkable<'a, Output = Wrapper<'a, T>>"},
        {Entry::Predicate, "composed predicates", "(for<'y> fn(&'y T) -> T): velk::Velkable<'a, Output = (for<'y> fn(&'y T) -> T)>"},
        {Entry::Predicate, "composed predicates", "for<'x> &'x T: Trait<'x>"},
        {Entry::Predicate, "composed predicates", "'a: 'b + 'c"},
        {Entry::Predicate, "composed predicates", "T:"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The last branch takes whatever is neither a declaration nor a type. A further `Entry`
        // value would silently be parsed as a predicate unless it gets a branch here.
        const std::string problem = c.entry == Entry::Declaration ? derive_problem(c.text)
                                    : c.entry == Entry::Type      ? type_problem(c.text)
                                                                  : predicate_problem(c.text);
        // A non-fatal check, so one broken form does not keep the rows after it from running. The
        // problem string itself appears in the failure, next to the category and the text.
        EXPECT_EQ(problem, "") << c.category << ": " << c.text;
    }
}

// Covers a type parameter with a colon but no bounds, with and without a default. `T:` prints as
// `T` and `U: = u8` as `U = u8`.
TEST(DeclarationRoundTrip, EmptyBoundsColonIsDropped) {
    const velk::syntax::Syntax input = parse_or_fail("struct A<T:, U: = u8>(T, U);");
    EXPECT_EQ(velk::to_string(velk::syntax::print(input, input.root)), "struct A < T , U = u8 > ( T , U ) ;");
    // The token comparison is expected to accept the two dropped colons as no difference. Spans
    // are left out because the streams no longer line up by index.
    EXPECT_EQ(derive_problem("struct A<T:, U: = u8>(T, U);", false), "");
}

// A tuple struct has its `where` after the fields, while a braced struct and an enum have it
// before the body. The view has to return the same single predicate from either position.
TEST(DeclarationRoundTrip, WhereClauseIsFoundWhereverItIsWritten) {
    for (std::string_view text : {"struct A<T>(T) where T: X;", "struct A<T> where T: X { a: T }",
                                  "enum A<T> where T: X { B(T) }"}) {
        // Adds the text to failures raised in this turn of the loop, since the assertions below do
        // not mention it.
        SCOPED_TRACE(text);
        const velk::syntax::Syntax input = parse_or_fail(text);
        const velk::syntax::DeclarationView declaration(input);
        const velk::PlainArray<velk::syntax::NodeIndex> predicates = declaration.where_predicates();
        // Fatal, because `predicates[0]` is read next and an empty array has no such element.
        ASSERT_EQ(predicates.size(), 1u);
        // Prints from the predicate's node and not from the root, which shows that a subtree can
        // be printed by itself and that the node covers neither the `where` word nor the closing
        // `;`.
        EXPECT_EQ(velk::to_string(velk::syntax::print(input, predicates[0])), "T : X");
    }
    // The reverse check: the clause after the parentheses must not change how the fields are read.
    // There is still one unnamed field, the `T` inside them.
    const velk::syntax::Syntax tuple = parse_or_fail("struct A<T>(T) where T: X;");
    const velk::syntax::FieldsView fields = velk::syntax::DeclarationView(tuple).fields();
    EXPECT_EQ(fields.fields_kind(), velk::syntax::FieldsKind::Unnamed);
    EXPECT_EQ(fields.fields().size(), 1u);

    // A struct without a body still answers `fields()`. The absence is told by the kind `Unit`, so
    // callers need no separate test for a missing field list.
    const velk::syntax::Syntax unit = parse_or_fail("struct A;");
    EXPECT_EQ(velk::syntax::DeclarationView(unit).fields().fields_kind(),
              velk::syntax::FieldsKind::Unit);
}

// ---------------------------------------------------------------------------
// Types.

TEST(TypeRoundTrip, MacrosInTypePosition) {
    // The body is tokens only: no node inside it.
    EXPECT_EQ(type_tree("a::m!(&'x T)"),
              "(TypeMacro (Macro (Path (PathSegment a) : : (PathSegment m)) ! ( & ' x T )))");
}

TEST(TypeRoundTrip, InvisibleGroupsHoldATypeEach) {
    // What a macro's `$t:ty` hands over: `Vec<⟦u8⟧>` with invisible delimiters.
    TokenStream inner;
    inner.push(velk::Ident("u8"));
    TokenStream tokens;
    tokens.push(velk::Ident("Vec"));
    tokens.push(velk::Punct{'<', Spacing::Alone, {}});
    // `Delimiter::None` makes the group invisible: a single token tree with no written bracket
    // around its contents. The parser has to step into it to find the type, yet keep it as a tree
    // of its own.
    tokens.push(velk::Group{Delimiter::None, inner, {}});
    tokens.push(velk::Punct{'>', Spacing::Alone, {}});
    const auto parsed = velk::syntax::parse_type(tokens);
    // Fatal, since `value()` is taken on the next line and a refused parse has none.
    ASSERT_TRUE(parsed.ok());
    const velk::syntax::Syntax& ty = parsed.value();
    // Compares token streams and not their text, because text shows no sign of an invisible group:
    // a printer that dropped the group would produce the same words. In the dump below, `<<` and
    // `>>` mark the group.
    EXPECT_TRUE(velk::same_tokens(velk::syntax::print(ty, ty.root), tokens));
    EXPECT_EQ(velk_test::dump_tree(ty),
              "(TypePath (Path (PathSegment Vec (AngleArgs < (TypeGroup << (TypePath (Path "
              "(PathSegment u8))) >>) >))))");
}

// What a macro_rules expansion hands a derive: fragments in invisible groups.
TokenStream invisible(std::string_view text) {
    // The result is one token tree, whatever the text holds. Empty text gives one empty group and
    // not an empty stream, which the case without visibility further down depends on.
    TokenStream tokens;
    tokens.push(velk::Group{Delimiter::None, lex_or_fail(text), {}});
    return tokens;
}

TEST(MacroFragments, InvisibleGroupsAreReadAsTheirFragment) {
    // `⟦pub⟧ struct A(#[⟦velk(x)⟧] ⟦pub(crate)⟧ Foo<⟦3⟧, ⟦u8⟧>);`
    TokenStream field;
    field.push(velk::Punct{'#', Spacing::Alone, {}});
    // The brackets are the attribute's real delimiters and the invisible group sits inside them.
    // The parser therefore meets a group where it looks for the attribute's path, and has to look
    // through it to reach `velk`.
    field.push(velk::Group{Delimiter::Bracket, invisible("velk(x)"), {}});
    field.append(invisible("pub(crate)"));
    // An opening `<` can be lexed by itself because angle brackets are plain punctuation and not
    // group delimiters. That allows the argument list to be put together piece by piece, with its
    // `>` appended later.
    field.append(lex_or_fail("Foo<"));
    field.append(invisible("3"));
    field.append(lex_or_fail(","));
    field.append(invisible("u8"));
    field.append(lex_or_fail(">"));
    TokenStream input = invisible("pub");
    input.append(lex_or_fail("struct A"));
    // Parentheses are a group delimiter, so an open one cannot be lexed alone and closed
    // afterwards as was done with `<`. The field's tokens have to be complete before they are
    // wrapped here.
    input.push(velk::Group{Delimiter::Parenthesis, field, {}});
    input.append(lex_or_fail(";"));

    // The visibility's and the attribute's groups are looked through (and not
    // printed); the const argument's and the type's stay as they came.
    EXPECT_EQ(declaration_tree(input),
              "(DeriveInput << (Visibility pub) >> struct (Name A) (UnnamedFields ( (Field "
              "(Attribute # [ << "
              "(AttributeMeta (Path (PathSegment velk)) ( x )) >> ]) << (Visibility pub ( (Path "
              "(PathSegment crate)) )) >> (TypePath (Path (PathSegment Foo (AngleArgs < (Expr << "
              "(Expr 3) >>) , (TypeGroup << (TypePath (Path (PathSegment u8))) >>) >))))) )) ;)");
    // Parsed a second time because `declaration_tree` returns a string and keeps no tree to print
    // from.
    const auto parsed = velk::syntax::parse_declaration(input);
    ASSERT_TRUE(parsed.ok());
    const velk::syntax::Syntax& di = parsed.value();
    // The text has no mark for an invisible group, so `3` and `u8` look bare here although their
    // groups are kept. The comparison is about the words and their order; the dump above is what
    // shows the groups.
    EXPECT_EQ(velk::to_string(velk::syntax::print(di, di.root)),
              "pub struct A ( # [ velk ( x ) ] pub ( crate ) Foo < 3 , u8 > ) ;");

    // A `$vis:vis` fragment that matched nothing arrives as an empty invisible group. It must be
    // passed over as no visibility at all, and not be taken for the start of something else: the
    // dump has `<< >>` before `struct` and no `Visibility` node.
    TokenStream no_vis = invisible("");
    no_vis.append(lex_or_fail("struct B;"));
    EXPECT_EQ(declaration_tree(no_vis), "(DeriveInput << >> struct (Name B) ;)");
}

// One list holds every shape side by side, so a choice made for one argument must not carry over
// to the next. What follows the `=` decides between the two bindings: `Item = T` becomes
// `AssocType` and `K = 3` becomes `AssocConst`. `Item<'a> = U` shows that the name may have
// arguments of its own before the `=`.
TEST(TypeParse, GenericArgumentsAreDisambiguatedByTheirShape) {
    // A name alone is a type; literals, negated literals and blocks are
    // constants; a name with `=` or `:` binds an associated item.
    EXPECT_EQ(type_tree("Foo<N, 3, -1, {N}, Item = T, Item<'a> = U, K = 3, B: Clone, 'a>"),
              "(TypePath (Path (PathSegment Foo (AngleArgs < (TypePath (Path (PathSegment N))) , "
              "(Expr 3) , (Expr - 1) , (Expr (Block { (Stmt (Expr (ExprPath (Path (PathSegment "
              "N))))) })) , (AssocType (AssocName (Path (PathSegment Item))) = "
              "(TypePath (Path (PathSegment T)))) , (AssocType (AssocName (Path (PathSegment Item "
              "(AngleArgs < (Lifetime ' a) >)))) = (TypePath (Path (PathSegment U)))) , "
              "(AssocConst (AssocName (Path (PathSegment K))) = (Expr 3)) , (Constraint (AssocName "
              "(Path (PathSegment B))) : (TraitBound (Path (PathSegment Clone)))) , (Lifetime ' a) "
              ">))))");
}

// Taking both brackets for the inner list would leave the outer one open. The reverse case is
// among the error rows: in `struct A { f: Vec<u8>> }` the `>` at column 20 closes the list and the
// one at column 21 is left over, which gives ``expected `,` @1:21``.
TEST(TypeParse, ClosingAngleBracketsAreTakenOneAtATime) {
    // `>>` arrives as `>` joint `>`; each closes one list.
    EXPECT_EQ(type_tree("Vec<Vec<T>>"),
              "(TypePath (Path (PathSegment Vec (AngleArgs < (TypePath (Path (PathSegment Vec "
              "(AngleArgs < (TypePath (Path (PathSegment T))) >)))) >))))");
    // `&&T` is two references.
    EXPECT_EQ(type_tree("&&T"),
              "(TypeReference & (TypeReference & (TypePath (Path (PathSegment T)))))");
}

// The return type of `Fn() -> u8` stops before the `+`, so `Send` becomes a second bound of the
// `dyn` type and not part of what the function returns.
TEST(TypeParse, PlusBindsToTheOutermostBoundList) {
    EXPECT_EQ(type_tree("Box<dyn Fn() -> u8 + Send>"),
              "(TypePath (Path (PathSegment Box (AngleArgs < (TypeTraitObject dyn (TraitBound "
              "(Path (PathSegment Fn (ParenArgs ( ) (ReturnType - > (TypePath (Path (PathSegment "
              "u8)))))))) + (TraitBound (Path (PathSegment Send)))) >))))");
    // Without `dyn`, the `+` is what turns a path into a trait object: `Trait` alone would be a
    // `TypePath`. The parser learns this after it has read the first path, which then becomes the
    // first `TraitBound`.
    EXPECT_EQ(type_tree("Trait + Send + 'a"),
              "(TypeTraitObject (TraitBound (Path (PathSegment Trait))) + (TraitBound (Path "
              "(PathSegment Send))) + (LifetimeBound (Lifetime ' a)))");
    // `(Trait) + Send`: the parenthesized type is the first bound.
    EXPECT_EQ(type_tree("(Trait) + Send"),
              "(TypeTraitObject (TraitBound ( (Path (PathSegment Trait)) )) + (TraitBound (Path "
              "(PathSegment Send))))");
}

// ---------------------------------------------------------------------------
// Where-predicates composed by the derive.

TEST(WherePredicate, ReadsTokensBuiltByHand) {
    // `T: 'static` as the derive builds it: the colon alone, the apostrophe joint.
    TokenStream tokens;
    tokens.push(velk::Ident("T"));
    tokens.push(velk::Punct{':', Spacing::Alone, {}});
    // `Joint` ties the apostrophe to the word after it, and the two together are read as one
    // lifetime. The colon before it is `Alone`, as a space follows it in the written form.
    tokens.push(velk::Punct{'\'', Spacing::Joint, {}});
    tokens.push(velk::Ident("static"));
    const auto parsed = velk::syntax::parse_where_predicate(tokens);
    ASSERT_TRUE(parsed.ok());
    const velk::syntax::Syntax& predicate = parsed.value();
    // Has to come before `extra` is pushed below, since `tokens` is reused for the second half of
    // the test.
    EXPECT_TRUE(velk::same_tokens(velk::syntax::print(predicate, predicate.root), tokens));

    // Once `'static` is read, no `+` follows to continue the bounds, so the predicate is complete
    // and `extra` is left over. The entry point refuses leftovers and does not return the part it
    // could read.
    tokens.push(velk::Ident("extra"));
    const auto refused = velk::syntax::parse_where_predicate(tokens);
    ASSERT_TRUE(!refused.ok());
    // Compares the text without a place, as these tokens were built by hand and have no position
    // in a source text.
    EXPECT_EQ(velk_test::first_message(refused.error()).text, "unexpected token");
}

// ---------------------------------------------------------------------------
// Printing.

TEST(Printing, UsesCanonicalSpacing) {
    const velk::syntax::Syntax input =
        parse_or_fail("struct A<'a, T>(&'a T, <T as X>::Y, Vec<Vec<T>>) where T: Fn() -> u8;");
    // The text shown by `to_string` depends on the spacing of each punctuation token: a joint one
    // is written against its successor, an alone one is followed by a space. A wrong spacing flag
    // thus shows up as a moved space in the expected string.
    const TokenStream printed = velk::syntax::print(input, input.root);
    // The lifetime's apostrophe is joint, `::` and `->` joint but their last
    // character, `>>` two alone characters.
    EXPECT_EQ(velk::to_string(printed),
              "struct A < 'a , T > ( & 'a T , < T as X > :: Y , Vec < Vec < T > > ) where T : Fn "
              "() -> u8 ;");
}

// Covers a parameter with bounds and a default, one with an empty bound list and a default, and
// one with a bare colon. The colon depends on there being a bound, not on its having been written.
TEST(Printing, TypeParameterPrintsColonOnlyWithBounds) {
    const velk::syntax::Syntax input =
        parse_or_fail("struct A<#[a] T: Clone = u8, U: = u8, V:>(T, U, V);");
    const auto params = velk::syntax::DeclarationView(input).generic_params();
    // Fatal, since the three parameters are indexed right after it.
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(velk::to_string(velk::syntax::print(params[0])), "# [ a ] T : Clone = u8");
    EXPECT_EQ(velk::to_string(velk::syntax::print(params[1])), "U = u8");
    EXPECT_EQ(velk::to_string(velk::syntax::print(params[2])), "V");
}

// ---------------------------------------------------------------------------
// Errors: the message and the place of the first token that cannot be taken.

TEST(ParseErrors, MessagesAndPlaces) {
    // Lines count from 1 and columns from 0, so the `u8` in `struct A { a u8 }` is at `1:13`. When
    // input runs out inside a delimited group, the place is the group's opening delimiter: `struct
    // A { f: }` reports the `{` at `1:9`. At top level there is no group to point at, and the
    // place is `call site`. Angle brackets are not groups, so `struct A<T` counts as top level
    // too.
    struct Case {
        std::string_view text;
        // The complete output of `describe`. A change to the wording, to the order of the
        // alternatives or to the place of an error will fail the row.
        std::string_view expected;
    };
    // The place is the token where parsing could not go on, which is not always the one that looks
    // wrong. `fn(..., u8)` is reported at the `u8` in column 22, because a comma after `...` is
    // allowed and the fault appears with the next parameter. `union = 3;` is refused at column 0,
    // as `union` starts a declaration only with a name after it.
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
        // The refused text is added to the message because many rows share an expected string or
        // part of one.
        EXPECT_EQ(derive_error(c.text), c.expected) << c.text;
    }
}

// A type has no surrounding syntax to stop at, so leftover tokens are an error, as `u8 u16` shows.
// Places count from the start of the type: the `+` of `&dyn A + B` is at column 7 here and at 21
// in the field above, where `struct A { f: ` adds 14.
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
    // With depth 2, `Box<`, `u8` and `>` give `Box<Box<u8>>`. An empty `close` serves prefix
    // forms: `&`, `u8` and nothing give `&&u8`. Depth 0 returns the core unchanged.
    std::string text;
    for (int k = 0; k < depth; ++k) text += open;
    text += core;
    for (int k = 0; k < depth; ++k) text += close;
    return text;
}

TEST(DepthLimit, DeepTypesAreRefusedWithASpannedError) {
    // 300 levels are well past the limit of 256, so the refusal has to come from the parser
    // partway in, long before it reaches the `u8`.
    const std::string deep = "struct A { f: " + nested("Box<", "u8", ">", 300) + " }";
    // `struct A { f: ` is 14 columns wide, so the 256th `Box<` starts at 14 + 4 * 255 = 1034. The
    // field list and 255 boxes make up the 256 permitted levels before it.
    const std::string message = derive_error(deep);
    // The field list is one level and each `Box<` (four columns wide) one
    // more, so the 256th `Box<` is the first refused.
    EXPECT_EQ(message, "syntax nested deeper than the limit of 256 levels @1:" +
                           std::to_string(14 + 4 * 255));

    // No field list takes up a level here, so 256 references are accepted, in columns 0 to 255,
    // and the one at column 256 is refused.
    EXPECT_EQ(type_error(nested("&", "u8", "", 300)),
              "syntax nested deeper than the limit of 256 levels @1:256");
    // The 37 characters compared end within the word `of`. That leaves the number and the place
    // unchecked, so this line tests which error is given but not how many levels an `fn() -> `
    // costs.
    EXPECT_EQ(type_error(nested("fn() -> ", "u8", "", 300)).substr(0, 37),
              "syntax nested deeper than the limit o");
}

// The full round trip is run and not just the parse, so printing, the tree check and the recursive
// span walk also have to cope with this depth. Counted as above, the first text uses 201 levels
// with its field list, and the second stays a few short of 256.
TEST(DepthLimit, NestingBelowTheLimitParses) {
    EXPECT_EQ(derive_problem("struct A { f: " + nested("Box<", "u8", ">", 200) + " }"), "");
    EXPECT_EQ(type_problem(nested("&", "u8", "", 250)), "");
}

TEST(DepthLimit, DeepGroupsBuiltByHandAreRefused) {
    // Deeper than the lexer would let through: `[[[...u8...]]]` made directly.
    TokenStream ty;
    ty.push(velk::Ident("u8"));
    // Each turn wraps what exists so far in one more bracket group, from the inside out, so after
    // 400 turns the `u8` lies within 400 nested slices.
    for (int k = 0; k < 400; ++k) {
        TokenStream outer;
        outer.push(velk::Group{Delimiter::Bracket, std::move(ty), {}});
        // The group took the old contents of `ty` by move, so `ty` must be given a new value
        // before the next turn reads it.
        ty = std::move(outer);
    }
    const auto parsed = velk::syntax::parse_type(ty);
    // Fatal, because `error()` is read next and exists only when the parse was refused.
    ASSERT_TRUE(!parsed.ok());
    EXPECT_EQ(velk_test::first_message(parsed.error()).text,
              "syntax nested deeper than the limit of 256 levels");
}

// ---------------------------------------------------------------------------
// A fixture of hard declarations, found in the file as the round-trip tool
// finds them.

TEST(HardDeclarations, EveryDeclarationInTheFixtureRoundTrips) {
    // The fixture is looked up below `VELK_SOURCE_DIR`, which must be defined for this file as
    // something a `std::string` can be built from.
    const std::string path =
        std::string(VELK_SOURCE_DIR) + "/tests/fixtures/syntax/hard_declarations.rs";
    // Binary mode keeps the platform from translating line endings, so the lexer sees the bytes as
    // stored.
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    std::stringstream text;
    text << file.rdbuf();
    const TokenStream tokens = lex_or_fail(text.str());
    const std::vector<velk::roundtrip::FoundItem> items =
        velk::roundtrip::find_declarations(tokens);
    // Without a lower bound, a finder that returned nothing would let the loop below pass without
    // testing a single declaration. The check is not fatal, so the items that were found are still
    // examined.
    EXPECT_GE(items.size(), 30u);
    for (const velk::roundtrip::FoundItem& item : items) {
        // The place of the item's first token labels all messages of this turn. `at` throws on an
        // empty item instead of reading past the end.
        const std::string line = place(item.tokens.trees.at(0).span());
        const auto parsed = velk::syntax::parse_declaration(item.tokens);
        if (const auto* error = parsed.error_if()) {
            ADD_FAILURE() << "declaration at " << line << " refused: " << describe(*error);
            // A refused item has no tree to check. Going on with the next one lets a single run
            // report all the declarations that fail.
            continue;
        }
        const velk::syntax::Syntax& syntax = parsed.value();
        EXPECT_EQ(velk_test::tree_fault(syntax), "") << "declaration at " << line;
        const TokenStream printed = velk::syntax::print(syntax, syntax.root);
        // The same order as in `round_trip_problem`: spans are compared in the `else` branch, once
        // the tokens are known to match, because `span_problem` pairs them by index.
        if (auto d = velk::roundtrip::first_difference(item.tokens, printed)) {
            ADD_FAILURE() << "declaration at " << line << " differs at " << place(d->at) << ": "
                          << d->message;
        } else {
            EXPECT_EQ(span_problem(item.tokens, printed), "") << "declaration at " << line;
        }
    }
}

// `union` appears as a function name, a variable and an expression, and the macro body has `struct
// $n;`, whose name is not an identifier. None of these may be returned. The two real declarations
// are nested, one in a module and one in a function body, so the search has to go into groups.
TEST(HardDeclarations, FinderSkipsWhatIsNoDeclaration) {
    const TokenStream tokens = lex_or_fail(
        "fn union(a: u8) -> u8 { let union = 1; union }\n"
        "macro_rules! m { ($n:ident) => { struct $n; } }\n"
        "mod inner { #[a] pub(crate) struct Inner<T>(T) where T: X; }\n"
        "fn f() { enum Local { A } }\n");
    const std::vector<velk::roundtrip::FoundItem> items =
        velk::roundtrip::find_declarations(tokens);
    // Fatal, since both items are indexed below. They come in source order, the struct before the
    // enum.
    ASSERT_EQ(items.size(), 2u);
    // An item starts at its attributes and visibility, not at the `struct` keyword, and runs
    // through the `;` after the where clause. The surrounding `mod inner` braces are not part of
    // it.
    EXPECT_EQ(velk::to_string(items[0].tokens),
              "# [ a ] pub ( crate ) struct Inner < T > ( T ) where T : X ;");
    // An enum ends with its body, so no `;` belongs to the item.
    EXPECT_EQ(velk::to_string(items[1].tokens), "enum Local { A }");
}

}  // namespace

// Every word the grammar tells apart classifies as itself and nothing else
// does: names that differ by a letter, a case or a length, raw identifiers,
// words too short or too long to be one. The edition keywords and the weak
// ones may still be names; the strict ones and `_` never.
TEST(Keywords, EachWordHasItsClassAndOnlyWordsHaveOne) {
    using velk::syntax::Kw;
    struct Case {
        std::string_view text;
        Kw kw;
        // Whether a word of this class may be used as a name. It is true for `Kw::None` as well,
        // where the word is simply no keyword; that says nothing about the text being a valid
        // identifier, as the rows for the empty string and for `unsafe ` with a trailing space
        // show.
        bool name;
    };
    // The near misses each differ from a keyword in one respect: `sel` and `self_` in length,
    // `SELF` and `abstracT` in case, `fnn` by a letter too many, `r#fn` by the raw prefix. A
    // lookup that compared only a length, a prefix or some of the letters would take one of them
    // for a keyword.
    const Case cases[] = {
        {"as", Kw::As, false},          {"fn", Kw::Fn, false},
        {"self", Kw::SelfValue, false}, {"Self", Kw::SelfType, false},
        {"crate", Kw::Crate, false},    {"continue", Kw::Continue, false},
        {"abstract", Kw::Abstract, false}, {"_", Kw::Underscore, false},
        {"async", Kw::Async, true},     {"await", Kw::Await, true},
        {"dyn", Kw::Dyn, true},         {"try", Kw::Try, true},
        {"gen", Kw::Gen, true},         {"union", Kw::Union, true},
        {"auto", Kw::Auto, true},       {"default", Kw::Default, true},
        {"raw", Kw::Raw, true},         {"", Kw::None, true},
        {"a", Kw::None, true},          {"r#fn", Kw::None, true},
        {"self_", Kw::None, true},      {"Self_", Kw::None, true},
        {"SELF", Kw::None, true},       {"sel", Kw::None, true},
        {"f", Kw::None, true},          {"continues", Kw::None, true},
        {"overrides", Kw::None, true},  {"abstracT", Kw::None, true},
        {"unsafe ", Kw::None, true},    {"fnn", Kw::None, true},
        {"safe", Kw::None, true},       {"macro_rules", Kw::None, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(velk::syntax::classify_word(c.text), c.kw) << c.text;
        // Asks about the expected class and not about the result of `classify_word`, so a wrong
        // classification does not also fail this line.
        EXPECT_EQ(velk::syntax::is_name(c.kw), c.name) << c.text;
    }
    // The whole list, through its texts.
    std::size_t words = 0;
    // Relies on the `Kw` values after 0 being consecutive and on `keyword_text` returning empty
    // text for the first value past the last word. A gap in the values would end the loop early.
    for (unsigned k = 1; !velk::syntax::keyword_text(static_cast<Kw>(k)).empty(); ++k, ++words) {
        const Kw kw = static_cast<Kw>(k);
        // Goes from value to text and back, so a word missing from the classifier, or two values
        // sharing one text, is noticed even if the table above has no row for it.
        EXPECT_EQ(velk::syntax::classify_word(velk::syntax::keyword_text(kw)), kw)
            << std::string(velk::syntax::keyword_text(kw));
    }
    // Pins the number of words visited, so that a loop cut short by an empty text cannot pass
    // unnoticed. Adding or removing a keyword means changing this number too.
    EXPECT_EQ(words, 57u);
}
