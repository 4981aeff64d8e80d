/*
 * Runs Rust source text through `velk::lex` and compares the tokens, errors and spans that come
 * back with expected values. Most tests are tables for `expect_cases`, which renders each result
 * as one line of text through `lexed` and `describe` and compares strings. Errors are checked by
 * message and place, and spans by byte offset, line and column. A fixture test compares a dump of
 * a whole source file with a stored one, and the last test lexes generated text, prints the tokens
 * and lexes them again. The tests share helpers but no variables, so their order does not matter.
 */
#include "lexer/lexer.hpp"
#include "core_values.hpp"
#include "lex_or_fail.hpp"
#include "token_description.hpp"
#include "token_tree/entries.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using velk::Delimiter;
using velk::Spacing;
using velk::TextPos;
using velk::TokenStream;
using velk::TokenTree;

using velk_test::describe;

// An error is rendered as text too, so a source that unexpectedly fails to lex shows up as a
// string mismatch that names the error, and `value()` is never reached on a failed result. Only
// the first message is shown.
std::string describe(const velk::Result<TokenStream>& result) {
    if (const auto* error = result.error_if()) {
        return "error: " + velk_test::to_string(velk_test::first_message(*error).text);
    }
    std::string out;
    describe(result.value(), out);
    return out;
}

// In the notation, `id:` is an identifier, `lit:` a literal, `p:` a punctuation character that
// stands alone and `pj:` one joined to the next. `a+=b` becomes `id:a pj:+ p:= id:b`. Groups are
// written with their delimiters, spaced from the content unless empty.
std::string lexed(std::string_view source) {
    return describe(velk::lex(source));
}

using velk_test::lex_or_fail;

// Both views point at string literals in the tables, so nothing has to own the text.
struct Case {
    std::string_view source;
    std::string_view tokens;
};

// EXPECT rather than ASSERT: one wrong row does not hide the rows after it, and the source is
// printed to tell which row it was.
void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(lexed(c.source), c.tokens) << "source: " << c.source;
}

// A raw identifier keeps its `r#` as part of the name. In the third row, `x` followed by a
// combining accent stays one identifier with its bytes unchanged; it is not composed into another
// character.
TEST(Lexer, Identifiers) {
    expect_cases({
        {"foo _ _x x1 Self", "id:foo id:_ id:_x id:x1 id:Self"},
        {"r#type r#fn r#a1", "id:r#type id:r#fn id:r#a1"},
        {"café 日本語 x\xCC\x81", "id:café id:日本語 id:x\xCC\x81"},
        // The letters that start prefixed literals stay identifiers on their own.
        {"r b c br cr rb", "id:r id:b id:c id:br id:cr id:rb"},
    });
}

// A lifetime becomes two tokens, a joint apostrophe and a name, while a character literal is one.
// Both start alike, so the lexer has to look beyond the first character: `'a'` is a literal, but
// `'a,` is a lifetime and a comma.
TEST(Lexer, LifetimesAndChars) {
    expect_cases({
        {"'a 'static '_ 'r#a 'é", "pj:' id:a pj:' id:static pj:' id:_ pj:' id:r#a pj:' id:é"},
        {"&'a T", "p:& pj:' id:a id:T"},
        {"<'a,'b>", "p:< pj:' id:a p:, pj:' id:b p:>"},
        {"'a: 'b", "pj:' id:a p:: pj:' id:b"},
        {"'a' '\\n' '\\'' '\\\\' '\"' ' ' '/'",
         "lit:'a' lit:'\\n' lit:'\\'' lit:'\\\\' lit:'\"' lit:' ' lit:'/'"},
        {"'\\u{1F600}' '😀' '\\x7F' '\\0'", "lit:'\\u{1F600}' lit:'😀' lit:'\\x7F' lit:'\\0'"},
        {"b'a' b'\\xFF' b'\\''", "lit:b'a' lit:b'\\xFF' lit:b'\\''"},
        {"'a'suffix", "lit:'a'suffix"},
        // A punctuation character before a lifetime or a char is alone.
        {"-'a' +'a", "p:- lit:'a' p:+ pj:' id:a"},
        {"'a:loop", "pj:' id:a p:: id:loop"},
    });
}

// A dot belongs to the number unless another dot or the start of an identifier follows. So `2.` is
// one literal, `1..2` is a range, and `1.e3` is `1`, `.` and the identifier `e3`. In `x.0.1` the
// part after the first dot is the single float `0.1`, so code that reads tuple fields has to
// expect that. A minus sign is a token of its own.
TEST(Lexer, Numbers) {
    expect_cases({
        {"0 1 1_000 1u8 0xFFi64 0o17 0b1010_1010 0x1f32 1i128",
         "lit:0 lit:1 lit:1_000 lit:1u8 lit:0xFFi64 lit:0o17 lit:0b1010_1010 lit:0x1f32 lit:1i128"},
        {"1.0 1e10 1E10 1.5E-3f64 1e+5 2.5e3 0.5 00.1 1f32",
         "lit:1.0 lit:1e10 lit:1E10 lit:1.5E-3f64 lit:1e+5 lit:2.5e3 lit:0.5 lit:00.1 lit:1f32"},
        {"2.", "lit:2."},
        {"2. ", "lit:2."},
        {"(2.)", "( lit:2. )"},
        {"1..2", "lit:1 pj:. p:. lit:2"},
        {"1..=2", "lit:1 pj:. pj:. p:= lit:2"},
        {"1.foo", "lit:1 p:. id:foo"},
        {"1.e3", "lit:1 p:. id:e3"},
        {"1._x", "lit:1 p:. id:_x"},
        {"1.0.foo", "lit:1.0 p:. id:foo"},
        {"x.0.1", "id:x p:. lit:0.1"},
        {"x.0 .1", "id:x p:. lit:0 p:. lit:1"},
        {"t.0.0", "id:t p:. lit:0.0"},
        {"1.0e5.0", "lit:1.0e5 p:. lit:0"},
        {"-1", "p:- lit:1"},
    });
}

// A literal keeps its text as written: escapes stay undecoded, line breaks and CRLF stay as they
// are, and a suffix directly after the closing quote belongs to the same token.
TEST(Lexer, Strings) {
    expect_cases({
        {R"("" "a\"b" "\\" "tab\t")", R"(lit:"" lit:"a\"b" lit:"\\" lit:"tab\t")"},
        {"\"two\nlines\"", "lit:\"two\nlines\""},
        {"\"continued \\\n     here\"", "lit:\"continued \\\n     here\""},
        {"\"x\"suffix \"y\"_z", "lit:\"x\"suffix lit:\"y\"_z"},
        {R"(r"raw \ " r#"a "quote" b"# r##"a"#b"##)",
         R"(lit:r"raw \ " lit:r#"a "quote" b"# lit:r##"a"#b"##)"},
        // The first closing run of hashes ends the string; the rest are tokens.
        {R"(r#"a"## x)", R"(lit:r#"a"# p:# id:x)"},
        {R"(b"bytes\xFF" br"raw" br#"x"y"#)", R"(lit:b"bytes\xFF" lit:br"raw" lit:br#"x"y"#)"},
        {R"(c"c str" cr"raw c" cr#"x"#)", R"(lit:c"c str" lit:cr"raw c" lit:cr#"x"#)"},
        {R"("\u{10FFFF}\u{1_F6_00}\x7F\0\'\"\n\r\t")",
         R"(lit:"\u{10FFFF}\u{1_F6_00}\x7F\0\'\"\n\r\t")"},
        {"\"crlf\r\nok\" r\"raw\r\n\"", "lit:\"crlf\r\nok\" lit:r\"raw\r\n\""},
        {"\"joined \\\r\n   line\"", "lit:\"joined \\\r\n   line\""},
        {R"(c"\xFF\u{FF}")", R"(lit:c"\xFF\u{FF}")"},
    });
}

TEST(Lexer, CommentsVanish) {
    expect_cases({
        {"a // line\nb", "id:a id:b"},
        {"a /* x /* nested */ still */ b", "id:a id:b"},
        {"a /**/ b /***/ c //// d\ne", "id:a id:b id:c id:e"},
        {"a /*/ still */ b", "id:a id:b"},
        {"x // last line", "id:x"},
        {"/* a */ /* b */", ""},
    });
}

// The text goes into a raw string, where it needs no escaping. The number of hashes is one more
// than the longest run of hashes directly after a quote in the text: `"#` and `"##` together call
// for three, a bare quote for one, and a text without quotes for none. Unlike in string literals,
// CRLF becomes LF here. The `#` of an inner doc comment stands alone, although a written `#!` is
// joint.
TEST(Lexer, DocCommentsBecomeDocAttributes) {
    expect_cases({
        {"/// outer", R"(p:# [ id:doc p:= lit:r" outer" ])"},
        {"//! inner", R"(p:# p:! [ id:doc p:= lit:r" inner" ])"},
        {"/** block */", R"(p:# [ id:doc p:= lit:r" block " ])"},
        {"/*! inner block */", R"(p:# p:! [ id:doc p:= lit:r" inner block " ])"},
        {"///", R"(p:# [ id:doc p:= lit:r"" ])"},
        {"/*!*/", R"(p:# p:! [ id:doc p:= lit:r"" ])"},
        {"///x\r\ny", R"(p:# [ id:doc p:= lit:r"x" ] id:y)"},
        {"/** a\r\n b */", "p:# [ id:doc p:= lit:r\" a\n b \" ]"},
        {"/** a /* nested */ b */", R"(p:# [ id:doc p:= lit:r" a /* nested */ b " ])"},
        {"/**\n * two\n */", "p:# [ id:doc p:= lit:r\"\n * two\n \" ]"},
        // Enough hashes that the text cannot end the literal.
        {R"(/// say "hi")", R"(p:# [ id:doc p:= lit:r#" say "hi""# ])"},
        {R"(/// a "# b "## c)", R"(p:# [ id:doc p:= lit:r###" a "# b "## c"### ])"},
        {R"(/// # not after a quote)", R"(p:# [ id:doc p:= lit:r" # not after a quote" ])"},
        {"struct /// doc\nX", R"(id:struct p:# [ id:doc p:= lit:r" doc" ] id:X)"},
    });
}

// A character is joint only if another punctuation character follows with nothing in between.
// Literals, delimiters and identifiers do not count, so the `#` in `#[x]` stands alone. A doc
// comment does not count either, although its own tokens begin with `#`.
TEST(Lexer, PunctuationSpacing) {
    expect_cases({
        {"a+=b", "id:a pj:+ p:= id:b"},
        {"a + = b", "id:a p:+ p:= id:b"},
        {"::std::vec::Vec::<T>",
         "pj:: p:: id:std pj:: p:: id:vec pj:: p:: id:Vec pj:: pj:: p:< id:T p:>"},
        {"x>>=1", "id:x pj:> pj:> p:= lit:1"},
        {"a->b=>c", "id:a pj:- p:> id:b pj:= p:> id:c"},
        {"x?;", "id:x pj:? p:;"},
        {"$x @ ~ % ^ | &", "p:$ id:x p:@ p:~ p:% p:^ p:| p:&"},
        {"#[x] #![y]", "p:# [ id:x ] pj:# p:! [ id:y ]"},
        // A comment between two characters parts them like a space.
        {"+/*c*/+ -//c\n-", "p:+ p:+ p:- p:-"},
        {"a/b a/=b", "id:a p:/ id:b id:a pj:/ p:= id:b"},
        {"+/// doc\n", R"(p:+ p:# [ id:doc p:= lit:r" doc" ])"},
        {"=\"s\" .0 ,()", "p:= lit:\"s\" p:. lit:0 p:, ()"},
    });
}

TEST(Lexer, Groups) {
    expect_cases({
        {"f(a, [b], {c})", "id:f ( id:a p:, [ id:b ] p:, { id:c } )"},
        {"() [] {}", "() [] {}"},
        {"((( x )))", "( ( ( id:x ) ) )"},
    });
}

// A first line that starts with `#!` is dropped as a shebang, unless the next thing after spaces
// and comments is `[`, which makes it an inner attribute. This holds only at the very start, after
// an optional byte order mark: in the `x #!/bin/sh` row the same characters are ordinary tokens.
TEST(Lexer, ByteOrderMarkAndShebang) {
    expect_cases({
        {"\xEF\xBB\xBF"
         "a",
         "id:a"},
        {"#!/usr/bin/env run\nfn", "id:fn"},
        {"\xEF\xBB\xBF#!shebang\nfn", "id:fn"},
        {"#!", ""},
        {"#![allow(x)]", "pj:# p:! [ id:allow ( id:x ) ]"},
        {"#! /* c */ // d\n [x]", "pj:# p:! [ id:x ]"},
        {"#!/*c*/[x]", "pj:# p:! [ id:x ]"},
        {"x #!/bin/sh", "id:x pj:# pj:! p:/ id:bin p:/ id:sh"},
    });
}

TEST(Lexer, ErrorsAreReportedAtTheirPlace) {
    struct ErrorCase {
        std::string_view source;
        std::string_view message;
        std::uint32_t line;
        std::uint32_t column;
    };
    // Lines count from 1 and columns from 0. An unterminated literal is reported at its start,
    // prefix included, and a bad escape at its backslash: in `x '\q'` that is column 3. A wrong
    // digit is reported at itself, as in `0b102` at column 4. Columns are characters and not
    // bytes, so the character after `é` is at column 1.
    const std::vector<ErrorCase> cases = {
        {"x \"abc", "unterminated double quote string", 1, 2},
        {"b\"abc", "unterminated double quote byte string", 1, 0},
        {"c\"abc", "unterminated C string", 1, 0},
        {"a\n  ' ", "unterminated character literal", 2, 2},
        {"'\\n", "unterminated character literal", 1, 0},
        {"'  x\n", "unterminated character literal", 1, 0},
        {"b'a", "unterminated byte constant", 1, 0},
        {"/* a /* b */", "unterminated block comment", 1, 0},
        {"x /** doc", "unterminated block doc-comment", 1, 2},
        {"r#\"abc\"", "unterminated raw string", 1, 0},
        {"br##\"abc\"#", "unterminated raw string", 1, 0},
        {"r#", "unterminated raw string", 1, 0},
        {"r#!", "found invalid character; only `#` is allowed in raw string delimitation: !", 1, 2},
        {"a ` b", "unknown start of token: `", 1, 2},
        {"a \\", "unknown start of token: \\", 1, 2},
        {"\x01", "unknown start of token: \\u{1}", 1, 0},
        {"a\xC2\xA0"
         "b",
         "unknown start of token: \\u{a0}", 1, 1},
        {"é\xE3\x80\x80", "unknown start of token: \\u{3000}", 1, 1},
        {"f(x))", "unexpected closing delimiter: `)`", 1, 4},
        {"}", "unexpected closing delimiter: `}`", 1, 0},
        {"(]", "mismatched closing delimiter: `]`", 1, 1},
        {"{ [ }", "mismatched closing delimiter: `}`", 1, 4},
        {"0x", "no valid digits found for number", 1, 0},
        {"0b_u8", "no valid digits found for number", 1, 0},
        {"0b102", "invalid digit for a base 2 literal", 1, 4},
        {"0o78", "invalid digit for a base 8 literal", 1, 3},
        {"1e", "expected at least one digit in exponent", 1, 0},
        {"1.5e+_", "expected at least one digit in exponent", 1, 0},
        {"0x1.5", "hexadecimal float literal is not supported", 1, 0},
        {"0b1e3", "binary float literal is not supported", 1, 0},
        {"'ab'", "character literal may only contain one codepoint", 1, 0},
        {"''", "empty character literal", 1, 0},
        {"'''", "character constant must be escaped: `'`", 1, 1},
        {"'\t'", "character constant must be escaped: `\\t`", 1, 1},
        {"b'ab'", "byte literal may only contain one byte", 1, 0},
        {"b'é'", "non-ASCII character in byte literal", 1, 2},
        {"x '\\q'", "unknown character escape: `q`", 1, 3},
        {"b\"\\q\"", "unknown byte escape: `q`", 1, 2},
        {"\"\\x80\"", "out of range hex escape", 1, 1},
        {"'\\x4'", "numeric character escape is too short", 1, 1},
        {"\"\\x4g\"", "invalid character in numeric character escape: `g`", 1, 1},
        {"\"\\u1234\"", "incorrect unicode escape sequence", 1, 1},
        {"\"\\u{}\"", "empty unicode escape", 1, 1},
        {"\"\\u{_1}\"", "invalid start of unicode escape: `_`", 1, 1},
        {"\"\\u{1234567}\"", "overlong unicode escape", 1, 1},
        {"\"\\u{12\"", "unterminated unicode escape", 1, 1},
        {"\"\\u{12x}\"", "invalid character in unicode escape: `x`", 1, 1},
        {"\"\\u{110000}\"", "invalid unicode character escape", 1, 1},
        {"\"\\u{D800}\"", "invalid unicode character escape", 1, 1},
        {"b\"\\u{41}\"", "unicode escape in byte string", 1, 2},
        {"b\"é\"", "non-ASCII character in byte string literal", 1, 2},
        {"br\"é\"", "non-ASCII character in raw byte string literal", 1, 3},
        {"c\"a\\0\"", "null characters in C string literals are not supported", 1, 3},
        {"c\"\\u{0}\"", "null characters in C string literals are not supported", 1, 2},
        {"\"a\rb\"", "bare CR not allowed in string, use `\\r` instead", 1, 2},
        {"r\"a\rb\"", "bare CR not allowed in raw string", 1, 3},
        {"/// a\rb", "bare CR not allowed in doc-comment", 1, 5},
        {"/** a\rb */", "bare CR not allowed in block doc-comment", 1, 5},
        {"foo\"x\"", "prefix `foo` is unknown", 1, 0},
        {"x k#y", "prefix `k` is unknown", 1, 2},
        {"'a#", "prefix `'a` is unknown", 1, 0},
        {"'1", "lifetimes cannot start with a number", 1, 0},
        {"r#self", "`self` cannot be a raw identifier", 1, 0},
        {"r#_", "`_` cannot be a raw identifier", 1, 0},
        {"ab\xFF"
         "cd",
         "stream did not contain valid UTF-8", 1, 2},
        {"é\n\xC0\x80", "stream did not contain valid UTF-8", 2, 0},
        {"\xED\xA0\x80", "stream did not contain valid UTF-8", 1, 0},
        {"\xF4\x90\x80\x80", "stream did not contain valid UTF-8", 1, 0},
        {"a \xE2\x82", "stream did not contain valid UTF-8", 1, 2},
        {"\"ok\" \"\xFF\"", "stream did not contain valid UTF-8", 1, 6},
    };
    for (const ErrorCase& c : cases) {
        const auto result = velk::lex(c.source);
        const auto* error = result.error_if();
        // A source that lexes without error fails only its own row, and `continue` keeps the null
        // pointer from being used below.
        if (error == nullptr) {
            ADD_FAILURE() << "no error for `" << c.source << "`: " << describe(result);
            continue;
        }
        // Must hold before `messages[0]` is read. It also means that lexing stops with a single
        // message and does not collect several.
        ASSERT_EQ(error->messages.size(), 1u);
        const velk::ErrorMessage& m = error->messages[0];
        EXPECT_EQ(m.text, c.message) << "source: " << c.source;
        EXPECT_EQ(m.start.origin, velk::Span::Origin::Text);
        EXPECT_EQ(m.start.start.line, c.line) << "source: " << c.source;
        EXPECT_EQ(m.start.start.column, c.column) << "source: " << c.source;
    }
}

// Tests both sides of the limit: 256 hashes are refused with the count in the message, while 255
// still give one literal.
TEST(Lexer, TooManyRawStringHashes) {
    const std::string hashes(256, '#');
    EXPECT_EQ(lexed("r" + hashes + "\"x\"" + hashes),
              "error: too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, "
              "but found 256");
    const std::string most(255, '#');
    EXPECT_EQ(lexed("r" + most + "\"x\"" + most), "lit:r" + most + "\"x\"" + most);
}

TEST(Lexer, UnclosedDelimiterPointsFromItToTheEnd) {
    const auto result = velk::lex("fn f() {\n    if x { (\n");
    const auto* error = result.error_if();
    ASSERT_NE(error, nullptr);
    const velk::ErrorMessage& m = velk_test::first_message(*error);
    EXPECT_EQ(m.text, "this file contains an unclosed delimiter");
    EXPECT_EQ(m.start.start, (TextPos{20, 2, 11}));
    EXPECT_EQ(m.end.start, (TextPos{22, 3, 0}));
}

// Depth 2 with parentheses gives `((x))`. The marks may be longer than one character, which lets
// the depth test nest block comments as well.
std::string nested(std::size_t depth, std::string_view open, std::string_view close) {
    std::string s;
    for (std::size_t k = 0; k < depth; ++k) s += open;
    s += "x";
    for (std::size_t k = 0; k < depth; ++k) s += close;
    return s;
}

TEST(Lexer, GroupDepthIsLimited) {
    const auto deepest = velk::lex(nested(velk::kMaxGroupDepth, "(", ")"));
    ASSERT_TRUE(deepest.ok());

    const auto too_deep = velk::lex(nested(velk::kMaxGroupDepth + 1, "[", "]"));
    const auto* error = too_deep.error_if();
    ASSERT_NE(error, nullptr);
    const velk::ErrorMessage& m = velk_test::first_message(*error);
    EXPECT_EQ(m.text, "delimiters nested too deeply: at most 256 levels of groups are supported");
    // The brackets stand at columns 0, 1, 2 and so on, so the first one past the limit is at the
    // column equal to the limit.
    EXPECT_EQ(m.start.start.column, velk::kMaxGroupDepth);

    // Far past the limit: refused, not a stack overflow.
    const auto far_too_deep = velk::lex(std::string(1'000'000, '{'));
    // Checks only that lexing fails, not which message it gives.
    EXPECT_TRUE(!far_too_deep.ok());
    // Nesting inside comments has no limit.
    EXPECT_EQ(lexed(nested(100'000, "/*", "*/")), "");
}

// ---------------------------------------------------------------------------
// Spans

struct Place {
    std::uint32_t offset, line, column;
};

// The end is checked as a byte offset just past the last byte: `é` at the start of a text spans 0
// to 2. A span has no line or column for its end here, which is why the dump further down works
// them out with `place_of`.
void expect_span(const velk::Span& span, Place start, std::uint32_t end_offset,
                 std::string_view what) {
    EXPECT_EQ(span.origin, velk::Span::Origin::Text) << what;
    EXPECT_EQ(span.start, (TextPos{start.offset, start.line, start.column})) << what;
    EXPECT_EQ(span.end_offset, end_offset) << what;
}

TEST(LexerSpans, CountColumnsInScalarValues) {
    // é and ü are two bytes, 日 three; a tab is one column.
    const TokenStream s = lex_or_fail("é 'a\n\t日 ü_x\r\n\"s\"");
    // Six tokens, because the lifetime counts as two. The check comes first since the lines below
    // index into the stream.
    ASSERT_EQ(s.size(), 6u);
    expect_span(s.trees[0].span(), {0, 1, 0}, 2, "é");
    expect_span(s.trees[1].span(), {3, 1, 2}, 4, "apostrophe");
    expect_span(s.trees[2].span(), {4, 1, 3}, 5, "lifetime name");
    expect_span(s.trees[3].span(), {7, 2, 1}, 10, "日");
    expect_span(s.trees[4].span(), {11, 2, 3}, 15, "ü_x");
    expect_span(s.trees[5].span(), {17, 3, 0}, 20, "string");
}

TEST(LexerSpans, GroupsSpanBothDelimiters) {
    const TokenStream s = lex_or_fail("f(a,\n  [b])");
    ASSERT_EQ(s.size(), 2u);
    // From the `(` at offset 1 to just past the `)` at offset 10. Line and column are those of the
    // opening delimiter.
    expect_span(s.trees[1].span(), {1, 1, 1}, 11, "paren group");
    const TokenStream& inner = s.trees[1].group()->stream;
    ASSERT_EQ(inner.size(), 3u);
    // Index 2, since `a` and the comma come first inside the parentheses. Its offsets still count
    // from the start of the whole source.
    expect_span(inner.trees[2].span(), {7, 2, 2}, 10, "bracket group");
}

TEST(LexerSpans, DocCommentTokensCarryTheCommentSpan) {
    const TokenStream s = lex_or_fail("x\n  //! hi\n");
    // One comment stands for three trees, `#`, `!` and a bracket group, which with `x` makes four.
    ASSERT_EQ(s.size(), 4u);
    const Place start{4, 2, 2};
    // The comment starts at offset 4 and ends before its newline at offset 10, so the line break
    // is not part of the span.
    const std::uint32_t end = 10;
    expect_span(s.trees[1].span(), start, end, "#");
    expect_span(s.trees[2].span(), start, end, "!");
    expect_span(s.trees[3].span(), start, end, "group");
    for (const TokenTree& t : s.trees[3].group()->stream.trees)
        expect_span(t.span(), start, end, "inside");
}

TEST(LexerSpans, ByteOrderMarkKeepsOffsetsButNotColumns) {
    const TokenStream s = lex_or_fail(
        "\xEF\xBB\xBF"
        "ab");
    ASSERT_EQ(s.size(), 1u);
    // The mark takes three bytes, so the identifier starts at offset 3, yet it is at column 0 as
    // if the mark were not there.
    expect_span(s.trees[0].span(), {3, 1, 0}, 5, "ident after the mark");
}

// The second argument of `lex` comes back as the handle of the spans, in tokens as well as in
// errors, so a place can be traced to its source.
TEST(LexerSpans, SourceIdIsCarried) {
    const auto result = velk::lex("a", 7);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().trees.at(0).span().handle, 7u);
    const auto failed = velk::lex("`", 9);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(velk_test::first_message(failed.error()).start.handle, 9u);
}

// ---------------------------------------------------------------------------
// A realistic input, token by token with its place.

// `line:column` of a byte offset, counted as the lexer counts: lines from 1,
// columns from 0 in Unicode scalar values (bytes that do not continue one).
std::string place_of(std::string_view source, std::uint32_t offset) {
    // Computes the place from the bytes alone, without asking the lexer. An offset past the end
    // stops at the end of the source. Offset 2 in `éx` gives 1:1, because the second byte of `é`
    // is not counted.
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    for (std::size_t k = 0; k < offset && k < source.size(); ++k) {
        const auto byte = static_cast<unsigned char>(source[k]);
        if (byte == '\n') {
            ++line;
            column = 0;
        } else if ((byte & 0xC0) != 0x80) {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// Writes one line for each tree, a group before its contents, with two spaces of indent per level.
// `(a)` gives `() @1:0-1:3` and below it, indented, `id:a @1:1-1:2`. The start place is the
// lexer's own, and the end place is worked out from the byte offset.
void dump(std::string_view source, const TokenStream& stream, std::string& out, int depth) {
    for (const TokenTree& t : stream.trees) {
        const velk::Span sp = t.span();
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
        std::string one;
        // A group shows only its delimiters here, since `describe` would put its whole content on
        // this line and the recursion below would then repeat it.
        if (const auto* g = t.group()) {
            one = g->delimiter == Delimiter::Parenthesis ? "()"
                  : g->delimiter == Delimiter::Bracket   ? "[]"
                                                         : "{}";
        } else {
            describe(t, one);
        }
        out += one + " @" + std::to_string(sp.start.line) + ":" + std::to_string(sp.start.column) +
               "-" + place_of(source, sp.end_offset) + "\n";
        if (const auto* g = t.group()) dump(source, g->stream, out, depth + 1);
    }
}

// Opened in binary so that line endings arrive unchanged and byte offsets are the same on every
// platform. A file that cannot be opened gives an empty string and no error.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

TEST(LexerFixture, DeriveInputMatchesItsDump) {
    const std::string dir = std::string(VELK_SOURCE_DIR) + "/tests/fixtures/lexer/";
    const std::string source = read_file(dir + "derive_input.rs");
    // Catches a missing or unreadable fixture, which `read_file` returns as an empty string.
    ASSERT_FALSE(source.empty());
    std::string actual;
    dump(source, lex_or_fail(source), actual, 0);
    // VELK_UPDATE_GOLDEN=1 rewrites the dump, as it rewrites the other golden
    // files; read the difference before committing it.
    const char* update = std::getenv("VELK_UPDATE_GOLDEN");
    if (update != nullptr && std::string_view(update) == "1") {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the test returns. No comparison is made in this mode.
        std::ofstream(dir + "derive_input.tokens", std::ios::binary) << actual;
        return;
    }
    EXPECT_EQ(actual, read_file(dir + "derive_input.tokens"));
}

// ---------------------------------------------------------------------------
// Arbitrary text: never a crash, and whatever lexes reads back the same from
// its printed form.

TEST(LexerRobustness, ArbitraryFragmentsLexOrFailCleanly) {
    // Many pieces are broken or unfinished on their own: lone quotes, half an escape, an
    // incomplete UTF-8 sequence, openers without closers. Put together they also form new tokens,
    // as `r`, `#` and a quote start a raw string.
    const std::vector<std::string_view> fragments = {
        "a", "r",  "b",  "c",  "#",  "'",    "\"",       "\\",  "/",  "*",  "!",
        "(", ")",  "[",  "]",  "{",  "}",    ".",        "0",   "1",  "e",  "x",
        "_", " ",  "\n", "\r", "é",  "\xFF", "\xE2\x82", "u{",  "+",  "=",  "-",
        ">", "\t", "0x", "r#", "//", "/*",   "*/",       "///", "'a", "b'", "\xC2\xA0",
    };
    // The start value is fixed, so every run tries the same 30,000 sources and a failure can be
    // repeated.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    const auto next = [&state] {
        // The arithmetic is meant to wrap, which is well defined for unsigned integers. The result
        // is taken from the upper bits, because the lowest bits of such a generator repeat after a
        // short period.
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::size_t>(state >> 33);
    };
    int lexed_count = 0;
    for (int round = 0; round < 30'000; ++round) {
        std::string source;
        // From 0 to 11 pieces, so the empty source is tried as well.
        const std::size_t length = next() % 12;
        for (std::size_t k = 0; k < length; ++k) source += fragments[next() % fragments.size()];
        const auto result = velk::lex(source);
        const auto* tokens = result.value_if();
        if (tokens == nullptr) {
            const auto& m = velk_test::first_message(result.error());
            // An offset equal to the size is allowed, since an error at the end of the input
            // points just past the last byte. Anything greater would make code that shows the
            // place read outside the source.
            ASSERT_LE(m.start.start.offset, source.size()) << source;
            ASSERT_LE(m.start.end_offset, source.size()) << source;
            continue;
        }
        ++lexed_count;
        const std::string printed = velk::to_string(*tokens);
        const auto again = velk::lex(printed);
        const auto* reread = again.value_if();
        // Printed tokens must always lex again, even where the source was oddly spaced. The
        // assertion also keeps the null pointer from being dereferenced in the comparison below.
        ASSERT_NE(reread, nullptr) << "source: " << source << "\nprinted: " << printed;
        ASSERT_TRUE(velk::same_tokens(*tokens, *reread))
            << "source: " << source << "\nprinted: " << printed;
    }
    // If nearly every generated source were refused, the loop would pass without testing the
    // printed form. This asks for more than 1000 of the 30,000 to get that far.
    EXPECT_GT(lexed_count, 1000);
}

}  // namespace
