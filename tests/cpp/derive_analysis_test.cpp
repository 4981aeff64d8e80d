// The derive's analysis of a declaration and its two type utilities, on
// declarations and types lexed from text (so input spans are line:column).

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core_values.hpp"
#include "derive/emit.hpp"
#include "derive/lib.hpp"
#include "derive/visitor.hpp"
#include "lex_or_fail.hpp"
#include "lexer/lexer.hpp"
#include "syntax/syntax.hpp"
#include "syntax/views.hpp"
#include "token/error.hpp"
#include "token_tree/dump.hpp"
#include "token_tree/entries.hpp"

namespace {

using namespace velk;

using velk_test::lex_or_fail;

// A text that does not parse fails the test that wrote it, which goes on
// with a stand-in.
syntax::Syntax declaration(std::string_view text) {
    // Parsing reports failure through the result, so error_if() is checked before value() is
    // taken. ADD_FAILURE is used because gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns one. The caller therefore runs on with `struct Invalid;`
    // and may report further mismatches after the first.
    Result<syntax::Syntax> input = syntax::parse_declaration(lex_or_fail(text));
    if (const auto* error = input.error_if()) {
        ADD_FAILURE() << "cannot parse `" << text << "`: " << error->messages.front().text;
        return syntax::parse_declaration(lex_or_fail("struct Invalid;")).value();
    }
    return std::move(input).value();
}

// Works as declaration() does, for a type alone: a failed parse is recorded with its text and
// first message, and the type `Invalid` takes its place so the caller still has a tree to view.
syntax::Syntax type(std::string_view text) {
    Result<syntax::Syntax> ty = syntax::parse_type(lex_or_fail(text));
    if (const auto* error = ty.error_if()) {
        ADD_FAILURE() << "cannot parse type `" << text << "`: " << error->messages.front().text;
        return syntax::parse_type(lex_or_fail("Invalid")).value();
    }
    return std::move(ty).value();
}

// Starts the view at the root node, so the whole parsed type is examined. The tree is taken by
// reference, so tests either keep the Syntax in a variable or finish with the view inside the same
// full expression.
syntax::TypeView view(const syntax::Syntax& ty) {
    return syntax::TypeView(ty, ty.root);
}

// Puts ` | ` between items so that a list of two parameters cannot compare equal to one longer
// parameter: `T` and `U` give `T | U`. An empty list gives the empty string, which the case tables
// use for "none".
std::string joined(const std::vector<syntax::TokenBuffer>& items) {
    std::string out;
    for (const syntax::TokenBuffer& item : items) {
        out += (out.empty() ? "" : " | ") + to_string(syntax::to_stream(item));
    }
    return out;
}

// A piece of the declaration as the emitters write it.
syntax::TokenBuffer written(const ImplInputs& inputs, const PrintedPiece& piece) {
    // The template repeats over a list, so the single piece is wrapped in a list of one. That
    // sends it through inputs.printed() and quote(), and yields tokens with their spans rather
    // than plain text.
    PlainArray<PrintedPiece> one;
    one.push_back(piece);
    return quote("#(#piece)*", {{"piece", inputs.printed(one)}});
}

// Each piece is rendered into a buffer of its own before joining, which keeps the separator
// between parameters or predicates and never inside one.
std::string joined(const ImplInputs& inputs, const PlainArray<PrintedPiece>& items) {
    std::vector<syntax::TokenBuffer> tokens;
    for (const PrintedPiece& item : items) tokens.push_back(written(inputs, item));
    return joined(tokens);
}

// Compares names by text alone; tests that care about where a name points read its span
// separately.
std::string joined(const Array<Ident>& names) {
    std::string out;
    for (const Ident& name : names) out += (out.empty() ? "" : " | ") + name.text;
    return out;
}

// The type with its lifetimes replaced, as a stream.
TokenStream replaced(const syntax::TypeView& ty, const Lifetime& lifetime) {
    // Turns the replaced tokens back into a stream, the form that to_string, dump_tokens and the
    // span collectors below read.
    return syntax::to_stream(replace_lifetime(ty, lifetime));
}

// Every span carried by a lifetime (apostrophe and name) anywhere in `stream`.
void collect_lifetime_spans(const TokenStream& stream, std::vector<Span>& spans) {
    // A lifetime is two neighbouring trees, an apostrophe and an identifier, so each one adds two
    // spans. The test on k + 1 comes before the access to the next tree, which keeps an apostrophe
    // at the end of a stream from reading past it.
    const auto& trees = stream.trees;
    for (std::size_t k = 0; k < trees.size(); ++k) {
        if (const Group* g = trees[k].group()) collect_lifetime_spans(g->stream, spans);
        const Punct* p = trees[k].punct();
        if (p != nullptr && p->ch == '\'' && k + 1 < trees.size() && trees[k + 1].ident()) {
            spans.push_back(p->span);
            spans.push_back(trees[k + 1].span());
        }
    }
}

// Every span of `stream`, groups included, in order.
void collect_spans(const TokenStream& stream, std::vector<Span>& spans) {
    // A group adds its own span first and then those of its contents, so the count exceeds
    // stream.size() as soon as a group holds anything.
    for (const TokenTree& tree : stream.trees) {
        spans.push_back(tree.span());
        if (const Group* g = tree.group()) collect_spans(g->stream, spans);
    }
}

// The same tokens with every span turned into a compiler handle, as the
// bridge hands them over: such spans never join.
void to_compiler_spans(TokenStream& stream, std::uint32_t& next) {
    // Numbers the tokens in reading order, a group before its contents. `next` is a reference
    // shared by the recursive calls, so no two tokens get the same handle: in `pub struct Three <`
    // the `<` gets 3 when counting starts at 0.
    for (TokenTree& tree : stream.trees) {
        std::visit(
            [&](auto& node) {
                node.span = Span::compiler(next++);
                // The lambda is instantiated for each kind of node, and the contents are reached
                // just for a Group. A plain `if` would require every kind to have a `stream`
                // member. decay_t strips the reference from decltype(node), without which the
                // comparison would be false for groups too.
                if constexpr (std::is_same_v<std::decay_t<decltype(node)>, Group>) {
                    to_compiler_spans(node.stream, next);
                }
            },
            tree.node);
    }
}

// --- {type_params}, {type_param_names}, type parameters, lifetime count -----

struct PreparationCase {
    // The source text, also used as the trace that names the failing case.
    std::string_view declaration;
    // Type and const parameters in declared order, attributes and bounds kept and defaults
    // dropped, joined with ` | `.
    std::string_view type_params;
    // The bare names for the type's argument list. Const parameters are among them, so `T, const
    // N: usize` gives `T | N` here but just `T` in type_names.
    std::string_view type_param_names;
    // The type parameters alone, each bounded by 'static.
    std::string_view type_names;
    // The predicates of the declaration's own where clause. A `'static` bound that the derive adds
    // for a type parameter does not appear here.
    std::string_view where_predicates;
    // Counts the lifetimes in the declaration's parameter list. Those of a `for<'b>` binder are
    // not included, so a struct over `'x` with such a bound still has 1.
    std::size_t lifetimes;
};

// Each row checks all five results of one prepare_impl_inputs call together, since a parameter can
// belong in one list and not in another. Expected texts have a space between tokens, as to_string
// prints them, with the apostrophe kept against its name.
TEST(DeriveAnalysis, PreparesTheInterpolatedListsAndCountsLifetimes) {
    const PreparationCase cases[] = {
        {"struct Plain;", "", "", "", "", 0},
        {"struct Pair<T, U> { a: T, b: U }", "T | U", "T | U", "T | U", "", 0},
        // The default goes; the bounds stay token for token.
        {"struct One<'x, T: Clone = u8> { a: &'x T }", "T : Clone", "T", "T", "", 1},
        {"struct S<T: Clone + Send = u8>(T);", "T : Clone + Send", "T", "T", "", 0},
        // A colon without bounds prints as nothing.
        {"struct S<T:>(T);", "T", "T", "T", "", 0},
        {"struct S<#[cfg(x)] T>(T);", "# [ cfg ( x ) ] T", "T", "T", "", 0},
        // Const parameters are carried where they stand, without a default,
        // with no 'static predicate.
        {"struct Arr<T, const N: usize>([T; N]);", "T | const N : usize", "T | N", "T", "", 0},
        {"struct Buf<'x, const N: usize, T>(&'x [T; N]);", "const N : usize | T", "N | T", "T", "",
         1},
        {"struct D<#[a] const N: usize = 3>;", "# [ a ] const N : usize", "N", "", "", 0},
        {"struct Two<'x, 'y>(&'x u8, &'y u8);", "", "", "", "", 2},
        {"enum E<'x, 'y, 'z, T> { A(T) }", "T", "T", "T", "", 3},
        {"union U<'x> { a: &'x u8 }", "", "", "", "", 1},
        // Bounds and the where clause are the declaration's, taken at 'static:
        // the declared lifetime becomes 'static, nothing else changes.
        {"struct V<'x, T: 'x>(&'x T);", "T : 'static", "T", "T", "", 1},
        {"struct Bounded<T> where T: Clone { a: T }", "T", "T", "T", "T : Clone", 0},
        {"struct View<'x, T: 'x + Clone> where T: Default { a: &'x [T] }", "T : 'static + Clone",
         "T", "T", "T : Default", 1},
        {"struct S<'x, T: Tr<'x, '_, 'static> + ?Sized, U: 'static>(&'x T, U);",
         "T : Tr < 'static , '_ , 'static > + ? Sized | U : 'static", "T | U", "T | U", "", 1},
        {"struct S<'x, A, B> where A: Into<&'x str>, 'x: 'static, B: 'x, { a: A, b: &'x B }",
         "A | B", "A | B", "A | B", "A : Into < & 'static str > | 'static : 'static | B : 'static",
         1},
        // A binder's lifetimes are its own, in a bound and in a predicate.
        {"struct S<'x, T: for<'b> Fn(&'b T) -> &'x u8>(&'x T);",
         "T : for < 'b > Fn ( & 'b T ) -> & 'static u8", "T", "T", "", 1},
        {"struct S<'x, T> where for<'b> &'b T: Into<&'x u8> { a: &'x T }", "T", "T", "T",
         "for < 'b > & 'b T : Into < & 'static u8 >", 1},
        // Macro bodies are tokens, not lifetimes; labels are lifetimes.
        {"struct S<'x, T> where m!('x): Tr<{ 'x: loop { break 'x 1 } }> { a: &'x T }", "T", "T",
         "T", "m ! ( 'x ) : Tr < { 'static : loop { break 'static 1 } } >", 1},
        // With two lifetimes nothing is replaced (the type is refused anyway).
        {"struct Two<'x, 'y, T: 'x>(&'x T, &'y u8) where T: 'y;", "T : 'x", "T", "T", "T : 'y", 2},
    };
    for (const PreparationCase& c : cases) {
        // Adds the declaration to any failure message below; without it the shared EXPECT lines
        // would not tell which row failed.
        SCOPED_TRACE(c.declaration);
        const syntax::Syntax input = declaration(c.declaration);
        const ImplInputs inputs = prepare_impl_inputs(input);
        EXPECT_EQ(joined(inputs, inputs.type_params), c.type_params);
        EXPECT_EQ(joined(inputs.type_param_names), c.type_param_names);
        EXPECT_EQ(joined(inputs.type_names), c.type_names);
        EXPECT_EQ(joined(inputs, inputs.where_predicates), c.where_predicates);
        EXPECT_EQ(inputs.lifetime_params, c.lifetimes);
    }
}

TEST(DeriveAnalysis, StaticBoundKeepsTheParameterSpanAndPutsTheRestOnTheCallSite) {
    // Columns count from 0: `View` starts at 7, and `T` at 19 after `struct View<'data, `. These
    // are the numbers expected below.
    const syntax::Syntax input = declaration("struct View<'data, T>(&'data T);");
    const ImplInputs inputs = prepare_impl_inputs(input);
    const syntax::TokenBuffer impl = emit_single_lifetime(inputs);
    // Finds the first `where` in the emitted impl, so the test does not depend on how many tokens
    // come before it. The size check in the loop ends the search when there is none, and the
    // assertion below then fails.
    syntax::TokenIndex where = 0;
    while (where < impl.size() && impl.text(where) != "where") ++where;
    // The predicate is five tokens, `T`, `:`, the apostrophe, `static` and `,`, at where + 1 to
    // where + 5. The last of them must exist before the range is copied.
    ASSERT_LT(where + 5, impl.size());
    syntax::TokenBuffer bound;
    bound.append(impl, where + 1, where + 6);
    // Just the parameter's name points into the declaration. The colon, lifetime and comma are
    // written by the derive and so carry the call site.
    EXPECT_EQ(dump_tokens(syntax::to_stream(bound)),
              "ident T 1:19\n"
              "punct : alone call\n"
              "punct ' joint call\n"
              "ident static call\n"
              "punct , alone call\n");
    // {name} and {type_param_names} keep their declaration spans.
    EXPECT_EQ(dump_span(inputs.name.span), "1:7");
    // The separate name list must keep the same position as the name in the predicate above,
    // column 19.
    EXPECT_EQ(dump_span(inputs.type_param_names[0].span), "1:19");
}

TEST(DeriveAnalysis, CarriedBoundsKeepTheirSpansButThoseOfTheReplacedLifetime) {
    // `'y` is not declared by the struct and so stays as written, at columns 24 and 25. `'x` is
    // the declared lifetime, and both of its uses, in the bound and in the where clause, become
    // `'static`.
    const syntax::Syntax input = declaration("struct V<'x, T: 'x + Tr<'y>> where T: 'x { a: &'x T }");
    const ImplInputs inputs = prepare_impl_inputs(input);
    // An assertion rather than an expectation, because the next statement reads element 0.
    ASSERT_EQ(inputs.type_params.size(), 1u);
    EXPECT_EQ(dump_tokens(syntax::to_stream(written(inputs, inputs.type_params[0]))),
              "ident T 1:13\n"
              "punct : alone 1:14\n"
              "punct ' joint call\n"
              "ident static call\n"
              "punct + alone 1:19\n"
              "ident Tr 1:21\n"
              "punct < alone 1:23\n"
              "punct ' joint 1:24\n"
              "ident y 1:25\n"
              "punct > alone 1:26\n");
    ASSERT_EQ(inputs.where_predicates.size(), 1u);
    // The predicate's `T` and colon keep columns 35 and 36, while the `'x` after them moves to the
    // call site. Spans are thus replaced token by token, not for a whole predicate.
    EXPECT_EQ(dump_tokens(syntax::to_stream(written(inputs, inputs.where_predicates[0]))),
              "ident T 1:35\n"
              "punct : alone 1:36\n"
              "punct ' joint call\n"
              "ident static call\n");
}

TEST(DeriveAnalysis, TransformMutClosureParameterAvoidsTheDeclarationsNames) {
    // The expected name is the first one free in the series `F`, `F_`, `F__` and so on. With `F__`
    // and `F` declared the answer is `F_`, so the name is not simply made longer than the longest
    // one in use. Const parameters block a name just as type parameters do.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"struct S<T>(T);", "F"},
        {"struct S<'F>(&'F u8);", "F"},  // a lifetime is not a type name
        {"struct S<G>(G);", "F"},
        {"struct S<F>(F);", "F_"},
        {"struct S<const F: usize>;", "F_"},
        {"struct S<F, F_>(F, F_);", "F__"},
        {"struct S<F_, F, F__>(F, F_, F__);", "F___"},
        {"struct S<F__, F>(F, F__);", "F_"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const syntax::Syntax input = declaration(text);
        // The name is held by value, so it outlives the temporary ImplInputs it is taken from.
        const Ident param = prepare_impl_inputs(input).closure_param;
        EXPECT_EQ(param.text, expected);
        // The parameter is the derive's own invention, so its span must not point at anything in
        // the declaration.
        EXPECT_TRUE(param.span.is_call_site());
    }
}

// --- the marker test ------------------------------------------------------

TEST(DeriveAnalysis, MarkerIsExactlyOneIdentifierInAnyDelimiterUnderAnyPath) {
    // The attribute's path and delimiter do not matter, but the content must be exactly one token.
    // A trailing comma, a nested group, a string literal and the raw spelling `r#` all fail, as do
    // the forms without a group.
    const std::pair<std::string_view, bool> cases[] = {
        {"#[velk(prove_covariance_manually)]", true},
        {"#[velk[prove_covariance_manually]]", true},
        {"#[velk{prove_covariance_manually}]", true},
        {"#[other::path(prove_covariance_manually)]", true},
        {"#[velk(prove_covariance_manually, other)]", false},
        {"#[velk(prove_covariance_manually,)]", false},
        {"#[velk(other)]", false},
        {"#[velk()]", false},
        {"#[velk]", false},
        {"#[velk = prove_covariance_manually]", false},
        {"#[velk(r#prove_covariance_manually)]", false},
        {"#[velk(\"prove_covariance_manually\")]", false},
        {"#[velk(prove_covariance_manually = 1)]", false},
        {"#[velk((prove_covariance_manually))]", false},
    };
    for (const auto& [attr, passes] : cases) {
        SCOPED_TRACE(attr);
        // The struct after the attribute makes the text a complete declaration. It stays the same
        // in each row, so the attribute alone decides the result.
        const syntax::Syntax input = declaration(std::string(attr) + " struct S<'x>(&'x u8);");
        const PlainArray<syntax::NodeIndex> attrs = syntax::DeclarationView(input).attributes();
        // Guards the access to attrs[0] and confirms that the odd forms are still parsed as one
        // attribute instead of being dropped.
        ASSERT_EQ(attrs.size(), 1u);
        EXPECT_EQ(is_manual_covariance_marker(input, attrs[0]), passes);
    }
}

// Which emitter answered, told apart by text only that one of them writes.
std::string strategy_of(std::string_view declaration_text) {
    // The search runs on printed tokens, which is why the text looked for is `Self : Sized` with
    // spaces around the colon. The single-lifetime emitter has no text of its own here: it is the
    // answer when none of the three marks is found.
    const std::string text = to_string(velkable_derive(lex_or_fail(declaration_text)));
    if (text.find("Self : Sized") != std::string::npos) return "lifetime-free";
    if (text.find("if false") != std::string::npos) return "manual";
    if (text.find("compile_error") != std::string::npos) return "error";
    return "single-lifetime";
}

TEST(DeriveAnalysis, SelectsTheEmitterFromLifetimeCountAndMarker) {
    // The lifetime count decides first. With none the marker changes nothing, even on a union;
    // with two the answer is the error, marker or not. The marker matters with exactly one
    // lifetime, and then it may follow other attributes.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"struct Plain;", "lifetime-free"},
        {"#[velk(prove_covariance_manually)] struct P<T>(T);", "lifetime-free"},
        {"#[velk(prove_covariance_manually)] union U { a: u8 }", "lifetime-free"},
        {"struct V<'x>(&'x u8);", "single-lifetime"},
        {"#[velk(other)] struct V<'x>(&'x u8);", "single-lifetime"},
        {"#[velk(prove_covariance_manually)] struct V<'x>(&'x u8);", "manual"},
        {"#[doc = \"x\"] #[velk(other)] #[velk(prove_covariance_manually)] enum V<'x> { A(&'x u8) "
         "}",
         "manual"},
        // A union without the marker is written like a struct.
        {"union U<'x> { a: &'x u8 }", "single-lifetime"},
        {"#[velk(prove_covariance_manually)] struct Two<'x, 'y>(&'x u8, &'y u8);", "error"},
    };
    for (const auto& [text, strategy] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(strategy_of(text), strategy);
    }
}

TEST(DeriveAnalysis, UnionWithMarkerPanicsWithTheStructureHelpersError) {
    // A marked union with one lifetime is the combination that reaches the manual emitter, which
    // needs a description of the fields. Without the marker, or without the lifetime, the table
    // above expects ordinary output for a union.
    const TokenStream input =
        lex_or_fail("#[velk(prove_covariance_manually)] union Bits<'x> { a: &'x u8, b: usize }");
    // Written as try and catch because the message is checked as well as the type. An exception of
    // another type is not caught here and fails the test through gtest.
    try {
        (void)velkable_derive(input);
        // Reached just when the call returns normally; without this line a derive that stopped
        // throwing would pass unnoticed.
        ADD_FAILURE() << "expected a DerivePanic";
    } catch (const DerivePanic& panic) {
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
        // addresses.
        EXPECT_STREQ(panic.what(),
                     "failed to create the structure description: "
                     "Error(\"unexpected unsupported untagged union\")");
    }
}

// --- the multiple-lifetimes error --------------------------------------------

TEST(DeriveAnalysis, MultipleLifetimesIsOneCompileErrorAtTheParameterList) {
    // In this text the `<` is at column 10, the lifetimes start at 11 and 15, and the `>` is at
    // 17, so the joined span ends at 18, one past the last character.
    const TokenStream out =
        velkable_derive(lex_or_fail("struct Two<'x, 'y> { a: &'x u8, b: &'y u8 }"));
    EXPECT_EQ(to_string(out),
              ":: core :: compile_error ! { \"derive(Velkable) cannot have multiple lifetime "
              "parameters\" }");
    // Top-level trees: two colons, `core`, two colons, `compile_error`, `!` and the braced group,
    // eight in all.
    ASSERT_EQ(out.size(), 8u);
    // Lexed spans join: from the `<` (column 10) to the end of the `>`.
    std::vector<Span> spans;
    collect_spans(out, spans);
    // One more than the eight trees, for the message literal inside the group. Fixing the count
    // first keeps the loop below from passing on an empty list.
    ASSERT_EQ(spans.size(), 9u);
    // The message literal and the group are held to the same span as the path, so wherever the
    // error is reported from, it points at the whole parameter list.
    for (const Span& span : spans) {
        EXPECT_TRUE(span.is_input());
        EXPECT_EQ(span.start.column, 10u);
        EXPECT_EQ(span.end_offset, 18u);
    }
}

TEST(DeriveAnalysis, MultipleLifetimesErrorKeepsTheLessThanWhenSpansCannotJoin) {
    // Lexed spans would join, so the tokens are renumbered as compiler handles before the derive
    // sees them.
    TokenStream input = lex_or_fail("pub struct Three<'x, T, 'y, 'z>(T, &'x u8);");
    std::uint32_t next = 0;
    to_compiler_spans(input, next);
    // Tokens: pub struct Three <
    const Span less_than = input.trees[3].span();
    // Checks both the token's place and the numbering. If either shifted, the comparison at the
    // end would be made against some other token's span.
    ASSERT_EQ(less_than, Span::compiler(3));
    const TokenStream out = velkable_derive(input);
    ASSERT_EQ(out.size(), 8u);
    std::vector<Span> spans;
    collect_spans(out, spans);
    // Span::compiler(3) belongs to one token, so equality shows that the error fell back to the
    // `<` itself, not to the call site or the last parameter.
    for (const Span& span : spans) EXPECT_EQ(span, less_than);
}

// --- replace_lifetime ---------------------------------------------------------

struct ReplaceCase {
    // The type to rewrite, also used as the trace.
    std::string_view ty;
    // Written with its apostrophe, as custom_lt expects it.
    std::string_view replacement;
    // The printed result, with a space between tokens and each apostrophe against its name.
    std::string_view expected;
};

// Names do not matter, scope does: `'_` and `'static` are replaced like any other lifetime, and
// `&T` gains none. In `(for<'y> fn(&'y u8), &'y u8)` the first `'y` use belongs to the binder and
// stays, while the second stands outside it and becomes `'a`.
TEST(ReplaceLifetime, ReplacesEveryLifetimeOutsideTheTypesOwnBinders) {
    const ReplaceCase cases[] = {
        {"&'x T", "'static", "& 'static T"},
        {"&'x mut T", "'a", "& 'a mut T"},
        {"Cow<'x, str>", "'static", "Cow < 'static , str >"},
        {"Option<&'_ T>", "'static", "Option < & 'static T >"},
        {"&'static str", "'a", "& 'a str"},
        {"&'a str", "'a", "& 'a str"},
        {"&T", "'static", "& T"},
        {"Vec<T>", "'static", "Vec < T >"},
        {"u8", "'static", "u8"},
        {"Box<dyn Fn(&'x u8) -> &'y u8 + 'z>", "'static",
         "Box < dyn Fn ( & 'static u8 ) -> & 'static u8 + 'static >"},
        {"<T as Trait<'x>>::Assoc<'y>", "'a", "< T as Trait < 'a > > :: Assoc < 'a >"},
        {"Box<dyn Iterator<Item = &'x T> + 'x>", "'a",
         "Box < dyn Iterator < Item = & 'a T > + 'a >"},
        {"impl Trait<Assoc: Clone + 'x>", "'a", "impl Trait < Assoc : Clone + 'a >"},
        {"(&'x u8, [&'y T; 2], *const &'z u8)", "'a",
         "( & 'a u8 , [ & 'a T ; 2 ] , * const & 'a u8 )"},
        // Labels inside an array length are lifetimes too.
        {"[&'x u8; { 'l: loop { break 'l 1 } }]", "'a",
         "[ & 'a u8 ; { 'a : loop { break 'a 1 } } ]"},
        // A binder's lifetimes belong to the field type, inside its scope only.
        {"for<'y> fn(&'y u8)", "'static", "for < 'y > fn ( & 'y u8 )"},
        {"for<'y> fn(&'y u8, &'x u8) -> &'y u8", "'a",
         "for < 'y > fn ( & 'y u8 , & 'a u8 ) -> & 'y u8"},
        {"Box<dyn for<'y> Fn(&'y u8) + 'x>", "'static",
         "Box < dyn for < 'y > Fn ( & 'y u8 ) + 'static >"},
        {"Box<dyn for<'y> Fn(&'y u8) + 'y>", "'a", "Box < dyn for < 'y > Fn ( & 'y u8 ) + 'a >"},
        {"(for<'y> fn(&'y u8), &'y u8)", "'a", "( for < 'y > fn ( & 'y u8 ) , & 'a u8 )"},
        {"for<'y> fn(for<'z> fn(&'z u8, &'y u8), &'z u8)", "'a",
         "for < 'y > fn ( for < 'z > fn ( & 'z u8 , & 'y u8 ) , & 'a u8 )"},
        // Macro bodies are tokens, never types.
        {"some_macro!(&'x T)", "'static", "some_macro ! ( & 'x T )"},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.ty);
        const syntax::Syntax ty = type(c.ty);
        EXPECT_EQ(to_string(replaced(view(ty), custom_lt(c.replacement))), c.expected);
    }
}

TEST(ReplaceLifetime, NewLifetimesAreOnTheCallSiteAndEverythingElseKeepsItsSpan) {
    // Holds a named lifetime, an elided one, a `'static` inside a group and a trailing bound, so
    // replacement is checked at both levels of nesting.
    const syntax::Syntax ty = type("Wrapper<'x, &'_ T, dyn Fn(&'static u8) + 'y>");
    // Printed before the replacement so that the last line of the test can show the parsed type
    // itself was left unchanged.
    const std::string before = dump_tokens(velk::syntax::print(ty, ty.root));
    // The inner `'static` reads the same afterwards, yet its span moves to the call site: a
    // lifetime is written anew even when its text does not change. Neighbours keep their columns,
    // such as `T` at 16 and `u8` at 35.
    EXPECT_EQ(dump_tokens(replaced(view(ty), static_lt())),
              "ident Wrapper 1:0\n"
              "punct < alone 1:7\n"
              "punct ' joint call\n"
              "ident static call\n"
              "punct , alone 1:10\n"
              "punct & alone 1:12\n"
              "punct ' joint call\n"
              "ident static call\n"
              "ident T 1:16\n"
              "punct , alone 1:17\n"
              "ident dyn 1:19\n"
              "ident Fn 1:23\n"
              "group () 1:25\n"
              "  punct & alone 1:26\n"
              "  punct ' joint call\n"
              "  ident static call\n"
              "  ident u8 1:35\n"
              "end\n"
              "punct + alone 1:39\n"
              "punct ' joint call\n"
              "ident static call\n"
              "punct > alone 1:43\n");
    EXPECT_EQ(dump_tokens(velk::syntax::print(ty, ty.root)), before);
}

TEST(ReplaceLifetime, EveryLifetimeOfTheResultIsOnTheCallSite) {
    const syntax::Syntax ty =
        type("Box<dyn Fn(&'x u8) -> Cow<'y, [&'static T; { 'l: loop {} }]> + 'z>");
    std::vector<Span> spans;
    // Collected from the result through every group, since the lifetimes here sit in function
    // arguments, an array and a block.
    collect_lifetime_spans(replaced(view(ty), custom_lt("'a")), spans);
    // Five lifetimes, `'x`, `'y`, `'static`, `'l` and `'z`, with two spans each. The count also
    // shows that none was lost in the replacement.
    EXPECT_EQ(spans.size(), 10u);
    for (const Span& span : spans) EXPECT_TRUE(span.is_call_site());
}

TEST(ReplaceLifetime, MadeLifetimesHaveTheirTextOnTheCallSite) {
    const syntax::Syntax ty = type("&'x u8");
    // Runs the same checks on both ways of making a lifetime, the fixed `'static` and one given by
    // text.
    for (const Lifetime& lt : {static_lt(), custom_lt("'a")}) {
        const TokenStream written = replaced(view(ty), lt);
        // The four trees are `&`, the apostrophe, the name and `u8`, so indexes 1 and 2 below are
        // the two halves of the new lifetime.
        ASSERT_EQ(written.size(), 4u);
        EXPECT_EQ(to_string(written), "& '" + lt.name + " u8");
        EXPECT_TRUE(written.trees[1].span().is_call_site());
        EXPECT_TRUE(written.trees[2].span().is_call_site());
    }
    EXPECT_EQ(static_lt().name, "static");
    // The name is stored without the apostrophe that the argument carries, which is why the
    // expected text above adds one.
    EXPECT_EQ(custom_lt("'a").name, "a");
}

// --- check_type_for_parameters ----------------------------------------------

struct DetectCase {
    // The type to inspect, with `T` as the one declared type parameter.
    std::string_view ty;
    // Expected when `T` stands alone as a type somewhere inside. It is false for `T::Item`, where
    // `T` merely begins a longer path.
    bool names_type_param;
    // Expected for a lifetime other than `'static` that no enclosing binder declares. `'_` and
    // loop labels count as such.
    bool holds_nonstatic_lifetime;
};

// The two answers are independent, and the rows cover all four combinations. Scope matters as it
// does for replacement: in `Box<dyn for<'y> Fn(&'y u8) + 'y>` the argument's `'y` is bound, but
// the trailing one lies outside the binder and sets the second flag.
TEST(CheckTypeForParameters, ReportsTypeParameterUseAndNonStaticLifetimes) {
    const DetectCase cases[] = {
        {"T", true, false},
        {"Vec<T>", true, false},
        {"&T", true, false},
        {"&'static T", true, false},
        {"Option<fn() -> T>", true, false},
        {"&'x T", true, true},
        {"Box<dyn Iterator<Item = &'x T>>", true, true},
        {"u8", false, false},
        {"&'static str", false, false},
        {"[u8; N]", false, false},
        {"Cow<'_, str>", false, true},
        // Only a lone identifier names a type parameter.
        {"T::Item", false, false},
        {"::T", false, false},
        {"self::T", false, false},
        {"T<>", false, false},
        {"<T as Iterator>::Item", true, false},
        {"<u8 as Tr<T>>::Item", true, false},
        // A trait's name is a path, never a type parameter; its arguments are types.
        {"Box<dyn T>", false, false},
        {"Box<dyn Fn(T) -> u8>", true, false},
        {"impl Tr<Assoc = T>", true, false},
        {"[u8; size_of::<T>()]", true, false},
        {"[u8; { 'l: loop { break 'l 1 } }]", false, true},
        {"some_macro!(&'x T)", false, false},
        // Lifetimes a binder declares are the field type's own.
        {"Box<dyn for<'y> Fn(&'y u8)>", false, false},
        {"for<'y> fn(&'y T)", true, false},
        {"for<'y> fn(&'y u8) -> &'x u8", false, true},
        {"(for<'y> fn(&'y u8), &'y u8)", false, true},
        {"Box<dyn for<'y> Fn(&'y u8) + 'y>", false, true},
    };
    visitor::TypeParamSet params;
    // Just `T` is in the set, so the `N` of `[u8; N]` is not reported although it is also a lone
    // identifier.
    params.insert("T");
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.ty);
        // The tree made by type() is a temporary that lasts to the end of this full expression, so
        // it is still alive while the check walks it. The two flags are kept by value.
        const auto [names, holds] = visitor::check_type_for_parameters(view(type(c.ty)), params);
        EXPECT_EQ(names, c.names_type_param);
        EXPECT_EQ(holds, c.holds_nonstatic_lifetime);
    }
}

TEST(CheckTypeForParameters, EmptySetNeverReportsATypeParameter) {
    // Stands for a declaration without type parameters: `T` is then an ordinary type name, however
    // much it looks like a parameter.
    const visitor::TypeParamSet none;
    for (const std::string_view text : {"T", "Vec<T>", "&'x T"}) {
        SCOPED_TRACE(text);
        // Just the first flag is checked, since `&'x T` still holds a lifetime whatever the set
        // contains.
        EXPECT_FALSE(visitor::check_type_for_parameters(view(type(text)), none).names_type_param);
    }
}

}  // namespace
