/*
 * Expands small templates with the quasi-quoter, turns its flat token buffer into a tree stream
 * and compares the result with an expected line of text. In that text `id:` marks an identifier,
 * `lit:` a literal, `p:` punctuation standing alone and `pj:` punctuation joint to the next token,
 * while groups appear as their delimiters. Spans and origin indices do not show in the text, so
 * the tests that care about them index into the output trees directly. The helpers at the top
 * build values to interpolate; the tests then go from plain template tokens through interpolation
 * and repetition to templates that must be refused.
 */
#include "quote/quote.hpp"
#include "token_tree/entries.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.hpp"
#include "syntax/syntax.hpp"
#include "token_description.hpp"

namespace {

// The quasi-quoter's flat output as a stream, to compare token by token.
velk::TokenStream quoted(std::string_view tmpl, std::initializer_list<velk::QuoteArg> args = {}) {
    // `quote` returns a TokenBuffer, in which groups are not nested; `to_stream` rebuilds the
    // trees that `trees`, `group()` and `describe` work on.
    return velk::syntax::to_stream(velk::quote(tmpl, args));
}

using velk::Delimiter;
using velk::Ident;
using velk::Spacing;
using velk::Span;
using velk::TokenStream;
using velk::TokenTree;

using velk_test::describe;

// Adds a one-argument overload next to the imported `describe`, which appends to a string the
// caller owns, so that a result can stand directly inside an EXPECT_EQ.
std::string describe(const TokenStream& stream) {
    std::string out;
    describe(stream, out);
    return out;
}

// Tokens that look as if they came from the user's source: a Text span at
// `column` and an origin index, both of which must survive interpolation.
TokenStream input_tokens(std::string_view text, std::uint32_t column) {
    auto lexed = velk::lex(text, 3);
    TokenStream s = std::move(lexed).value();
    // Origins count up from 40, one per token: `Vec<'b>` lexes to five tokens and gets 40 to 44.
    // Distinct values let a test tell a kept origin from a dropped or swapped one.
    std::uint32_t origin = 40;
    for (TokenTree& t : s.trees) {
        std::visit(
            [&](auto& node) {
                // Only the top level is visited. Tokens inside a group would keep the lexer's
                // spans and origins, so values whose marks are checked should contain no groups.
                node.span.start.column += column;
                // A Group has no origin to set. The condition must be `if constexpr` because the
                // lambda is instantiated for each node type, and the assignment would not compile
                // for a Group.
                if constexpr (!std::is_same_v<std::decay_t<decltype(node)>, velk::Group>)
                    node.origin = origin++;
            },
            t.node);
    }
    return s;
}

// One stream per item, however many tokens it has: `Vec<T>` is a single list element of four
// tokens, so a repetition makes one pass for it, not four.
std::vector<TokenStream> list_of(std::vector<std::string_view> items) {
    std::vector<TokenStream> out;
    for (const std::string_view item : items) out.push_back(velk::lex(item).value());
    return out;
}

TEST(Quote, OperatorsAndLifetimesFollowTheConventions) {
    struct Case {
        std::string_view tmpl;
        std::string_view tokens;
    };
    // Within an operator each character but the last is joint, and a lifetime is a joint
    // apostrophe followed by an identifier. Matching ignores meaning: in `<'a>>::` the two `>`
    // pair up as a shift although they would close generics. In `&&&x` the first two characters
    // form `&&`, giving `pj:& p:&`, and the third is left as `p:&`.
    const std::vector<Case> cases = {
        {"a::b", "id:a pj:: p:: id:b"},
        {"Velkable<'a>>::transform", "id:Velkable p:< pj:' id:a pj:> p:> pj:: p:: id:transform"},
        {"fn f(&self) -> T", "id:fn id:f ( p:& id:self ) pj:- p:> id:T"},
        {"x => y == z != w", "id:x pj:= p:> id:y pj:= p:= id:z pj:! p:= id:w"},
        {"a <= b >= c && d || e", "id:a pj:< p:= id:b pj:> p:= id:c pj:& p:& id:d pj:| p:| id:e"},
        {"0..1 ..= ...", "lit:0 pj:. p:. lit:1 pj:. pj:. p:= pj:. pj:. p:."},
        {"a<<=b>>=c<<d>>e",
         "id:a pj:< pj:< p:= id:b pj:> pj:> p:= id:c pj:< p:< id:d pj:> p:> id:e"},
        {"+= -= *= /= %= ^= &= |=",
         "pj:+ p:= pj:- p:= pj:* p:= pj:/ p:= pj:% p:= pj:^ p:= pj:& p:= pj:| p:="},
        // Greedy from the left within one run of touching characters.
        {"&&&x ->> =>> ....", "pj:& p:& p:& id:x pj:- p:> p:> pj:= p:> p:> pj:. pj:. p:. p:."},
        {"Vec<::std::X>", "id:Vec p:< pj:: p:: id:std pj:: p:: id:X p:>"},
        {"f::<T>()", "id:f pj:: p:: p:< id:T p:> ()"},
        // Characters that form no operator each stand alone, spaced or not.
        {"x?; ;; #![a] #[b] $ @ ~",
         "id:x p:? p:; p:; p:; p:# p:! [ id:a ] p:# [ id:b ] p:$ p:@ p:~"},
        {"a + = b", "id:a p:+ p:= id:b"},
        {"&'a mut T: 'static, Foo<'a,'b>",
         "p:& pj:' id:a id:mut id:T p:: pj:' id:static p:, id:Foo p:< pj:' id:a p:, pj:' id:b p:>"},
        {"'r#a r#type _", "pj:' id:r#a id:r#type id:_"},
        {"\"s\" 1u8 'c' r#\"raw\"#", "lit:\"s\" lit:1u8 lit:'c' lit:r#\"raw\"#"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(quoted(c.tmpl)), c.tokens) << "template: " << c.tmpl;
}

void expect_call_site(const TokenStream& stream) {
    for (const TokenTree& t : stream.trees) {
        // Groups are checked here too, through their own span; the visit below leaves them out
        // because they carry no origin.
        EXPECT_TRUE(t.span().is_call_site()) << velk::to_string(t);
        std::visit(
            [](const auto& node) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(node)>, velk::Group>) {
                    EXPECT_EQ(node.origin, velk::kNoOrigin);
                }
            },
            t.node);
        // Without this descent only the outermost tokens would be tested, and the parameter list
        // and body of the sample function would go unseen.
        if (const auto* g = t.group()) expect_call_site(g->stream);
    }
}

TEST(Quote, TemplateTokensCarryTheCallSiteSpan) {
    const TokenStream out = quoted(
        "#[inline] fn f<'a>(x: &'a [u8; 2]) -> Self::Output { match x { _ => \"s\" } }\n/// doc\n");
    // Counts top-level trees only: sixteen up to and including the body group, plus two for the
    // doc comment, which becomes a `#` and a bracket group as an attribute does.
    EXPECT_EQ(out.size(), 18u);
    expect_call_site(out);
}

TEST(Quote, InterpolatedValuesKeepTheirTokensAndSpans) {
    const TokenStream name = input_tokens("View", 10);
    const TokenStream ty = input_tokens("Vec<'b>", 20);
    // Built by hand with origin 7, outside the range `input_tokens` hands out, and passed as a
    // bare Ident rather than through `quote_value`, so that way of giving a value is covered as
    // well.
    const Ident field("payload", Span::text(3, {5, 2, 1}, 12), 7);
    const TokenStream out = quoted(
        "impl #name { fn get(&self) -> &#ty { &self.#field } }",
        {{"name", velk::quote_value(name)}, {"ty", velk::quote_value(ty)}, {"field", field}});
    EXPECT_EQ(
        describe(out),
        "id:impl id:View { id:fn id:get ( p:& id:self ) pj:- p:> p:& id:Vec p:< pj:' id:b p:> "
        "{ p:& id:self p:. id:payload } }");

    const TokenTree& view = out.trees.at(1);
    EXPECT_EQ(view.span(), name.trees[0].span());
    EXPECT_EQ(view.ident()->origin, 40u);

    // In this body `fn`, `get`, the parameter group, `-`, `>` and `&` take indices 0 to 5, so the
    // tokens of `#ty` start at 6. Changing the template before `#ty` shifts that number.
    const TokenStream& body = out.trees.at(2).group()->stream;
    for (std::size_t k = 0; k < ty.size(); ++k) {
        EXPECT_EQ(body.trees.at(6 + k).span(), ty.trees[k].span()) << k;
        // Spacing is the value's own: the apostrophe stays joint, `<` alone.
        EXPECT_TRUE(
            velk::same_tokens(TokenStream{{body.trees.at(6 + k)}}, TokenStream{{ty.trees[k]}}));
    }
    // The last group holds `& self . payload`: its final token must carry the field's own marks,
    // while the leading `&` comes from the template and must point at the call site.
    const TokenStream& inner = body.trees.back().group()->stream;
    EXPECT_EQ(inner.trees.back().span(), field.span);
    EXPECT_EQ(inner.trees.back().ident()->origin, 7u);
    EXPECT_TRUE(inner.trees.front().span().is_call_site());
}

// Pieces of a buffer that outlives the call are written from it in place: a
// run of its tokens as they are, a parse's tokens as printing writes them
// (lifetimes replaced where asked), identifiers one by one.
TEST(Quote, PiecesOfOtherBuffersAreWrittenInPlace) {
    auto lexed = velk::lex_tokens("Vec<&'x T> Box<'x>", 3);
    // The ranges below point into this buffer rather than copying it, so `lexed` has to outlive
    // the `quote` call. Tokens 0 to 6 are `Vec<&'x T>`, with the lifetime counted as two tokens.
    const velk::syntax::TokenBuffer& source = lexed.value();
    // As the lexer gives them: `<` joint to `&`.
    const velk::TokenRange first_type{&source, 0, 7};
    // `<&` is no operator, so a template would space the `<` alone. Seeing `pj:<` shows that the
    // range kept its source spacing.
    EXPECT_EQ(describe(velk::syntax::to_stream(velk::quote("x: #ty;", {{"ty", first_type}}))),
              "id:x p:: id:Vec pj:< p:& pj:' id:x id:T p:> p:;");

    auto parsed =
        velk::syntax::parse_type(velk::lex("&'x Vec<for<'y> fn(&'y u8) -> &'x u8>").value());
    const velk::syntax::Syntax& ty = parsed.value();
    // The list holds the type's free lifetimes as token indices. `'y` is bound by the inner
    // `for<'y>` and is not among them, which is why the expected text below turns both `'x` into
    // `'static` and leaves `'y` alone.
    const velk::PlainArray<velk::syntax::TokenIndex> own =
        velk::syntax::walk_type(ty.tree, ty.tokens, ty.root).lifetimes;
    const velk::syntax::Node& root = ty.tree[ty.root];
    const velk::PrintedTokens as_written{&ty, root.first_token, root.end_token, nullptr, {}};
    // The replacement is written without an apostrophe: only the identifier changes, and the
    // apostrophe before it is still written.
    const velk::PrintedTokens at_static{&ty, root.first_token, root.end_token, &own,
                                        "static"};
    EXPECT_EQ(
        describe(
            velk::syntax::to_stream(velk::quote("#a | #b", {{"a", as_written}, {"b", at_static}}))),
        "p:& pj:' id:x id:Vec p:< id:for p:< pj:' id:y p:> id:fn ( p:& pj:' id:y id:u8 ) "
        "pj:- p:> p:& pj:' id:x id:u8 p:> p:| "
        "p:& pj:' id:static id:Vec p:< id:for p:< pj:' id:y p:> id:fn ( p:& pj:' id:y id:u8 ) "
        "pj:- p:> p:& pj:' id:static id:u8 p:>");

    // A list of printed pieces repeats as any list does, each piece with the
    // lifetimes it asks to replace and no others.
    auto cow = velk::syntax::parse_type(velk::lex("Cow<'x, T>").value());
    const velk::syntax::Syntax& cow_ty = cow.value();
    const velk::PlainArray<velk::syntax::TokenIndex> cow_own =
        velk::syntax::walk_type(cow_ty.tree, cow_ty.tokens, cow_ty.root).lifetimes;
    const velk::syntax::Node& cow_root = cow_ty.tree[cow_ty.root];
    const velk::Array<velk::PrintedTokens> pieces = {
        {&cow_ty, cow_root.first_token, cow_root.end_token, &cow_own, "static"},
        {&cow_ty, cow_root.first_token, cow_root.end_token, nullptr, {}},
    };
    EXPECT_EQ(describe(velk::syntax::to_stream(velk::quote("#(#p);*", {{"p", pieces}}))),
              "id:Cow p:< pj:' id:static p:, id:T p:> p:; id:Cow p:< pj:' id:x p:, id:T p:>");

    const velk::Array<Ident> names = {Ident("A", Span::text(3, {0, 1, 0}, 1), 5), Ident("B")};
    // The output is `<`, `A`, `,`, `B`, `>`, so index 1 is `A` and index 3 is `B`. `A` keeps its
    // text span and its origin, which the flat buffer stores in `link`; `B` was made without a
    // span and reports the call site.
    const velk::syntax::TokenBuffer out = velk::quote("<#(#names),*>", {{"names", names}});
    EXPECT_EQ(describe(velk::syntax::to_stream(out)), "p:< id:A p:, id:B p:>");
    EXPECT_EQ(out.span(1), names[0].span);
    EXPECT_EQ(out[1].link, 5u);
    EXPECT_TRUE(out.span(3).is_call_site());
}

// Appending copies each token's own text, also from a buffer whose text is
// not stored in token order.
TEST(Quote, AValueWhoseTextIsOutOfOrderKeepsEveryTokensText) {
    velk::syntax::TokenBuffer value;
    value.push_ident("first", 0, velk::kNoOrigin);
    value.push_ident("second", 0, velk::kNoOrigin);
    value.push_ident("third", 0, velk::kNoOrigin);
    // `second` and `third` trade places in the text, not in the array.
    value.at(1).text_offset = 11;
    // The buffer's text reads `firstsecondthird`, with `second` at 5 to 10 and `third` at 11 to
    // 15. After the swap token 1 reads `third` and token 2 reads `second`, so copying the text in
    // one piece and assigning it by token order would mix them up.
    value.at(2).text_offset = 5;
    value.at(2).text_length = 6;
    value.at(1).text_length = 5;
    EXPECT_EQ(describe(velk::syntax::to_stream(velk::quote("[#v] #v", {{"v", value}}))),
              "[ id:first id:third id:second ] id:first id:third id:second");
}

TEST(Quote, RepetitionsWithAndWithoutSeparators) {
    const std::vector<TokenStream> names = list_of({"A", "B", "C"});
    const std::vector<TokenStream> tys = list_of({"u8", "Vec<T>", "&'a str"});
    // A single value rather than a list: inside a repetition it is written whole on every pass and
    // does not affect the number of passes.
    const TokenStream bound = velk::lex("'static").value();
    struct Case {
        std::string_view tmpl;
        std::string_view tokens;
    };
    // A comma inside the parentheses belongs to the body and follows every pass, so three names
    // give three commas. A comma between `)` and `*` is a separator and is written between passes
    // only, giving two.
    const std::vector<Case> cases = {
        {"#(#names)*", "id:A id:B id:C"},
        {"#(#names),*", "id:A p:, id:B p:, id:C"},
        {"#(#names) + *", "id:A p:+ id:B p:+ id:C"},
        {"<#(#names),*>", "p:< id:A p:, id:B p:, id:C p:>"},
        // Ordinary tokens, two lists in step, and a value repeated along with them.
        {"#(#names: #tys + #bound,)*",
         "id:A p:: id:u8 p:+ pj:' id:static p:, id:B p:: id:Vec p:< id:T p:> p:+ pj:' id:static "
         "p:, "
         "id:C p:: p:& pj:' id:a id:str p:+ pj:' id:static p:,"},
        {"#( (#names::new(#tys)) );*",
         "( id:A pj:: p:: id:new ( id:u8 ) ) p:; ( id:B pj:: p:: id:new ( id:Vec p:< id:T p:> ) ) "
         "p:; "
         "( id:C pj:: p:: id:new ( p:& pj:' id:a id:str ) )"},
        {"a #(#names)* b #(#names),* c", "id:a id:A id:B id:C id:b id:A p:, id:B p:, id:C id:c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(quoted(c.tmpl, {{"names", velk::quote_value(names)},
                                           {"tys", velk::quote_value(tys)},
                                           {"bound", velk::quote_value(bound)}})),
                  c.tokens)
            << "template: " << c.tmpl;
    }
    const TokenStream out = quoted("#(#names),*", {{"names", velk::quote_value(names)}});
    // Tree 1 is the first comma. Separators come from the template, so they carry its span even
    // between interpolated values.
    EXPECT_TRUE(out.trees.at(1).span().is_call_site());
}

// Temporaries are moved into the output when the template writes them once;
// every other use must still see the whole value.
TEST(Quote, TemporaryValuesAreWrittenWhereverTheTemplateNamesThem) {
    const auto lexed = [](std::string_view text) { return velk::lex(text).value(); };
    struct Case {
        std::string_view tmpl;
        std::string_view tokens;
    };
    // In `#(#names: #ty),*` the type is named once but written on each of two passes; moving it
    // out on the first would leave `B` with nothing after its colon.
    const std::vector<Case> cases = {
        {"#ty", "id:Vec p:< id:T p:>"},
        {"#ty + #ty", "id:Vec p:< id:T p:> p:+ id:Vec p:< id:T p:>"},
        {"#(#names: #ty),*", "id:A p:: id:Vec p:< id:T p:> p:, id:B p:: id:Vec p:< id:T p:>"},
        {"#(#names)* #(#names)*", "id:A id:B id:A id:B"},
        {"{ #(#names)* } #ty", "{ id:A id:B } id:Vec p:< id:T p:>"},
    };
    for (const Case& c : cases) {
        // The arguments are rebuilt for each case, since an expansion may consume the temporaries
        // it is given.
        EXPECT_EQ(describe(quoted(c.tmpl, {{"ty", velk::quote_value(lexed("Vec<T>"))},
                                           {"names", velk::quote_value(list_of({"A", "B"}))}})),
                  c.tokens)
            << "template: " << c.tmpl;
    }
}

TEST(Quote, ATemplateUsedAgainWritesTheNewValues) {
    // The template text is identical on each turn and only the value differs, so anything carried
    // over from an earlier expansion would show up as the wrong name.
    for (const std::string_view name : {"First", "Second", "Third"}) {
        const TokenStream value = velk::lex(name).value();
        EXPECT_EQ(describe(quoted("struct #name;", {{"name", velk::quote_value(value)}})),
                  "id:struct id:" + std::string(name) + " p:;");
    }
}

TEST(Quote, EmptyListsWriteNothing) {
    const std::vector<TokenStream> none;
    // Only the repetition vanishes. The comma after `'a` stands outside it and stays, as do the
    // bare `<>` and the lone `where`.
    EXPECT_EQ(describe(quoted("impl<'a, #(#ps),*> X<#(#ps),*> where #(#ps: 'static,)* {}",
                              {{"ps", velk::quote_value(none)}})),
              "id:impl p:< pj:' id:a p:, p:> id:X p:< p:> id:where {}");
    EXPECT_EQ(describe(quoted("#(#ps)*", {{"ps", velk::quote_value(none)}})), "");
}

TEST(Quote, TemplateMistakesThrow) {
    const std::vector<TokenStream> two = list_of({"a", "b"});
    const std::vector<TokenStream> three = list_of({"a", "b", "c"});
    // One stream, not a list, so `#(#one)*` has nothing to take its number of passes from.
    const TokenStream one = list_of({"x"}).front();
    struct Case {
        std::string_view tmpl;
        std::string_view message_part;
    };
    const std::vector<Case> cases = {
        {"impl #missing {}", "unknown variable `#missing`"},
        {"#(#missing)*", "unknown variable `#missing`"},
        {"fn f(#two)", "list variable `#two` used outside"},
        {"#(#two #three)*", "differ in length"},
        // The longer list first: counting the expansion must not read past the shorter.
        {"#(#three #two)*", "differ in length"},
        {"#(#one)*", "names no list variable"},
        {"#(#two)", "must be followed by `*`"},
        {"#(#two)::*", "must be followed by `*`"},
        {"#(#(#two)*)*", "repetitions inside repetitions"},
        {"fn f() { \"open", "template does not lex: unterminated double quote string"},
        {"(]", "template does not lex"},
    };
    for (const Case& c : cases) {
        try {
            (void)quoted(c.tmpl, {{"two", velk::quote_value(two)},
                                  {"three", velk::quote_value(three)},
                                  {"one", velk::quote_value(one)}});
            // Reached only when `quoted` returned normally. An exception of another type is not
            // caught below and ends the test as a failure.
            ADD_FAILURE() << "no error for template: " << c.tmpl;
        } catch (const velk::QuoteError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos)
                << "template: " << c.tmpl << "\nmessage: " << e.what();
        }
    }
}

}  // namespace
