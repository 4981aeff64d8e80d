// The flat syntax layer against the tree it is to replace: for the same
// tokens, the same acceptance, the same messages at the same places, the same
// printed tokens (text, spacing, spans, origins) and the same walks.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "../../tools/roundtrip/items.hpp"
#include "derive/lib.hpp"
#include "derive/visitor.hpp"
#include "flat/syntax.hpp"
#include "lex_or_fail.hpp"
#include "syntax/syntax.hpp"

namespace {

using namespace velk;
using velk_test::lex_or_fail;

// Every token with what printing keeps of it, one line per token.
void describe(const TokenStream& stream, std::string& out) {
    // Ident, Punct and Literal lines carry an origin and Group lines do not, matching
    // number_leaves, which numbers leaves alone.
    for (const TokenTree& tree : stream.trees) {
        if (const Ident* i = tree.ident()) {
            out += "ident " + i->text + " origin " + std::to_string(i->origin);
        } else if (const Punct* p = tree.punct()) {
            out += std::string("punct ") + p->ch +
                   (p->spacing == Spacing::Joint ? " joint" : " alone") + " origin " +
                   std::to_string(p->origin);
        } else if (const Literal* l = tree.literal()) {
            out += "literal " + l->text + " origin " + std::to_string(l->origin);
        } else {
            // The three tests above have ruled out the other kinds, so the pointer is a group
            // here. Its contents are written first, one per line, and the closing brace then
            // shares a line with the group's own span.
            const Group& g = *tree.group();
            out += "group " + std::to_string(static_cast<int>(g.delimiter)) + " {\n";
            describe(g.stream, out);
            out += "}";
        }
        // Appended after the branch so that all four kinds report their span the same way, a
        // group's after its contents. Offsets are bytes with an exclusive end, so an `x` at the
        // very start reads `at 0..1`.
        const Span s = tree.span();
        out += " at " + std::to_string(s.start.offset) + ".." + std::to_string(s.end_offset) +
               (s.resolves_at_call_site ? " call-site" : "") + "\n";
    }
}

[[nodiscard]] std::string describe(const TokenStream& stream) {
    std::string out;
    describe(stream, out);
    return out;
}

// Only the first message takes part in the comparison, by its text and the offset where its span
// starts.
[[nodiscard]] std::string describe(const SpannedError& error) {
    const ErrorMessage& m = error.messages.at(0);
    return m.text + " at " + std::to_string(m.start.start.offset);
}

// Both layers' reading of one declaration: its printed tokens, or its error.
[[nodiscard]] std::string old_reading(const TokenStream& tokens) {
    const Result<DeriveInput> parsed = parse_derive_input(tokens);
    // The prefix keeps a refusal from ever equalling an accepted reading, whose text is empty or
    // starts with ident, punct, literal or group. If one layer accepts what the other refuses, the
    // strings therefore differ.
    if (const auto* error = std::get_if<SpannedError>(&parsed)) return "error: " + describe(*error);
    return describe(to_tokens(std::get<DeriveInput>(parsed)));
}

[[nodiscard]] std::string flat_reading(const TokenStream& tokens) {
    const Result<flat::Syntax> parsed = flat::parse_declaration(tokens);
    if (const auto* error = std::get_if<SpannedError>(&parsed)) return "error: " + describe(*error);
    const flat::Syntax& syntax = std::get<flat::Syntax>(parsed);
    // Prints from the root node, so this exercises the walk over the flat tree; flat_form below
    // prints the token range instead.
    return describe(syntax.print(syntax.root));
}

// Origins as the bridge numbers them: every leaf of the input in order.
void number_leaves(TokenStream& stream, std::uint32_t& next) {
    for (TokenTree& tree : stream.trees) {
        // A node holds one alternative, so at most one of these four tests matches. The counter is
        // passed by reference and runs on through nested groups: `f(a, b)` numbers f 0, a 1, the
        // comma 2 and b 3, and the group itself takes no number.
        if (auto* i = std::get_if<Ident>(&tree.node)) i->origin = next++;
        if (auto* p = std::get_if<Punct>(&tree.node)) p->origin = next++;
        if (auto* l = std::get_if<Literal>(&tree.node)) l->origin = next++;
        if (auto* g = std::get_if<Group>(&tree.node)) number_leaves(g->stream, next);
    }
}

// Gives each leaf its own origin, so a description shows which input token a printed one came
// from. Text that does not lex yields an empty stream and a failure already recorded by
// lex_or_fail.
[[nodiscard]] TokenStream input(std::string_view text) {
    TokenStream tokens = lex_or_fail(text);
    std::uint32_t next = 0;
    number_leaves(tokens, next);
    return tokens;
}

// The tree's reading is the expectation, so no expected output is written down. A case passes when
// both layers print the same tokens or refuse with the same message at the same offset.
TEST(FlatSyntax, DeclarationsReadAndPrintAsTheTreeDoes) {
    const char* const cases[] = {
        "struct Unit;",
        "pub struct Tuple<T>(pub T, pub(crate) u8) where T: Clone;",
        "struct S<'a, T: ?Sized + 'a, U: Iterator<Item = &'a T> = Vec<u8>> where T: 'a { x: &'a T }",
        "struct Colon<T:, 'b:> { t: T }",
        "enum E<T> { A, B(T), C { x: u8 } }",
        "union U<'x> { a: &'x u8, b: *const u8 }",
        "#[velk(prove_covariance_manually)] #[doc = \"x\"] pub(in a::b) struct M<'x> { f: fn(&'x u8) -> &'x u8 }",
        "struct F { a: Box<dyn for<'y> Fn(&'y u8) -> &'y u8 + Send + 'static>, b: impl Sized }",
        "struct Q<T: Iterator> { a: <T as Iterator>::Item, b: <T>::Item, c: ::std::vec::Vec<T> }",
        "struct Paren { a: Box<(dyn Send) + Sync>, b: Box<(Send) + 'static> }",
        "struct Arr<const N: usize, const M: i32 = -1> { a: [u8; N], b: Foo<3, -1, true, { N }> }",
        "struct Mac<'x> { a: m!(&'x T), b: [u8; 4], c: fn(u8, ...) }",
        "struct Assoc<T> { a: Box<dyn Iterator<Item: Clone + 'static, Item<'x> = u8>> }",
        "struct Ptr(*const u8, *mut &'static mut [u8], &&'a T, !);",
        // Refused, with the tree's message at the tree's place.
        "struct",
        "fn f() {}",
        "struct S<'a, 'b> { x: &'a }",
        "struct S { x: u8 y: u8 }",
        "struct S(*u8);",
        "struct S { x: &dyn A + B }",
        "struct S where T: Clone (u8);",
        "enum E { A = }",
    };
    for (const char* text : cases) {
        const TokenStream tokens = input(text);
        EXPECT_EQ(flat_reading(tokens), old_reading(tokens)) << text;
    }
}

TEST(FlatSyntax, EveryDeclarationInTheHardFixtureReadsAsTheTreeDoes) {
    const std::string path =
        std::string(VELK_SOURCE_DIR) + "/tests/fixtures/syntax/hard_declarations.rs";
    // Binary mode hands the lexer the file's bytes as they are, so offsets in messages are offsets
    // in the file.
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    std::stringstream text;
    text << file.rdbuf();
    TokenStream tokens = lex_or_fail(text.str());
    std::uint32_t next = 0;
    // Numbered once over the whole file, before it is cut into declarations, so origins run on
    // from one declaration to the next as offsets do.
    number_leaves(tokens, next);
    for (const roundtrip::FoundItem& item : roundtrip::find_declarations(tokens)) {
        // The streamed text is evaluated only when the comparison fails, and names the declaration
        // by the file offset of its first token.
        EXPECT_EQ(flat_reading(item.tokens), old_reading(item.tokens))
            << "declaration at offset " << item.tokens.trees.at(0).span().start.offset;
    }
}

// Every text the tree's own tests read, as an expression, a pattern and a
// block: both layers take or refuse it alike, print it alike, and refuse it
// with the same message at the same place.
template <class Node, class OldParse>
[[nodiscard]] std::string old_form(const TokenStream& tokens, OldParse parse) {
    ParseContext ctx;
    ParseStream stream(tokens, Span::call_site(), ctx);
    // These tree parsers are called directly on a stream and report by throwing, unlike
    // parse_derive_input, which returns a Result. The catch brings both kinds of refusal to the
    // same `error: ` form.
    try {
        Node node = parse(stream);
        // Must come before printing: a parser may stop after a valid prefix, and for `a b` the
        // leftover `b` has to count as a refusal, not as an accepted `a`.
        stream.expect_end();
        return describe(to_tokens(node));
    } catch (const ParseError& e) {
        return "error: " + describe(e.error);
    }
}

template <class FlatParse>
[[nodiscard]] std::string flat_form(const TokenStream& tokens, FlatParse parse) {
    const Result<flat::Syntax> parsed = parse(tokens);
    if (const auto* error = std::get_if<SpannedError>(&parsed)) return "error: " + describe(*error);
    const flat::Syntax& syntax = std::get<flat::Syntax>(parsed);
    // Prints the whole token buffer from index 0 to its size, without going through the root, so
    // it shows what the parser left in the buffer.
    return describe(flat::print_range(syntax.tokens, 0,
                                      static_cast<flat::TokenIndex>(syntax.tokens.size())));
}

TEST(FlatSyntax, ExpressionsPatternsAndBlocksReadAsTheTreeReadsThem) {
    const std::string path = std::string(VELK_SOURCE_DIR) + "/tests/fixtures/syntax/flat_cases.txt";
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    std::string line;
    std::size_t read = 0;
    std::size_t accepted = 0;  // as expressions
    while (std::getline(file, line)) {
        Result<TokenStream> lexed = lex(line);
        // Lines the lexer refuses are skipped and not counted, since neither parser would have
        // tokens to read.
        if (std::holds_alternative<SpannedError>(lexed)) continue;
        TokenStream tokens = std::get<TokenStream>(std::move(lexed));
        std::uint32_t next = 0;
        number_leaves(tokens, next);
        ++read;
        // Kept in a variable because it is used twice, for the acceptance count and as the
        // expected value.
        const std::string expr = old_form<Expr>(tokens, [](ParseStream& s) { return parse_expr(s); });
        // rfind with position 0 can match only at the start, so this is a prefix test.
        if (expr.rfind("error: ", 0) != 0) ++accepted;
        EXPECT_EQ(flat_form(tokens, [](const TokenStream& t) { return flat::parse_expr(t); }), expr)
            << "expression: " << line;
        EXPECT_EQ(flat_form(tokens, [](const TokenStream& t) { return flat::parse_pat(t); }),
                  old_form<Pat>(tokens, [](ParseStream& s) { return parse_pat_multi(s); }))
            << "pattern: " << line;
        TokenStream braced;
        // parse_block expects a brace group, so the line's tokens are wrapped in one built by
        // hand. No source text stands behind these braces, hence the call-site span. The inner
        // tokens keep their spans and origins.
        braced.push(Group{Delimiter::Brace, tokens, Span::call_site()});
        EXPECT_EQ(flat_form(braced, [](const TokenStream& t) { return flat::parse_block(t); }),
                  old_form<Block>(braced, [](ParseStream& s) { return velk::parse_block(s); }))
            << "block: { " << line << " }";
    }
    // Guards against a pass that compared almost nothing, such as from an emptied fixture. The
    // second count makes sure that enough of the agreement is about accepted expressions and not
    // shared refusals.
    EXPECT_GT(read, 300u);
    EXPECT_GT(accepted, 150u);
}

// --- the walks --------------------------------------------------------------

struct WalkCase {
    const char* type;
};

// Packs all results for one type into a single string: a line with the two flags, then the tokens
// after each of two lifetime replacements. A type that names T or U but holds no lifetime starts
// with `param --`.
[[nodiscard]] std::string old_walks(const TokenStream& tokens) {
    const Result<Type> parsed = parse_type(tokens);
    if (const auto* error = std::get_if<SpannedError>(&parsed)) return "error: " + describe(*error);
    const Type& ty = std::get<Type>(parsed);
    visitor::TypeParamSet params{Ident("T"), Ident("U")};
    const auto [names, holds] = visitor::check_type_for_parameters(ty, params);
    // Both replacements start from the same const type, so the second does not see the result of
    // the first.
    return std::string(names ? "param " : "-- ") + (holds ? "lifetime\n" : "--\n") +
           describe(to_tokens(replace_lifetime(ty, static_lt()))) +
           describe(to_tokens(replace_lifetime(ty, custom_lt("'a"))));
}

[[nodiscard]] std::string flat_walks(const TokenStream& tokens) {
    // The buffer has to stay alive and be the one passed to every later call: the parse result
    // brings the tree and its root, while the walks take the tokens from here.
    flat::TokenBuffer buffer = flat::flatten(tokens);
    const Result<flat::Parsed> parsed = flat::parse_type(buffer);
    if (const auto* error = std::get_if<SpannedError>(&parsed)) return "error: " + describe(*error);
    const flat::Parsed& p = std::get<flat::Parsed>(parsed);
    const auto [names, holds] =
        flat::check_type_for_parameters(p.tree, buffer, p.root, {"T", "U"});
    return std::string(names ? "param " : "-- ") + (holds ? "lifetime\n" : "--\n") +
           describe(flat::replace_lifetimes(p.tree, buffer, p.root, "'static")) +
           describe(flat::replace_lifetimes(p.tree, buffer, p.root, "'a"));
}

// The cases put T, U and lifetimes where a walk has to decide whether to look: under `for<...>`
// binders, in macro arguments, in qualified paths, after `::` or `self::`, and in bounds and
// associated items.
TEST(FlatSyntax, WalksReachWhatTheTreesWalksReach) {
    const char* const cases[] = {
        "T",
        "Vec<T>",
        "&'x T",
        "&T",
        "&'static str",
        "Cow<'_, str>",
        "Option<fn() -> T>",
        "Box<dyn Iterator<Item = &'x T>>",
        "Box<dyn Fn(&'x u8) -> &'y u8 + 'z>",
        "Box<dyn for<'y> Fn(&'y u8)>",
        "for<'y> fn(&'y u8) -> &'x U",
        "T::Item",
        "::T",
        "self::T",
        "T<>",
        "<T as Iterator>::Item",
        "<X as Tr<'x>>::T",
        "some_macro!(&'x T)",
        "[T; 4]",
        "(T, &'x u8, [U])",
        "*const &'x T",
        "impl Iterator<Item = T> + use<'x, T> + 'x",
        "Box<(dyn Send + 'x)>",
        "Box<(T) + 'x>",
        "Foo<Item: Clone + 'x, Assoc<'y> = U>",
        "dyn for<'a> Tr<'a> + for<'b> Fn(&'b T)",
    };
    for (const char* text : cases) {
        const TokenStream tokens = input(text);
        EXPECT_EQ(flat_walks(tokens), old_walks(tokens)) << text;
    }
}

}  // namespace
