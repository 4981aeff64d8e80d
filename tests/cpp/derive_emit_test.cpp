// The three implementations the derive writes.
//
// Golden files: tests/fixtures/derive/NAME.rs is a declaration as the compiler
// hands it over (lexed here, so input spans are line:column); NAME.tokens is
// the dump of the derive's output (every token's text, spacing and span kind),
// or NAME.panic the message the derive gives up with. Run with
// VELK_UPDATE_GOLDEN=1 to rewrite them from the current output, then read the
// difference before committing it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_values.hpp"
#include "derive/lib.hpp"
#include "derive/structure.hpp"
#include "lex_or_fail.hpp"
#include "syntax_support.hpp"
#include "lexer/lexer.hpp"
#include "token_tree/dump.hpp"
#include "token_tree/entries.hpp"

namespace {

using namespace velk;

// Anchored at the build-supplied source directory, so the goldens are read from and rewritten in
// the source tree whatever directory the test binary is started from.
const std::filesystem::path kFixtures =
    std::filesystem::path(VELK_SOURCE_DIR) / "tests/fixtures/derive";

using velk_test::lex_or_fail;

// Binary mode keeps line endings untouched, since goldens are compared byte for byte. A path that
// cannot be opened gives an empty string, the same as an empty file, so callers check that the
// file exists first.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole file. The stream is a temporary that flushes and closes at the end of the
// statement, so the text is on disk when the function returns. Binary mode matches read_file, so
// what is written reads back identical.
void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Exactly "1" turns updating on; an unset variable, an empty one, "0" or "true" leaves the tests
// comparing. The null check has to come first, because a string_view must not be built from a null
// pointer.
bool updating_goldens() {
    const char* flag = std::getenv("VELK_UPDATE_GOLDEN");
    return flag != nullptr && std::string_view(flag) == "1";
}

// --- golden dumps -----------------------------------------------------------

class DeriveGolden : public testing::TestWithParam<const char*> {};

// Runs the derive on one fixture and compares either its token dump or its panic message with the
// golden of that kind. The parameter is the bare fixture name: "View" reads View.rs and then
// expects View.tokens or View.panic, depending on how the derive ended.
TEST_P(DeriveGolden, OutputMatchesTheGoldenDump) {
    const std::string name = GetParam();
    const std::filesystem::path source = kFixtures / (name + ".rs");
    // Stops here on a mistyped name; otherwise read_file would hand an empty declaration to the
    // lexer and the failure would point at the wrong cause.
    ASSERT_TRUE(std::filesystem::exists(source)) << source;
    const std::filesystem::path tokens_file = kFixtures / (name + ".tokens");
    const std::filesystem::path panic_file = kFixtures / (name + ".panic");

    // The declaration's tree keeps every rule of a tree (syntax::verify).
    const TokenStream input = lex_or_fail(read_file(source));
    // A declaration that fails to parse skips only this tree check and does not fail the test
    // here; the derive still runs on it below and its outcome is judged against the golden. An
    // empty tree_fault means no broken rule was found.
    if (const Result<syntax::Syntax> parsed = syntax::parse_declaration(input); parsed.ok()) {
        EXPECT_EQ(velk_test::tree_fault(parsed.value()), "") << source;
    }

    std::string produced;
    bool panicked = false;
    // Only DerivePanic counts as an outcome to compare. Any other exception leaves the test body
    // and is reported by gtest as a failure, so it can never be written into a golden.
    try {
        produced = dump_tokens(velkable_derive(input));
    } catch (const DerivePanic& panic) {
        // The newline is part of the golden: a .panic file holds the message followed by one line
        // break, and the comparison below is exact.
        produced = std::string(panic.what()) + "\n";
        panicked = true;
    }

    // An update run returns before any comparison, so it passes whatever the derive produced; the
    // changed files have to be read to judge the result.
    if (updating_goldens()) {
        write_file(panicked ? panic_file : tokens_file, produced);
        // Drops the golden of the other outcome, so a fixture that changes from output to panic,
        // or back, does not keep both files. Removing a file that is not there is not an error.
        std::filesystem::remove(panicked ? tokens_file : panic_file);
        return;
    }
    // The golden is picked by what the derive just did, not by which file is present. If "View"
    // began to panic, this would look for View.panic, find none, and the assertion below would
    // fail with the panic text in its message.
    const std::filesystem::path& expected = panicked ? panic_file : tokens_file;
    ASSERT_TRUE(std::filesystem::exists(expected))
        << (panicked ? "the derive panicked: " + produced : "the derive did not panic") << "; no "
        << expected;
    EXPECT_EQ(produced, read_file(expected));
}

// The fixtures are listed by hand, not collected from the directory, so a new .rs file is not
// tested until its name is added here.
INSTANTIATE_TEST_SUITE_P(Fixtures, DeriveGolden,
                         testing::Values(
                             // lifetime-free
                             "Plain", "Pair", "ConstParamsLifetimeFree", "FParamLifetimeFree",
                             // single lifetime
                             "View", "ViewWithoutParams", "ConstParamsSingleLifetime",
                             "FParamSingleLifetime", "UnionWithoutMarker",
                             // manual covariance
                             "Holder", "Slot", "Name", "Label", "EmptyEnum", "DuplicateFieldBounds",
                             "ConstParamsManual", "ForField", "Attributes", "UnionWithMarker",
                             // refused
                             "TwoLifetimes"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Uses the fixture name as the test name suffix, so one fixture can
                             // be picked with a gtest filter. gtest accepts only letters, digits
                             // and underscores here and needs each name to be unique, which limits
                             // how fixture files may be called.
                             return std::string(info.param);
                         });

// --- the exact text of the edge cases ----------------------------------------
//
// Expected text is `to_string`'s: one space between tokens, none after a joint
// punctuation character (so `::` reads `::` and a joint `>>` reads `>>`), and
// an empty group reads `()` or `{}`.

struct TextCase {
    // Both members are views that own nothing; the cases below fill them from string literals,
    // which live for the whole program.
    std::string_view declaration;
    // Pieces of the output that must each occur somewhere in it. Their order and the text between
    // them are not checked.
    std::vector<std::string_view> fragments;
};

// Compares the whole output, so an extra or missing token anywhere fails, unlike the fragment
// cases further down. With no lifetime to replace, Output is Self and every method simply passes
// its argument through.
TEST(DeriveText, LifetimeFreeTypeWithoutParametersIsTheWholeImplementation) {
    EXPECT_EQ(to_string(velkable_derive(lex_or_fail("struct Plain;"))),
              "unsafe impl < 'a , > velk :: Velkable < 'a > for Plain < > where Self : Sized { "
              "type Output = Self ; "
              "# [ inline ] fn transform ( & self ) -> & Self :: Output { self } "
              "# [ inline ] fn transform_owned ( self ) -> Self :: Output { self } "
              "# [ inline ] unsafe fn make ( this : Self :: Output ) -> Self { this } "
              "# [ inline ] fn transform_mut < F > ( & 'a mut self , f : F ) "
              "where F : 'static + for < 'b > FnOnce ( & 'b mut Self :: Output ) { f ( self ) } }");
}

// The declared 'data never reaches the output: it becomes 'static in the implementing type and 'a
// in Output. The bare `self` in transform compiles only if Rust itself accepts the type as
// covariant, whereas make and transform_mut convert by hand. In make, `forget` stops `this` from
// being dropped in addition to the copy that `ptr::read` returns.
TEST(DeriveText, SingleLifetimeTypeIsTheWholeImplementation) {
    EXPECT_EQ(
        to_string(velkable_derive(lex_or_fail("struct View<'data, T> { items: &'data [T] }"))),
        "unsafe impl < 'a , T > velk :: Velkable < 'a > for View < 'static , T > "
        "where T : 'static , { "
        "type Output = View < 'a , T > ; "
        "# [ inline ] fn transform ( & 'a self ) -> & 'a Self :: Output { self } "
        "# [ inline ] fn transform_owned ( self ) -> Self :: Output { self } "
        "# [ inline ] unsafe fn make ( this : Self :: Output ) -> Self { "
        "use :: core :: { mem , ptr } ; "
        "debug_assert ! ( mem :: size_of :: < Self :: Output > () == "
        "mem :: size_of :: < Self > () ) ; "
        "let ptr : * const Self = ( & this as * const Self :: Output ) . cast () ; "
        "# [ allow ( forgetting_copy_types , clippy :: forget_copy , "
        "clippy :: forget_non_drop ) ] "
        "mem :: forget ( this ) ; "
        "ptr :: read ( ptr ) } "
        "# [ inline ] fn transform_mut < F > ( & 'a mut self , f : F ) "
        "where F : 'static + for < 'b > FnOnce ( & 'b mut Self :: Output ) { "
        "unsafe { f ( :: core :: mem :: transmute :: < & 'a mut Self , & 'a mut Self :: Output > "
        "( self ) ) } } }");
}

TEST(DeriveText, EdgeCasesReadAsWritten) {
    // Each case pins the part of the output its declaration is about. In the manual cases, a field
    // that uses a type parameter gets a Velkable bound, and one that uses the declared lifetime or
    // a type parameter is converted through its own implementation; others are moved as they are.
    // So in Slot, `&'data T` is both bounded and converted, `&'data str` is converted without a
    // bound, and in Holder `count: u32` yields `{}` and a plain `__binding_1`. Repeated field
    // types repeat their bound, as Twice shows.
    const TextCase cases[] = {
        {"struct Pair<T, U> { a: T, b: U }",
         {"unsafe impl < 'a , T , U > velk :: Velkable < 'a > for Pair < T , U > "
          "where T : 'static , U : 'static , Self : Sized { type Output = Self ;"}},
        {"struct View<'data> { text: &'data str }",
         {"unsafe impl < 'a , > velk :: Velkable < 'a > for View < 'static , > where { "
          "type Output = View < 'a , > ;"}},
        {"struct Pair<'x, T, U>(&'x T, U);",
         {"for Pair < 'static , T , U > where T : 'static , U : 'static , { "
          "type Output = Pair < 'a , T , U > ;"}},
        {"struct One<'x, T: Clone = u8>(&'x T);",
         {"unsafe impl < 'a , T : Clone > velk :: Velkable < 'a > for One < 'static , T >"}},
        {"struct Buf<'x, T, const N: usize> { data: &'x [T; N] }",
         {"unsafe impl < 'a , T , const N : usize > velk :: Velkable < 'a > "
          "for Buf < 'static , T , N > where T : 'static , { type Output = Buf < 'a , T , N > ;"}},
        {"struct Arr<T, const N: usize>([T; N]);",
         {"unsafe impl < 'a , T , const N : usize > velk :: Velkable < 'a > for Arr < T , N > "
          "where T : 'static , Self : Sized {"}},
        // The where clause comes after the 'static predicates, each predicate
        // with its comma; the declared lifetime is taken at 'static.
        {"struct Bounded<T> where T: Clone { a: T }",
         {"for Bounded < T > where T : 'static , T : Clone , Self : Sized {"}},
        {"struct Sorted<'x, T: 'x + Ord> where T: Default, { a: &'x [T] }",
         {"unsafe impl < 'a , T : 'static + Ord > velk :: Velkable < 'a > for Sorted < 'static , "
          "T > where T : 'static , T : Default , { type Output"}},
        {"struct Empty<T> where { a: T }", {"where T : 'static , Self : Sized {"}},
        {"struct Call<'x, F>(&'x F);",
         {"fn transform_mut < F_ > ( & 'a mut self , f : F_ ) where F_ : 'static + for < 'b >"}},
        {"#[velk(prove_covariance_manually)] struct Holder<'data, T> { items: Wrapper<'data, T>, "
         "count: u32 }",
         {"unsafe impl < 'a , T > velk :: Velkable < 'a > for Holder < 'static , T > "
          "where T : 'static , Wrapper < 'static , T > : velk :: Velkable < 'a , "
          "Output = Wrapper < 'a , T > > , {",
          "if false { match self { "
          "Holder { items : __binding_0 , count : __binding_1 , } => { "
          "{ let _ : & Wrapper < 'a , T > = "
          "& < Wrapper < 'static , T > as velk :: Velkable < 'a >> :: transform ( __binding_0 ) ; "
          "} "
          "{} } } } unsafe { :: core :: mem :: transmute ( self ) } }",
          "fn transform_owned ( self ) -> Self :: Output { match self { "
          "Holder { items : __binding_0 , count : __binding_1 , } => { "
          "Holder { items : < Wrapper < 'static , T > as velk :: Velkable < 'a >> :: "
          "transform_owned ( __binding_0 ) , count : __binding_1 , } } } }"}},
        {"#[velk(prove_covariance_manually)] enum Slot<'data, T> { Vacant, One(&'data T), "
         "Keyed { key: &'data str, value: T } }",
         {"where T : 'static , & 'static T : velk :: Velkable < 'a , Output = & 'a T > , "
          "T : velk :: Velkable < 'a , Output = T > , {",
          "match self { Slot :: Vacant => {} "
          "Slot :: One ( __binding_0 , ) => { { let _ : & & 'a T = "
          "& < & 'static T as velk :: Velkable < 'a >> :: transform ( __binding_0 ) ; } } "
          "Slot :: Keyed { key : __binding_0 , value : __binding_1 , } => { "
          "{ let _ : & & 'a str = & < & 'static str as velk :: Velkable < 'a >> :: "
          "transform ( __binding_0 ) ; } "
          "{ let _ : & T = & < T as velk :: Velkable < 'a >> :: transform ( __binding_1 ) ; } } }",
          "match self { Slot :: Vacant => { Slot :: Vacant } "
          "Slot :: One ( __binding_0 , ) => { Slot :: One ( < & 'static T as velk :: Velkable "
          "< 'a >> :: transform_owned ( __binding_0 ) , ) } "
          "Slot :: Keyed { key : __binding_0 , value : __binding_1 , } => { Slot :: Keyed { "
          "key : < & 'static str as velk :: Velkable < 'a >> :: transform_owned ( __binding_0 ) , "
          "value : < T as velk :: Velkable < 'a >> :: transform_owned ( __binding_1 ) , } } }"}},
        {"#[velk(prove_covariance_manually)] struct Name<'data> { text: &'data str }",
         {"for Name < 'static , > where { type Output = Name < 'a , > ;",
          "Name { text : < & 'static str as velk :: Velkable < 'a >> :: transform_owned "
          "( __binding_0 ) , }"}},
        {"#[velk(prove_covariance_manually)] struct Label<'data>(&'data str, u8, &'static str);",
         {"Label ( __binding_0 , __binding_1 , __binding_2 , ) => { { let _ : & & 'a str = "
          "& < & 'static str as velk :: Velkable < 'a >> :: transform ( __binding_0 ) ; } {} {} }",
          "Label ( __binding_0 , __binding_1 , __binding_2 , ) => { Label ( "
          "< & 'static str as velk :: Velkable < 'a >> :: transform_owned ( __binding_0 ) , "
          "__binding_1 , __binding_2 , ) }"}},
        {"#[velk(prove_covariance_manually)] enum Never<'data> {}",
         {"if false { match self {} }",
          "fn transform_owned ( self ) -> Self :: Output { "
          "match self {} }"}},
        {"#[velk(prove_covariance_manually)] struct Twice<'data, T> { a: Wrapper<'data, T>, "
         "b: Wrapper<'data, T> }",
         {"where T : 'static , "
          "Wrapper < 'static , T > : velk :: Velkable < 'a , Output = Wrapper < 'a , T > > , "
          "Wrapper < 'static , T > : velk :: Velkable < 'a , Output = Wrapper < 'a , T > > , {"}},
        {"#[velk(prove_covariance_manually)] struct Callback<'x, T> { f: for<'y> fn(&'y T) -> T, "
         "name: &'x str }",
         {"where T : 'static , ( for < 'y > fn ( & 'y T ) -> T ) : velk :: Velkable < 'a , "
          "Output = for < 'y > fn ( & 'y T ) -> T > , {"}},
        {"#[velk(prove_covariance_manually)] struct Grid<'x, T, const N: usize> { rows: [&'x T; "
         "N], "
         "lens: [u8; N] }",
         {"for Grid < 'static , T , N > where T : 'static , "
          "[ & 'static T ; N ] : velk :: Velkable < 'a , Output = [ & 'a T ; N ] > , {",
          "lens : __binding_1 , } }"}},
    };
    for (const TextCase& c : cases) {
        // All cases share this loop, so the declaration is attached to every failure to tell which
        // one broke.
        SCOPED_TRACE(c.declaration);
        const std::string text = to_string(velkable_derive(lex_or_fail(c.declaration)));
        for (const std::string_view fragment : c.fragments) {
            // A non-fatal check, so one run reports every missing fragment. Fragments must follow
            // to_string's spacing exactly; `Velkable<'a>` would never match `Velkable < 'a >`.
            EXPECT_NE(text.find(fragment), std::string::npos)
                << "missing: " << fragment << "\nin: " << text;
        }
    }
}

TEST(DeriveText, WhereClauseGoesBeforeTheFieldBoundsAndFieldAttributesNowhere) {
    const std::string text = to_string(
        velkable_derive(lex_or_fail("#[velk(prove_covariance_manually)] enum E<'x, T> where T: "
                                    "Send + 'x { #[doc = \"v\"] A(#[allow(unused)] &'x T) = 1 }")));
    // One contiguous fragment fixes the order: the 'static predicate, then the declared clause
    // with 'x turned into 'static, then the field's bound.
    EXPECT_NE(text.find("where T : 'static , T : Send + 'static , & 'static T : velk :: Velkable "
                        "< 'a , Output = & 'a T > , {"),
              std::string::npos)
        << text;
    // These come from the variant's attribute, the field's attribute and the discriminant. The
    // second is longer than plain `allow` because the derive can write an `allow` of its own, as
    // in the single-lifetime text above.
    for (const std::string_view absent : {"doc", "allow ( unused", "= 1"}) {
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in " << text;
    }
}

// --- the structure description -----------------------------------------------

TEST(Structure, BindingsReportAtTheirFieldsFirstTokenAndResolveAtTheCallSite) {
    // The line breaks and indentation in this source matter, because the expected spans count
    // them: lines start at 1 and columns at 0.
    Result<velk::syntax::Syntax> input = velk::syntax::parse_declaration(
        lex_or_fail("enum E {\n  A { #[x] pub a: u8, b: u8 },\n  B(pub(crate) u8, (u8,)),\n"
                    "  C,\n}"));
    ASSERT_TRUE(input.ok());
    Result<Structure> structure = Structure::try_new(input.value());
    ASSERT_TRUE(structure.ok());
    const Array<VariantInfo>& variants = structure.value().variants();
    // Fatal, because variants[2] is indexed below.
    ASSERT_EQ(variants.size(), 3u);

    std::vector<std::string> seen;
    for (const VariantInfo& v : variants) {
        for (const BindingInfo& b : v.bindings) {
            seen.push_back(velk_test::to_string(b.binding.text + " " + dump_span(b.binding.span)));
        }
    }
    // A field starts at its attributes or visibility, not at its name or type: `a` reports 2:6,
    // where `#[x]` begins, and the first field of B reports 3:4, at `pub`. Numbering restarts in
    // each variant, and C adds nothing because it has no fields.
    const std::vector<std::string> expected = {"__binding_0 call@2:6", "__binding_1 call@2:22",
                                               "__binding_0 call@3:4", "__binding_1 call@3:19"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(variants[2].kind, FieldsKind::Unit);
    EXPECT_EQ(to_string(velk::syntax::to_stream(variants[2].pat())), "E :: C");
}

TEST(Structure, BindStyleChangesOnlyHowPatternsBind) {
    Result<velk::syntax::Syntax> input =
        velk::syntax::parse_declaration(lex_or_fail("struct S { a: u8 }"));
    // One Structure is restyled for all three cases, so the test also shows that each bind_with
    // replaces the style set before it.
    Structure structure =
        Structure::try_new(input.value()).value();
    const std::pair<BindStyle, std::string_view> cases[] = {
        {BindStyle::Move, "S { a : __binding_0 , }"},
        {BindStyle::Ref, "S { a : ref __binding_0 , }"},
        {BindStyle::RefMut, "S { a : ref mut __binding_0 , }"},
    };
    for (const auto& [style, pattern] : cases) {
        structure.bind_with(style);
        // The pattern is asked for again after each bind_with; only the words before the binding
        // change, while the field name, binding name and trailing comma stay.
        EXPECT_EQ(to_string(velk::syntax::to_stream(structure.variants()[0].pat())), pattern);
    }
}

TEST(Structure, UnionHasNoDescription) {
    Result<velk::syntax::Syntax> input =
        velk::syntax::parse_declaration(lex_or_fail("union U { a: u8 }"));
    // The union gets through the parser; it is the structure description that refuses it, with an
    // error result and not an exception.
    Result<Structure> structure = Structure::try_new(input.value());
    ASSERT_TRUE(!structure.ok());
    const ErrorMessage& message = structure.error().messages.front();
    EXPECT_EQ(message.text, "unexpected unsupported untagged union");
    EXPECT_EQ(dump_span(message.start), "1:0");
}

// --- the dump format ---------------------------------------------------------

TEST(DumpTokens, WritesEverySpanKindAndNestsGroups) {
    TokenStream stream;
    stream.push(Ident("x", Span::call_site()));
    // Only the 2 and 3 of this span reach the dump, as `2:3`; the other numbers passed here do not
    // appear in it.
    stream.push(Punct{':', Spacing::Joint, Span::text(0, {5, 2, 3}, 6)});
    stream.push(Literal{"\"s\"", Span::compiler(7)});
    // A call-site span located elsewhere prints both parts, `call@` and then the location:
    // `input#9` here and `4:0` for the punctuation inside it.
    Group inner{Delimiter::None, {}, Span::call_site_located_at(Span::compiler(9))};
    inner.stream.push(
        Punct{'#', Spacing::Alone, Span::call_site_located_at(Span::text(0, {0, 4, 0}, 1))});
    Group outer{Delimiter::Bracket, {}, Span::call_site()};
    // The inner group must be complete before this move, since the outer stream takes it over and
    // `inner` is not used again.
    outer.stream.push(std::move(inner));
    outer.stream.push(Group{Delimiter::Parenthesis, {}, Span::call_site()});
    stream.push(std::move(outer));
    // An empty group still writes its `end` line, at the top level as well as nested.
    stream.push(Group{Delimiter::Brace, {}, Span::call_site()});
    // Each level of nesting indents by two spaces, and a group's `end` lines up with its opening
    // line. A group without delimiters is written as `none`, so it stays visible in the dump.
    EXPECT_EQ(dump_tokens(stream),
              "ident x call\n"
              "punct : joint 2:3\n"
              "literal \"s\" input#7\n"
              "group [] call\n"
              "  group none call@input#9\n"
              "    punct # alone call@4:0\n"
              "  end\n"
              "  group () call\n"
              "  end\n"
              "end\n"
              "group {} call\n"
              "end\n");
}

}  // namespace
