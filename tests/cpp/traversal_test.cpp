#include "syntax/fold.hpp"
#include "syntax/visit.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lexer/lexer.hpp"

namespace {

using namespace velk;

// --- what a walk reaches -------------------------------------------------

// `Vec`, `a::b`, `::T`, and `<>::Item` for a path behind a qualified self type.
std::string describe_path(const Path& path) {
    std::string out = path.leading_colon ? "::" : "";
    for (std::size_t k = 0; k < path.segments.size(); ++k) {
        if (k > 0) out += "::";
        out += path.segments.items[k].ident.text;
    }
    return out;
}

std::string describe_type_path(const TypePath& ty) {
    return (ty.qself ? "<>" : "") + describe_path(ty.path);
}

std::string join(const std::vector<std::string>& log) {
    std::string out;
    for (const std::string& entry : log) out += (out.empty() ? "" : " ") + entry;
    return out;
}

// Logs, in walk order, every lifetime (`'x`), every type path (`Vec`) and
// every other path (`path:Iterator`), such as a trait bound's or a macro's.
class Recorder : public Visit {
public:
    std::vector<std::string> log;

    void visit_lifetime(const Lifetime& node) override {
        log.push_back(node.text());
        visit::visit_lifetime(*this, node);
    }
    void visit_type_path(const TypePath& node) override {
        log.push_back(describe_type_path(node));
        paths_of_type_paths_.insert(&node.path);
        visit::visit_type_path(*this, node);
    }
    void visit_path(const Path& node) override {
        if (!paths_of_type_paths_.contains(&node)) log.push_back("path:" + describe_path(node));
        visit::visit_path(*this, node);
    }

private:
    // A type path's own path is logged as the type path.
    std::unordered_set<const Path*> paths_of_type_paths_;
};

std::string visit_log(const Type& ty) {
    Recorder recorder;
    recorder.visit_type(ty);
    return join(recorder.log);
}

std::string visit_log(const DeriveInput& input) {
    Recorder recorder;
    recorder.visit_derive_input(input);
    return join(recorder.log);
}

// The folding counterpart of Recorder, for lifetimes and type paths alone.
class FoldRecorder : public Fold {
public:
    std::vector<std::string> log;

    Lifetime fold_lifetime(Lifetime node) override {
        log.push_back(node.text());
        return fold::fold_lifetime(*this, std::move(node));
    }
    TypePath fold_type_path(TypePath node) override {
        log.push_back(describe_type_path(node));
        return fold::fold_type_path(*this, std::move(node));
    }
};

std::string fold_log(const Type& ty) {
    FoldRecorder recorder;
    (void)recorder.fold_type(ty);
    return join(recorder.log);
}

std::string fold_log(const DeriveInput& input) {
    FoldRecorder recorder;
    (void)recorder.fold_derive_input(input);
    return join(recorder.log);
}

// A visit log less its `path:` entries: what FoldRecorder logs of the same tree.
std::string without_plain_paths(std::string_view log) {
    std::string out;
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find(' ', at);
        if (end == std::string_view::npos) end = log.size();
        const std::string_view entry = log.substr(at, end - at);
        at = end + 1;
        if (entry.starts_with("path:")) continue;
        if (!out.empty()) out += ' ';
        out += entry;
    }
    return out;
}

// Renames every lifetime it meets to `'renamed`, on a span of its own.
class RenameLifetimes : public Fold {
public:
    static constexpr Span kSpan = Span::compiler(77);

    Lifetime fold_lifetime(Lifetime) override { return Lifetime{kSpan, Ident("renamed", kSpan)}; }
};

// --- trees by hand --------------------------------------------------------

// Every token gets a span of its own, so that a test can tell which survived.
class TreeBuilder {
public:
    Span next_span() {
        const std::uint32_t at = offset_++;
        return Span::text(0, TextPos{at, 1, at}, at + 1);
    }
    Ident ident(std::string text) { return Ident(std::move(text), next_span()); }
    Lifetime lifetime(std::string name) { return Lifetime{next_span(), ident(std::move(name))}; }

    Path path(std::string name, std::vector<GenericArgument> args = {}) {
        PathSegment segment{ident(std::move(name)), {}};
        if (!args.empty()) {
            AngleBracketedGenericArguments angle;
            angle.lt_token = next_span();
            for (GenericArgument& arg : args) angle.args.push(std::move(arg));
            angle.gt_token = next_span();
            segment.arguments = std::move(angle);
        }
        Path out;
        out.segments.push(std::move(segment));
        return out;
    }
    Type path_type(std::string name, std::vector<GenericArgument> args = {}) {
        return Type{TypePath{std::nullopt, path(std::move(name), std::move(args))}};
    }
    Type reference(std::optional<Lifetime> lifetime, Type elem) {
        return Type{TypeReference{next_span(), std::move(lifetime), std::nullopt, std::move(elem)}};
    }
    // `name!(tokens)`
    Type macro(std::string name, TokenStream tokens) {
        Group body{Delimiter::Parenthesis, std::move(tokens), next_span()};
        return Type{TypeMacro{Macro{path(std::move(name)), next_span(), std::move(body)}}};
    }
    // `'name` as the two tokens a lexer makes of it.
    TokenStream lifetime_tokens(std::string name) {
        TokenStream out;
        out.push(Punct{'\'', Spacing::Joint, next_span()});
        out.push(ident(std::move(name)));
        return out;
    }

private:
    std::uint32_t offset_ = 0;
};

GenericArgument type_arg(Type ty) { return GenericArgument{Box<Type>(std::move(ty))}; }
GenericArgument lifetime_arg(Lifetime lt) { return GenericArgument{std::move(lt)}; }

const TypePath& as_type_path(const Type& ty) { return std::get<TypePath>(ty.value); }
const TypeReference& as_reference(const Type& ty) { return velk::get_node<TypeReference>(ty.value); }

TEST(TraversalByHand, ReferenceReachesLifetimeThenReferencedTypeAndItsArguments) {
    TreeBuilder b;
    // &'x Cow<'y, T>
    const Type ty = b.reference(b.lifetime("x"), b.path_type("Cow", {lifetime_arg(b.lifetime("y")),
                                                                     type_arg(b.path_type("T"))}));
    EXPECT_EQ(visit_log(ty), "'x Cow 'y T");

    FoldRecorder folder;
    (void)folder.fold_type(ty);
    EXPECT_EQ(join(folder.log), "'x Cow 'y T");
}

TEST(TraversalByHand, FoldReplacesLifetimesAndKeepsEveryOtherSpanAndTheSourceTree) {
    TreeBuilder b;
    // &'x Cow<'y, T>
    const Type source = b.reference(
        b.lifetime("x"),
        b.path_type("Cow", {lifetime_arg(b.lifetime("y")), type_arg(b.path_type("T"))}));
    const Type before = source;

    RenameLifetimes renamer;
    const Type folded = renamer.fold_type(source);

    EXPECT_EQ(visit_log(folded), "'renamed Cow 'renamed T");
    EXPECT_EQ(visit_log(source), "'x Cow 'y T");

    const TypeReference& ref = as_reference(folded);
    EXPECT_EQ(ref.lifetime->apostrophe, RenameLifetimes::kSpan);
    EXPECT_EQ(ref.lifetime->ident.span, RenameLifetimes::kSpan);
    EXPECT_EQ(ref.and_token, as_reference(before).and_token);

    const PathSegment& cow = as_type_path(*ref.elem).path.segments.items[0];
    const PathSegment& cow_before = as_type_path(*as_reference(before).elem).path.segments.items[0];
    EXPECT_EQ(cow.ident.span, cow_before.ident.span);
    const auto& args = velk::get_node<AngleBracketedGenericArguments>(cow.arguments);
    const auto& args_before = velk::get_node<AngleBracketedGenericArguments>(cow_before.arguments);
    EXPECT_EQ(args.lt_token, args_before.lt_token);
    EXPECT_EQ(args.gt_token, args_before.gt_token);
    EXPECT_EQ(args.args.puncts, args_before.args.puncts);
    const Type& t = *std::get<Box<Type>>(args.args.items[1].value);
    const Type& t_before = *std::get<Box<Type>>(args_before.args.items[1].value);
    EXPECT_EQ(as_type_path(t).path.segments.items[0].ident.span,
              as_type_path(t_before).path.segments.items[0].ident.span);
}

TEST(TraversalByHand, MacroBodyIsNeitherVisitedNorFolded) {
    TreeBuilder b;
    // m!('x T)
    TokenStream body = b.lifetime_tokens("x");
    body.push(b.ident("T"));
    const Type source = b.macro("m", body);

    EXPECT_EQ(visit_log(source), "path:m");

    RenameLifetimes renamer;
    const Type folded = renamer.fold_type(source);
    const Group& group = velk::get_node<TypeMacro>(folded.value).mac.body;
    ASSERT_TRUE(same_tokens(group.stream, body));
    for (std::size_t k = 0; k < body.size(); ++k) {
        EXPECT_EQ(group.stream.trees[k].span(), body.trees[k].span()) << "token " << k;
    }
}

// --- parsed trees ---------------------------------------------------------

template <class Node>
Node parsed(std::string_view source, Result<Node> (*parse)(const TokenStream&)) {
    Result<TokenStream> tokens = lex(source);
    if (const auto* error = std::get_if<SpannedError>(&tokens)) {
        ADD_FAILURE() << "cannot lex `" << source << "`: " << error->messages.at(0).text;
        return Node{};
    }
    Result<Node> node = parse(std::get<TokenStream>(tokens));
    if (const auto* error = std::get_if<SpannedError>(&node)) {
        ADD_FAILURE() << "cannot parse `" << source << "`: " << error->messages.at(0).text;
        return Node{};
    }
    return std::get<Node>(std::move(node));
}

Type parsed_type(std::string_view source) {
    return parsed<Type>(source, static_cast<Result<Type> (*)(const TokenStream&)>(&parse_type));
}

DeriveInput parsed_derive_input(std::string_view source) {
    return parsed<DeriveInput>(source, &parse_derive_input);
}

struct WalkCase {
    const char* source;
    const char* reached;  // as Recorder logs it
};

// Both traversals must reach the same lifetimes and type paths in the same
// order, so the folding one is checked against the same table.
template <class Node>
void expect_walks(const std::vector<WalkCase>& cases, Node (*parse)(std::string_view)) {
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.source);
        const Node node = parse(c.source);
        EXPECT_EQ(visit_log(node), c.reached);
        EXPECT_EQ(fold_log(node), without_plain_paths(c.reached));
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

TEST(TraversalOrder, QualifiedSelfTypeComesFirstAndItsTraitIsAPlainPath) {
    expect_walks(
        {
            {"<T as Iterator<Item = &'y U>>::Item", "<>::Item T path:Iterator 'y U"},
            {"<T>::Assoc", "<>::Assoc T"},
            {"<Vec<T> as a::Tr>::Assoc<'x>", "<>::Assoc Vec T path:a::Tr 'x"},
        },
        &parsed_type);
}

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

// Every token of `folded` is the token at the same place of `original`, text and
// span alike, but the two tokens of each lifetime that `RenameLifetimes` made.
void expect_only_lifetimes_renamed(const TokenStream& original, const TokenStream& folded) {
    ASSERT_EQ(original.size(), folded.size());
    for (std::size_t k = 0; k < folded.size(); ++k) {
        const TokenTree& was = original.trees[k];
        const TokenTree& now = folded.trees[k];
        if (now.span() == RenameLifetimes::kSpan) {
            const bool apostrophe = was.punct() != nullptr && was.punct()->ch == '\'';
            const bool after_apostrophe = k > 0 && original.trees[k - 1].punct() != nullptr &&
                                          original.trees[k - 1].punct()->ch == '\'';
            EXPECT_TRUE(apostrophe || after_apostrophe) << "token " << k << ": " << to_string(was);
            continue;
        }
        EXPECT_EQ(now.span(), was.span()) << "token " << k << ": " << to_string(now);
        if (now.group() != nullptr && was.group() != nullptr) {
            EXPECT_EQ(now.group()->delimiter, was.group()->delimiter) << "token " << k;
            expect_only_lifetimes_renamed(was.group()->stream, now.group()->stream);
        } else {
            EXPECT_EQ(to_string(now), to_string(was)) << "token " << k;
        }
    }
}

TEST(FoldRenamingLifetimes, ReplacesEveryReachedLifetimeAndNothingElse) {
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
        const Type source = parsed_type(c.source);
        const TokenStream printed_before = to_tokens(source);

        RenameLifetimes renamer;
        const TokenStream folded = to_tokens(renamer.fold_type(source));

        EXPECT_EQ(to_string(folded), to_string(to_tokens(parsed_type(c.renamed))));
        expect_only_lifetimes_renamed(printed_before, folded);
        // The folder worked on a copy: the tree it was given prints as before.
        const TokenStream printed_after = to_tokens(source);
        EXPECT_EQ(to_string(printed_after), to_string(printed_before));
        expect_only_lifetimes_renamed(printed_before, printed_after);
    }
}

// How many times `log` holds `entry` as a whole entry.
std::size_t count_entries(const std::vector<std::string>& log, std::string_view entry) {
    std::size_t n = 0;
    for (const std::string& e : log) n += e == entry ? 1 : 0;
    return n;
}

// The traversals recurse once per level of syntax; the parser's depth limit is
// what keeps that within the stack, so the deepest tree it accepts must be
// walked whole.
TEST(TraversalDepth, DeepestAcceptedTreesAreWalkedWhole) {
    const struct {
        const char* name;
        std::string (*nested)(std::size_t depth);  // holds `depth` lifetimes `'a`
    } shapes[] = {
        {"references", [](std::size_t depth) {
             std::string out;
             for (std::size_t k = 0; k < depth; ++k) out += "&'a ";
             return out + "u8";
         }},
        {"arrays of references", [](std::size_t depth) {
             std::string out;
             for (std::size_t k = 0; k < depth; ++k) out += "[&'a ";
             out += "u8";
             for (std::size_t k = 0; k < depth; ++k) out += "; 1]";
             return out;
         }},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::size_t depth = kMaxSyntaxDepth;
        Result<Type> ty = SpannedError{};
        for (; depth > 0; --depth) {
            ty = parse_type(std::get<TokenStream>(lex(shape.nested(depth))));
            if (std::holds_alternative<Type>(ty)) break;
        }
        ASSERT_GE(depth, kMaxSyntaxDepth / 4);

        Recorder recorder;
        recorder.visit_type(std::get<Type>(ty));
        EXPECT_EQ(count_entries(recorder.log, "'a"), depth);

        RenameLifetimes renamer;
        FoldRecorder after;
        (void)after.fold_type(renamer.fold_type(std::get<Type>(ty)));
        EXPECT_EQ(count_entries(after.log, "'renamed"), depth);
        EXPECT_EQ(count_entries(after.log, "'a"), 0u);
    }
}

}  // namespace
