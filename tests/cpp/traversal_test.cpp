// The walk over the flat tree: which nodes it reaches and in which order,
// what printing with lifetimes replaced keeps, and that the deepest trees the
// parser accepts are walked whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core_values.hpp"
#include "syntax_support.hpp"
#include "derive/lib.hpp"
#include "lexer/lexer.hpp"
#include "syntax/parser.hpp"
#include "syntax/syntax.hpp"
#include "token_tree/entries.hpp"

namespace {

using namespace velk;
using syntax::NodeIndex;
using syntax::NodeKind;
using syntax::Syntax;

// An empty log joins to "", which is what the cases for `_`, `!`, `()` and `struct Unit;` expect.
std::string join(const std::vector<std::string>& log) {
    std::string out;
    for (const std::string& entry : log) out += (out.empty() ? "" : " ") + entry;
    return out;
}

// `Vec`, `a::b`, `::T`: a path's segments as written.
std::string describe_path(const Syntax& s, NodeIndex path) {
    // A path that begins with punctuation is one written with a leading `::`. That includes the
    // rest of a qualified path: for `<T>::Assoc` this gives `::Assoc`, which `record` turns into
    // `<>::Assoc`.
    const bool leading = s.tokens[s.tree[path].first_token].kind == syntax::TokenKind::Punct;
    std::string out = leading ? "::" : "";
    bool first = true;
    for (const NodeIndex segment : velk_test::children(s.tree, path)) {
        if (!first) out += "::";
        first = false;
        // A segment's first token is its name, so generic arguments are left out here: `Vec<T>`
        // gives `Vec`, and `T` gets its own entry when the walk reaches it.
        out += std::string(s.tokens.text(s.tree[segment].first_token));
    }
    return out;
}

// Logs, in walk order, every lifetime (`'x`), every type path (`Vec`, with
// `<>` for a qualified self type in front) and every other path
// (`path:Iterator`), such as a trait bound's or an expression's.
void record(const Syntax& s, NodeIndex node, bool in_type_path, std::vector<std::string>& log) {
    const NodeKind kind = s.tree[node].kind;
    if (kind == NodeKind::Lifetime) {
        // A lifetime node spans two tokens, the apostrophe and the name, so the name is one past
        // the first token.
        log.push_back("'" + std::string(s.tokens.text(s.tree[node].first_token + 1)));
    } else if (kind == NodeKind::TypePath) {
        // The entry is pushed before the children are visited, so `<T as Tr<'a>>::X` logs `<>::X`
        // ahead of `T`, although `T` comes first in the source.
        const bool qualified = s.tree.child(node, NodeKind::QSelf) != syntax::kNoNode;
        log.push_back((qualified ? "<>" : "") +
                      describe_path(s, s.tree.child(node, NodeKind::Path)));
    } else if (kind == NodeKind::Path && !in_type_path) {
        // The path directly under a type path was already logged with it above; without the flag
        // `Vec` would appear twice, as `Vec` and as `path:Vec`.
        log.push_back("path:" + describe_path(s, node));
    }
    // The flag covers direct children alone. A trait inside a qualified self type sits one level
    // further down, so it is logged as `path:Iterator`.
    for (const NodeIndex child : velk_test::children(s.tree, node)) {
        // An associated item's name is read as a path but is only a name.
        record(s, child, kind == NodeKind::TypePath || kind == NodeKind::AssocName, log);
    }
}

// Lexes and parses `source`. A failure is recorded without ending the test, and the tree of `u8`
// is returned in its place, so the caller still has a valid tree to walk and the remaining cases
// run. The mismatch that then follows in the caller is a consequence of the first failure.
Syntax parsed(std::string_view source, Result<Syntax> (*parse)(const TokenStream&)) {
    Result<TokenStream> tokens = lex(source);
    if (const auto* error = tokens.error_if()) {
        ADD_FAILURE() << "cannot lex `" << source << "`: " << velk_test::first_message(*error).text;
        return syntax::parse_type(lex("u8").value()).value();
    }
    Result<Syntax> node = parse(tokens.value());
    if (const auto* error = node.error_if()) {
        ADD_FAILURE() << "cannot parse `" << source
                      << "`: " << velk_test::first_message(*error).text;
        return syntax::parse_type(lex("u8").value()).value();
    }
    return std::move(node).value();
}

Syntax parsed_type(std::string_view source) {
    return parsed(source, &syntax::parse_type);
}

Syntax parsed_derive_input(std::string_view source) {
    return parsed(source, &syntax::parse_declaration);
}

struct WalkCase {
    const char* source;
    const char* reached;  // as `record` logs it
};

// `parse` selects the grammar, a type or a whole declaration. Each case compares the full log, so
// an extra entry, a missing one and a wrong order all fail.
void expect_walks(const std::vector<WalkCase>& cases, Syntax (*parse)(std::string_view)) {
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.source);
        const Syntax node = parse(c.source);
        std::vector<std::string> log;
        record(node, node.root, false, log);
        EXPECT_EQ(join(log), c.reached);
    }
}

TEST(TraversalOrder, TypesReachTheirLifetimesAndTypePathsInSourceOrder) {
    expect_walks(
        {
            {"&'x Vec<T>", "'x Vec T"},
            {"&mut T", "T"},
            {"T::Item", "T::Item"},
            {"::std::vec::Vec<u8>", "::std::vec::Vec u8"},
            {"Cow<'_, 'static, str>", "Cow '_ 'static str"},
            {"*const (A, [B], (C), [D; 2])", "A B C D"},
            {"_", ""},
            {"!", ""},
            {"()", ""},
        },
        &parsed_type);
}

// In the last case `'x` comes after `path:a::Tr`, because it belongs to the segment `Assoc`, which
// follows the qualified self type in the tree.
TEST(TraversalOrder, QualifiedSelfTypeComesFirstAndItsTraitIsAPlainPath) {
    expect_walks(
        {
            {"<T as Iterator<Item = &'y U>>::Item", "<>::Item T path:Iterator 'y U"},
            {"<T>::Assoc", "<>::Assoc T"},
            {"<Vec<T> as a::Tr>::Assoc<'x>", "<>::Assoc Vec T path:a::Tr 'x"},
        },
        &parsed_type);
}

// A bare argument `T` is read as a type and logged as `T`, while `{ N }` is an expression and
// logged as `path:N`. The names of associated items are not logged, but their own arguments are:
// `Item<'i> = A` gives `'i A`.
TEST(TraversalOrder, GenericArgumentsOfEveryKind) {
    expect_walks(
        {
            {"Foo<'a, T, 3, { N }>", "Foo 'a T path:N"},
            {"Foo<Item<'i> = A, Item: Clone + 'x>", "Foo 'i A path:Clone 'x"},
            {"Foo<N = { K }>", "Foo path:K"},
            {"F<fn(A, B) -> C>", "F A B C"},
            {"Box<dyn Fn(&'x A) -> &'y B>", "Box path:Fn 'x A 'y B"},
        },
        &parsed_type);
}

// A binder's lifetimes are nodes like those that use them, so `for<'z> Fn(&'z u8) -> &'z u8` logs
// `'z` three times. Of an attribute the path is reached but not its arguments: `#[cfg(x)]` gives
// `path:cfg` and no `x`.
TEST(TraversalOrder, BoundsBindersAndFunctionPointers) {
    expect_walks(
        {
            {"Box<dyn for<'z> Fn(&'z u8) -> &'z u8 + 'w>", "Box 'z path:Fn 'z u8 'z u8 'w"},
            {"dyn Tr + Send", "path:Tr path:Send"},
            // A captured type parameter is a name, not a type path.
            {"impl ?Sized + for<'a: 'b> Tr<'a> + use<'c, T>", "path:Sized 'a 'b path:Tr 'a 'c"},
            {"for<'y> unsafe extern \"C\" fn(a: &'y A, ...) -> B", "'y 'y A B"},
            {"fn(#[cfg(x)] T)", "path:cfg T"},
        },
        &parsed_type);
}

// Names that are bound or selected give no entry: the `x` of `let x`, the method `f`, the field
// `g`, the closure's parameter `a`. Loop labels are lifetime nodes, hence three `'l`. In the last
// case the expression's own path comes after its self type, as `path:::N`, since it is logged at
// the path node and not at a type path around it.
TEST(TraversalOrder, ExpressionsInsideTypesAreWalkedInFull) {
    expect_walks(
        {
            {"[T; N]", "T path:N"},
            {"[u8; { let x: &'q T = y; 3 }]", "u8 'q T path:y"},
            {"[u8; size_of::<&'s U>() as usize]", "u8 path:size_of 's U usize"},
            {"[u8; x.f::<&'m T>(y)]", "u8 path:x 'm T path:y"},
            {"[u8; { 'l: loop { break 'l 1; continue 'l; } }]", "u8 'l 'l 'l"},
            {"[u8; { let f = |a: &'p A| -> B { a }; S { g: f }.g }]",
             "u8 'p A B path:a path:S path:f"},
            {"[u8; match x { Some(y) if y > 0 => 1, _ => 0 }]", "u8 path:x path:Some path:y"},
            {"[u8; <T as Tr>::N]", "u8 T path:Tr path:::N"},
        },
        &parsed_type);
}

TEST(TraversalOrder, MacroBodiesAreNotEntered) {
    expect_walks(
        {
            {"m!(&'x T)", "path:m"},
            {"a::m![T; 'x]", "path:a::m"},
            {"[u8; n!('x)]", "u8 path:n"},
        },
        &parsed_type);
}

// In the first case `'q` is missing from the log because it stands among an attribute's arguments.
// Names of the declared type, its parameters, fields and variants are missing too, while the path
// in `pub(in crate::m)` is reached.
TEST(TraversalOrder, DeclarationsReachAttributesGenericsWhereClausesAndFields) {
    expect_walks(
        {
            {R"(#[velk(prove_covariance_manually 'q)]
                pub(in crate::m) struct S<'a: 'b, #[p] T: Tr<'c> + ?Sized = D,
                                          const N: usize = { K }>
                where
                    T: 'd,
                    for<'e> &'e T: Fn(),
                    'f: 'a,
                {
                    f: &'g T,
                    #[doc = "x"]
                    pub g: [u8; N],
                })",
             "path:velk path:crate::m 'a 'b path:p path:Tr 'c path:Sized D usize path:K T 'd 'e 'e "
             "T path:Fn 'f 'a 'g T path:doc u8 path:N"},
            {"enum E<'a> { #[x] A(&'a X) = 1, B { b: Y }, C = { Z } }", "'a path:x 'a X Y path:Z"},
            {"enum F { #[x] pub(in q) A }", "path:x path:q"},
            {"union U { a: A }", "A"},
            {"struct Unit;", ""},
        },
        &parsed_derive_input);
}

// Every lifetime node of a parse, binders' included: their apostrophes.
std::vector<syntax::TokenIndex> every_lifetime(const Syntax& s) {
    std::vector<syntax::TokenIndex> out;
    // Reads the node array directly instead of descending from the root, so the result does not
    // depend on the walk under test; sorting puts the apostrophes in source order whatever order
    // the nodes are stored in.
    for (NodeIndex k = 0; k < s.tree.size(); ++k) {
        if (s.tree[k].kind == NodeKind::Lifetime) out.push_back(s.tree[k].first_token);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Every token of `renamed` is the token at the same place of `original`, text
// and span alike, but the two tokens of each lifetime written anew, which are
// on the call site.
void expect_only_lifetimes_renamed(const TokenStream& original, const TokenStream& renamed) {
    // A renamed lifetime is still two tokens, so the counts must match at each level of nesting.
    // The loop indexes both streams with one `k`, which is why a mismatch has to stop here.
    ASSERT_EQ(original.size(), renamed.size());
    for (std::size_t k = 0; k < renamed.size(); ++k) {
        const TokenTree& was = original.trees[k];
        const TokenTree& now = renamed.trees[k];
        // The call-site span is what marks a token as written anew. For `&'x T` those are `'`,
        // recognised by itself, and `x`, recognised by the apostrophe before it. Their text is not
        // compared here; the caller's comparison with the expected source covers it.
        if (now.span().is_call_site()) {
            const bool apostrophe = was.punct() != nullptr && was.punct()->ch == '\'';
            const bool after_apostrophe = k > 0 && original.trees[k - 1].punct() != nullptr &&
                                          original.trees[k - 1].punct()->ch == '\'';
            EXPECT_TRUE(apostrophe || after_apostrophe) << "token " << k << ": " << to_string(was);
            continue;
        }
        EXPECT_EQ(now.span(), was.span()) << "token " << k << ": " << to_string(now);
        // Groups are compared piece by piece, since their text as a whole may differ by the
        // lifetimes inside. A group facing a token that is not one goes to the text comparison.
        if (now.group() != nullptr && was.group() != nullptr) {
            EXPECT_EQ(now.group()->delimiter, was.group()->delimiter) << "token " << k;
            expect_only_lifetimes_renamed(was.group()->stream, now.group()->stream);
        } else {
            EXPECT_EQ(to_string(now), to_string(was)) << "token " << k;
        }
    }
}

// Labels, binders, `'static` and `'_` are replaced like other lifetimes. Those in a macro's body
// stay, because the list comes from lifetime nodes and a macro's body has none.
TEST(PrintingWithLifetimesReplaced, ReplacesTheLifetimesGivenAndNothingElse) {
    const struct {
        const char* source;
        const char* renamed;
    } cases[] = {
        {"&'x Vec<T>", "&'renamed Vec<T>"},
        {"&T", "&T"},
        {"Cow<'_, 'static, str>", "Cow<'renamed, 'renamed, str>"},
        {"<T as Tr<'a>>::Assoc<'b>", "<T as Tr<'renamed>>::Assoc<'renamed>"},
        {"for<'y: 'z> fn(&'y u8) -> &'z u8",
         "for<'renamed: 'renamed> fn(&'renamed u8) -> &'renamed u8"},
        {"Box<dyn Fn(&'x u8) -> &'y u8 + 'z>",
         "Box<dyn Fn(&'renamed u8) -> &'renamed u8 + 'renamed>"},
        {"impl Tr + use<'c, T>", "impl Tr + use<'renamed, T>"},
        {"[u8; { 'l: loop { break 'l 1 } }]", "[u8; { 'renamed: loop { break 'renamed 1 } }]"},
        {"m!(&'x T)", "m!(&'x T)"},
        {"[&'x u8; n!('y)]", "[&'renamed u8; n!('y)]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const Syntax source = parsed_type(c.source);
        const TokenStream printed_before = velk::syntax::print(source, source.root);
        const TokenStream renamed = syntax::print_range(
            source, 0, static_cast<syntax::TokenIndex>(source.tokens.size()),
            every_lifetime(source), "renamed");
        // The expected text is parsed and printed as well, so both sides get their spacing from
        // the same printer and the table need not match its layout.
        const Syntax expected = parsed_type(c.renamed);
        EXPECT_EQ(to_string(renamed), to_string(velk::syntax::print(expected, expected.root)));
        // Text alone would not show a token that kept its spelling but lost its place in the
        // source, so spans are checked separately.
        expect_only_lifetimes_renamed(printed_before, renamed);
        // Printing reads the tree: it prints as before afterwards.
        EXPECT_EQ(to_string(velk::syntax::print(source, source.root)), to_string(printed_before));
    }
}

// How many times `log` holds `entry` as a whole entry.
std::size_t count_entries(const std::vector<std::string>& log, std::string_view entry) {
    std::size_t n = 0;
    for (const std::string& e : log) n += e == entry ? 1 : 0;
    return n;
}

// The walk recurses once per level of syntax; the parser's depth limit is
// what keeps that within the stack, so the deepest tree it accepts must be
// walked whole.
TEST(WalkDepth, DeepestAcceptedTreesAreWalkedWhole) {
    // With a depth of 2 the shapes give `&'a &'a u8` and `[&'a [&'a u8; 1]; 1]`. The first is one
    // flat run of tokens, the second nests a group per level.
    const struct {
        const char* name;
        std::string (*nested)(std::size_t depth);  // holds `depth` lifetimes `'a`
    } shapes[] = {
        {"references",
         [](std::size_t depth) {
             std::string out;
             for (std::size_t k = 0; k < depth; ++k) out += "&'a ";
             return out + "u8";
         }},
        {"arrays of references",
         [](std::size_t depth) {
             std::string out;
             for (std::size_t k = 0; k < depth; ++k) out += "[&'a ";
             out += "u8";
             for (std::size_t k = 0; k < depth; ++k) out += "; 1]";
             return out;
         }},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        // One repeat of a shape may use up more than one level of the parser's limit, so the
        // deepest accepted repeat count is searched for downwards from the limit. If nothing
        // parses, `depth` ends at 0 and `ty` still holds an error.
        std::size_t depth = syntax::kMaxDepth;
        Result<Syntax> ty = SpannedError{};
        for (; depth > 0; --depth) {
            ty = syntax::parse_type(lex(shape.nested(depth)).value());
            if (ty.ok()) break;
        }
        // Stops the test before `ty.value()` is read when the search came down too far, and keeps
        // it from passing on a shallow tree.
        ASSERT_GE(depth, syntax::kMaxDepth / 4);
        const Syntax& s = ty.value();

        std::vector<std::string> log;
        record(s, s.root, false, log);
        EXPECT_EQ(count_entries(log, "'a"), depth);

        // The library's own walk has to find as many lifetimes as the test's recursive one.
        const syntax::TypeWalk walk = syntax::walk_type(s.tree, s.tokens, s.root);
        EXPECT_EQ(walk.lifetimes.size(), depth);
        const TokenStream replaced =
            syntax::to_stream(replace_lifetime(syntax::TypeView(s, s.root), custom_lt("'renamed")));
        std::size_t renamed = 0;
        // Groups still to be visited are kept in a list instead of recursing. The pointers refer
        // into `replaced`, which must outlive the loop; the visiting order does not matter to a
        // count.
        std::vector<const TokenStream*> pending{&replaced};
        while (!pending.empty()) {
            const TokenStream* stream = pending.back();
            pending.pop_back();
            for (const TokenTree& tree : stream->trees) {
                // The apostrophe is a token of its own, so the identifier's text is compared
                // without it.
                if (const Ident* i = tree.ident()) renamed += i->text == "renamed";
                if (const Group* g = tree.group()) pending.push_back(&g->stream);
            }
        }
        EXPECT_EQ(renamed, depth);
    }
}

}  // namespace
