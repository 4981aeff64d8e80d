// The pieces of velk-expand that do not need the derive: finding derive
// sites, reading compile errors back, and the built-in Rust layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../cpp/lex_or_fail.hpp"
#include "../cpp/syntax_support.hpp"
#include "compile_errors.hpp"
#include "derive_sites.hpp"
#include "lexer/lexer.hpp"
#include "rust_layout.hpp"
#include "token/error.hpp"
#include "token_tree/entries.hpp"

namespace velk::expand {
namespace {

using velk_test::lex_or_fail;

using velk_test::place;

// One expected site: the type's name, the `#` of the derive naming Velkable,
// and the derive input as source text.
struct ExpectedSite {
    // Compared with the found `type_name.text`. It is `item` for a derive that has no declaration
    // after it.
    std::string name;
    // Written `line:column`, lines from 1 and columns from 0, so a derive at the very start of a
    // source is `1:0`.
    std::string header;
    // Lexed before the comparison, so it stands at other positions than the same tokens have in
    // the source: only the tokens have to agree. The empty text expects an empty input.
    std::string input;
};

// A source and the sites it must give, in the order they are found. An empty `sites` says that
// nothing in the source counts as a derive site.
struct SiteCase {
    std::string what;
    std::string source;
    std::vector<ExpectedSite> sites;
};

// Checks one case by position: the k-th site found against the k-th expected, so a wrong order
// fails just as a missing site does.
void expect_sites(const SiteCase& c) {
    SCOPED_TRACE(c.what);
    const std::vector<DeriveSite> found = find_derive_sites(lex_or_fail(c.source));
    // Has to come before the loop, which indexes `c.sites` by the number found. A failed ASSERT
    // returns from this helper only, so the caller still runs its remaining cases.
    ASSERT_EQ(found.size(), c.sites.size());
    for (std::size_t k = 0; k < found.size(); ++k) {
        EXPECT_EQ(found[k].type_name.text, c.sites[k].name);
        EXPECT_EQ(place(found[k].derive_attribute), c.sites[k].header);
        EXPECT_TRUE(same_tokens(found[k].input, lex_or_fail(c.sites[k].input)))
            << "input:    " << to_string(found[k].input) << "\nexpected: " << c.sites[k].input;
    }
}

// What decides is the last segment of each path in the list: `velk::Velkable` counts,
// `Velkable::Inner` does not, and a path ending in `::` has no last name to match. The derive must
// also be an outer attribute written out as such, so `cfg_attr`, `#![derive(...)]` and `derive =
// "..."` yield no site.
TEST(DeriveSites, RecognizesDeriveListsNamingVelkable) {
    const std::vector<SiteCase> cases = {
        {"bare name", "#[derive(Velkable)] struct A;", {{"A", "1:0", "struct A;"}}},
        {"among others", "#[derive(Debug, Velkable, Clone)] struct A;",
         {{"A", "1:0", "struct A;"}}},
        {"relative path", "#[derive(velk::Velkable)] struct A;", {{"A", "1:0", "struct A;"}}},
        {"absolute path", "#[derive(::velk_derive::Velkable)] struct A;",
         {{"A", "1:0", "struct A;"}}},
        {"raw identifier", "#[derive(r#Velkable)] struct A;", {{"A", "1:0", "struct A;"}}},
        {"other derives only", "#[derive(Debug, NotVelkable, Velkable::Inner)] struct A;", {}},
        {"path that does not end in a name", "#[derive(velk::Velkable::)] struct A;", {}},
        {"helper attribute alone", "#[velk(prove_covariance_manually)] struct A;", {}},
        {"behind cfg_attr", "#[cfg_attr(all(), derive(Velkable))] struct A;", {}},
        {"inner attribute", "mod m { #![derive(Velkable)] struct A; }", {}},
        {"derive written without parentheses", "#[derive = \"Velkable\"] struct A;", {}},
    };
    for (const SiteCase& c : cases) expect_sites(c);
}

// Two derive attributes stand on this item, at 2:0 and 4:0. The site is placed at 4:0, the one
// that names Velkable, yet the input loses both, while the doc comment, the helper attribute and
// `repr` stay in their order.
TEST(DeriveSites, InputDropsEveryDeriveAttributeAndKeepsTheRest) {
    expect_sites({"attributes",
                  "/// Docs.\n"
                  "#[derive(Debug)]\n"
                  "#[velk(prove_covariance_manually)]\n"
                  "#[derive(Clone, velk::Velkable)]\n"
                  "#[repr(C)]\n"
                  "pub(crate) struct View<'a>(&'a u8);\n",
                  {{"View", "4:0",
                    "/// Docs.\n#[velk(prove_covariance_manually)]\n#[repr(C)]\n"
                    "pub(crate) struct View<'a>(&'a u8);"}}});
}

// In most of these sources more code follows the item, so an end found too late shows up as extra
// tokens in the input. Ends found too early are provoked by braces that are no body: in `C<const
// N: usize = { 3 }>` the group sits inside angle brackets and must be passed over. In `F<G: Fn()
// -> u8, const N: usize = { 1 }>`, taking the `>` of `->` for a closing bracket would bring the
// depth from 1 to 0 and make `{ 1 }` the body.
TEST(DeriveSites, ItemEndsAtItsBodyOrSemicolon) {
    const std::vector<SiteCase> cases = {
        {"unit struct", "#[derive(Velkable)] struct U; struct Next;",
         {{"U", "1:0", "struct U;"}}},
        {"tuple struct with where clause",
         "#[derive(Velkable)] struct T<X>(X) where X: Copy; fn next() {}",
         {{"T", "1:0", "struct T<X>(X) where X: Copy;"}}},
        {"braces in a const default",
         "#[derive(Velkable)] struct C<const N: usize = { 3 }>([u8; N]); struct Next;",
         {{"C", "1:0", "struct C<const N: usize = { 3 }>([u8; N]);"}}},
        {"braces in a where clause",
         "#[derive(Velkable)] struct W<T> where T: Tr<{ 1 }> { t: T } struct Next;",
         {{"W", "1:0", "struct W<T> where T: Tr<{ 1 }> { t: T }"}}},
        {"an arrow inside the generics closes no angle bracket",
         "#[derive(Velkable)] struct F<G: Fn() -> u8, const N: usize = { 1 }>(G); struct Next;",
         {{"F", "1:0", "struct F<G: Fn() -> u8, const N: usize = { 1 }>(G);"}}},
        {"enum", "#[derive(Velkable)] pub enum E<'a> { A(&'a u8), B } impl X {}",
         {{"E", "1:0", "pub enum E<'a> { A(&'a u8), B }"}}},
        {"union", "#[derive(Velkable)] union U { a: u8 } union_fn();",
         {{"U", "1:0", "union U { a: u8 }"}}},
        {"no item after the attributes", "fn f() { #[derive(Velkable)] }",
         {{"item", "1:9", ""}}},
    };
    for (const SiteCase& c : cases) expect_sites(c);
}

// Sites come in the order of their derive attributes, so `Outer` at 11:0 precedes `InDisc` at
// 11:39, which lies inside its body. The input of `Outer` still holds the inner derive: only
// attributes in front of the item itself are dropped, not those deeper in its tokens. The
// `#[allow(unused)]` before a `let` gives no site.
TEST(DeriveSites, FindsItemsAtAnyDepthInSourceOrder) {
    expect_sites({"nested",
                  "mod outer {\n"
                  "    #[derive(Velkable)] struct InMod;\n"
                  "    mod inner { #[derive(Velkable)] struct InInnerMod; }\n"
                  "}\n"
                  "fn body() {\n"
                  "    #[allow(unused)] let x = 1;\n"
                  "    #[derive(Velkable)] struct InFn;\n"
                  "}\n"
                  "impl X { fn method() { #[derive(Velkable)] enum InMethod {} } }\n"
                  "const _: () = { #[derive(Velkable)] struct InConst; };\n"
                  "#[derive(Velkable)] enum Outer { A = { #[derive(Velkable)] struct InDisc; 0 } }\n",
                  {{"InMod", "2:4", "struct InMod;"},
                   {"InInnerMod", "3:16", "struct InInnerMod;"},
                   {"InFn", "7:4", "struct InFn;"},
                   {"InMethod", "9:23", "enum InMethod {}"},
                   {"InConst", "10:16", "struct InConst;"},
                   {"Outer", "11:0",
                    "enum Outer { A = { #[derive(Velkable)] struct InDisc; 0 } }"},
                   {"InDisc", "11:39", "struct InDisc;"}}});
}

// Positions must be those of the original text even though the input has lost its derive
// attribute. The leading newline and the indentation keep the expected places away from 1:0, where
// a default or recomputed position could pass unnoticed.
TEST(DeriveSites, KeepsTheSpansOfTheSource) {
    const std::vector<DeriveSite> found =
        find_derive_sites(lex_or_fail("\n  #[derive(Debug, velk::Velkable)]\n  struct Été<'a>(&'a "
                                      "u8);"));
    // Guards the `found[0]` accesses below, which would be out of bounds if nothing was found.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(place(found[0].derive_attribute), "2:2");
    // The place of the name itself, not of its path: `velk` starts at column 18, and `Velkable`
    // after `velk::` at column 24.
    EXPECT_EQ(place(found[0].derive_name), "2:24");
    EXPECT_EQ(place(found[0].type_name.span), "3:9");
    EXPECT_EQ(place(found[0].input.trees.front().span()), "3:2");
}

// Compile errors --------------------------------------------------------------

TEST(CompileErrors, ReadsBackWhatTheDeriveEmits) {
    // Two different spans, so that a message read back with the other one's position fails the
    // test.
    const Span first = Span::text(0, {10, 2, 4}, 13);
    const Span second = Span::text(0, {20, 3, 0}, 21);
    SpannedError error = SpannedError::at(first, "derive(Velkable) cannot have \"multiple\"");
    // Spans from `second` to `first`, and `second` is what the check below expects back. The text
    // mixes a tab, a backslash, a newline and a non-ASCII letter, which have to survive being
    // written as a Rust literal and read again.
    error.combine(SpannedError::between(second, first, "tab\there, back\\slash, line\nbreak, é"));
    // One part per message, in the order they were combined; a leftover token between the
    // invocations would add a code part and break the count of 2.
    const std::vector<ExpansionPart> parts = split_compile_errors(to_compile_error(error));
    ASSERT_EQ(parts.size(), 2u);
    const auto* a = std::get_if<CompileError>(&parts[0]);
    const auto* b = std::get_if<CompileError>(&parts[1]);
    // Both parts must hold the CompileError alternative: `get_if` gives null for code, and the
    // checks below dereference the pointers.
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(a->message, "derive(Velkable) cannot have \"multiple\"");
    EXPECT_EQ(a->span, first);
    EXPECT_EQ(b->message, "tab\there, back\\slash, line\nbreak, é");
    EXPECT_EQ(b->span, second);
}

// The macro is recognized bare or behind a path, with any of the three delimiters, and its path
// and trailing `;` go with it: neither shows up as code between the errors. An invocation whose
// argument is no string literal has no message to read, so it stays code and joins `struct B;` in
// a single part.
TEST(CompileErrors, KeepsCodeAroundInvocationsInOrder) {
    const std::vector<ExpansionPart> parts = split_compile_errors(
        lex_or_fail("struct A; compile_error!(\"one\"); ::std::compile_error! [\"two\"]; "
              "core::compile_error! { \"three\" } struct B; compile_error!(NOT_A_LITERAL);"));
    // Each part becomes one string tagged with its kind, so a single comparison checks the kinds,
    // the contents and the order.
    std::vector<std::string> seen;
    for (const ExpansionPart& part : parts) {
        if (const auto* e = std::get_if<CompileError>(&part)) {
            seen.push_back("error " + e->message);
        } else {
            seen.push_back("code " + to_string(std::get<TokenStream>(part)));
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "code struct A ;", "error one", "error two", "error three",
                        "code struct B ; compile_error ! ( NOT_A_LITERAL ) ;"}));
}

TEST(CompileErrors, StringLiteralValues) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {R"("plain")", "plain"},
        {R"("q\"uote\\d")", "q\"uote\\d"},
        {R"("\n\r\t\0\'")", std::string("\n\r\t\0'", 5)},
        {R"("\x41\u{e9}\u{1F600}\u{1_0000}")", "A\xC3\xA9\xF0\x9F\x98\x80\xF0\x90\x80\x80"},
        {"\"line \\\n    continued\"", "line continued"},
        {R"(r"raw \n")", "raw \\n"},
        {R"(r##"a "# b"##)", "a \"# b"},
        {R"(b"bytes")", std::nullopt},
        {R"("bad \q")", std::nullopt},
        {R"("\x80")", std::nullopt},
        {R"("\u{D800}")", std::nullopt},
        {R"(r#"unclosed")", std::nullopt},
        {"1u8", std::nullopt},
    };
    // The literal is printed on failure, since the cases carry no names of their own.
    for (const auto& [literal, value] : cases) {
        EXPECT_EQ(string_literal_value(literal), value) << literal;
    }
}

// Checks `string_literal` and `string_literal_value` against each other: whatever the first
// escapes, the second has to undo.
TEST(CompileErrors, EveryEscapedTextReadsBackUnchanged) {
    std::string every_byte;
    // Stops at 0x7F because a lone byte from 0x80 up is not valid UTF-8. Zero is left to the
    // second text below, whose explicit length of 12 keeps the characters after the NUL; without
    // it the string would end at `nul `.
    for (int c = 1; c < 0x80; ++c) every_byte += static_cast<char>(c);
    for (const std::string& text : {every_byte, std::string("nul \0 inside", 12),
                                    std::string("\xE2\x9C\x93 UTF-8")}) {
        EXPECT_EQ(string_literal_value(string_literal(text)), text);
    }
}

// Layout ----------------------------------------------------------------------

// Token texts and delimiters, spacing ignored: laying out may join `>` `>`
// into `>>` and the like, which reads back as the same tokens.
void flatten_texts(const TokenStream& stream, std::vector<std::string>& out) {
    for (const TokenTree& t : stream.trees) {
        // The entries around a group keep the nesting visible: `(a) b` and `(a b)` have the same
        // leaves but put `close` at different places. The delimiter's number tells `(a)` from
        // `[a]`.
        if (const Group* g = t.group()) {
            out.push_back("open " + std::to_string(static_cast<int>(g->delimiter)));
            flatten_texts(g->stream, out);
            out.push_back("close");
        } else {
            out.push_back(to_string(t));
        }
    }
}

std::vector<std::string> texts(const TokenStream& stream) {
    std::vector<std::string> out;
    flatten_texts(stream, out);
    return out;
}

// `tokens` is lexed first, so its own spacing has no bearing on the result, while `layout` must
// match character for character, the final newline included.
struct LayoutCase {
    std::string what;
    std::string tokens;
    std::string layout;
};

// The cases pin down where lines break. A where clause with predicates gets a line for each and
// moves the opening brace to its own line, while an empty one stays on the header. Braces are not
// all bodies: `use core::{mem, ptr}`, the pattern `Slot::Keyed { key: __binding_0, }` and the
// variant `C { x: i32 }` stay on one line, whereas a struct's fields are spread out. Empty blocks
// shrink to `{}`.
TEST(RustLayout, LaysOutWhatTheDeriveEmits) {
    const std::vector<LayoutCase> cases = {
        {"where clause with predicates, attributes, signatures",
         "unsafe impl<'a, T> velk::Velkable<'a> for Pair<T> where T: 'static, Self: Sized { "
         "type Output = Self; #[inline] fn transform(&self) -> &Self::Output { self } "
         "#[inline] fn transform_mut<F>(&'a mut self, f: F) "
         "where F: 'static + for<'b> FnOnce(&'b mut Self::Output) { f(self) } }",
         "unsafe impl<'a, T> velk::Velkable<'a> for Pair<T>\n"
         "where\n"
         "    T: 'static,\n"
         "    Self: Sized\n"
         "{\n"
         "    type Output = Self;\n"
         "    #[inline]\n"
         "    fn transform(&self) -> &Self::Output {\n"
         "        self\n"
         "    }\n"
         "    #[inline]\n"
         "    fn transform_mut<F>(&'a mut self, f: F)\n"
         "    where\n"
         "        F: 'static + for<'b> FnOnce(&'b mut Self::Output)\n"
         "    {\n"
         "        f(self)\n"
         "    }\n"
         "}\n"},
        {"empty where clause, trailing commas in generics",
         "unsafe impl<'a,> velk::Velkable<'a> for View<'static,> where { type Output = View<'a,>; }",
         "unsafe impl<'a,> velk::Velkable<'a> for View<'static,> where {\n"
         "    type Output = View<'a,>;\n"
         "}\n"},
        {"statements of make",
         "unsafe fn make(this: Self::Output) -> Self { use core::{mem, ptr}; "
         "debug_assert!(mem::size_of::<Self::Output>() == mem::size_of::<Self>()); "
         "let ptr: *const Self = (&this as *const Self::Output).cast(); "
         "#[allow(forgetting_copy_types, clippy::forget_copy)] mem::forget(this); "
         "ptr::read(ptr) }",
         "unsafe fn make(this: Self::Output) -> Self {\n"
         "    use core::{mem, ptr};\n"
         "    debug_assert!(mem::size_of::<Self::Output>() == mem::size_of::<Self>());\n"
         "    let ptr: *const Self = (&this as *const Self::Output).cast();\n"
         "    #[allow(forgetting_copy_types, clippy::forget_copy)]\n"
         "    mem::forget(this);\n"
         "    ptr::read(ptr)\n"
         "}\n"},
        {"match arms with struct patterns, empty blocks, qualified paths",
         "fn transform(&'a self) -> &'a Self::Output { if false { match self { "
         "Slot::Vacant => { } "
         "Slot::Keyed { key: __binding_0, } => { { let _: &&'a str = "
         "&<&'static str as velk::Velkable<'a>>::transform(__binding_0); } { } } } } "
         "unsafe { ::core::mem::transmute(self) } }",
         "fn transform(&'a self) -> &'a Self::Output {\n"
         "    if false {\n"
         "        match self {\n"
         "            Slot::Vacant => {}\n"
         "            Slot::Keyed { key: __binding_0, } => {\n"
         "                {\n"
         "                    let _: &&'a str = &<&'static str as "
         "velk::Velkable<'a>>::transform(__binding_0);\n"
         "                }\n"
         "                {}\n"
         "            }\n"
         "        }\n"
         "    }\n"
         "    unsafe {\n"
         "        ::core::mem::transmute(self)\n"
         "    }\n"
         "}\n"},
        {"constructors stay on the arm's line",
         "match self { Label(__binding_0, __binding_1,) => { "
         "Label(<&'static str as velk::Velkable<'a>>::transform_owned(__binding_0), "
         "__binding_1,) } }",
         "match self {\n"
         "    Label(__binding_0, __binding_1,) => {\n"
         "        Label(<&'static str as velk::Velkable<'a>>::transform_owned(__binding_0), "
         "__binding_1,)\n"
         "    }\n"
         "}\n"},
        {"declarations",
         "#[doc = r\" Docs.\"] pub(crate) struct S<'a, T: ?Sized + 'a> { pub a: &'a T, b: [u8; 4], } "
         "enum E { A = 1, B(u8), C { x: i32 } } struct T(u8);",
         "#[doc = r\" Docs.\"]\n"
         "pub(crate) struct S<'a, T: ?Sized + 'a> {\n"
         "    pub a: &'a T,\n"
         "    b: [u8; 4],\n"
         "}\n"
         "enum E {\n"
         "    A = 1,\n"
         "    B(u8),\n"
         "    C { x: i32 }\n"
         "}\n"
         "struct T(u8);\n"},
        {"a lifetime's name attaches to nothing after it",
         "impl<'a, T> X for Y<'a> where T: 'a { fn f(x: &'a [u8], y: &'a (u8, u8)) {} }",
         "impl<'a, T> X for Y<'a>\n"
         "where\n"
         "    T: 'a\n"
         "{\n"
         "    fn f(x: &'a [u8], y: &'a (u8, u8)) {}\n"
         "}\n"},
        {"prefix and postfix operators",
         "fn f() -> Result<u8, E> { let y = -x && !z || a & b; if c { g()? } else { *p } }",
         "fn f() -> Result<u8, E> {\n"
         "    let y = -x && !z || a & b;\n"
         "    if c {\n"
         "        g()?\n"
         "    } else {\n"
         "        *p\n"
         "    }\n"
         "}\n"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TokenStream tokens = lex_or_fail(c.tokens);
        const std::string layout = layout_rust(tokens);
        EXPECT_EQ(layout, c.layout);
        // Independent of the expected text: a layout that glued two tokens together or lost one
        // would fail here even if the expected string had the same mistake.
        EXPECT_EQ(texts(lex_or_fail(layout)), texts(tokens)) << layout;
    }
}

// A group with delimiter None has no spelling in source, so it cannot come from the lexer and is
// pushed by hand. Its contents must appear with no brackets around them, spaced as if they stood
// directly in the stream.
TEST(RustLayout, InvisibleGroupsLayOutTheirContents) {
    TokenStream inner = lex_or_fail("&'static str");
    TokenStream code = lex_or_fail("type X =");
    code.push(Group{Delimiter::None, inner, Span::call_site()});
    code.push(Punct{';', Spacing::Alone, Span::call_site()});
    EXPECT_EQ(layout_rust(code), "type X = &'static str;\n");
}

// The newline that ends laid out code belongs to its last line, so with no tokens there is none.
TEST(RustLayout, EmptyStreamIsEmptyText) { EXPECT_EQ(layout_rust(TokenStream{}), ""); }

}  // namespace
}  // namespace velk::expand
