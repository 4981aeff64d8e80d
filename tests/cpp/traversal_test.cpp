#include "syntax/fold.hpp"
#include "syntax/visit.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
        own_path_of_type_path_ = &node.path;
        visit::visit_type_path(*this, node);
    }
    void visit_path(const Path& node) override {
        if (&node != own_path_of_type_path_) log.push_back("path:" + describe_path(node));
        visit::visit_path(*this, node);
    }

private:
    const Path* own_path_of_type_path_ = nullptr;
};

std::string visit_log(const Type& ty) {
    Recorder recorder;
    recorder.visit_type(ty);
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
        return Span::text(0, TextPos{at, 1, at}, TextPos{at + 1, 1, at + 1});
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
        return Type{TypeMacro{Macro{path(std::move(name)), next_span(),
                                    Group{Delimiter::Parenthesis, std::move(tokens), next_span()}}}};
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
const TypeReference& as_reference(const Type& ty) { return std::get<TypeReference>(ty.value); }

TEST(TraversalByHand, ReferenceReachesLifetimeThenReferencedTypeAndItsArguments) {
    TreeBuilder b;
    // &'x Cow<'y, T>
    const Type ty = b.reference(
        b.lifetime("x"), b.path_type("Cow", {lifetime_arg(b.lifetime("y")), type_arg(b.path_type("T"))}));
    EXPECT_EQ(visit_log(ty), "'x Cow 'y T");

    FoldRecorder folder;
    (void)folder.fold_type(ty);
    EXPECT_EQ(join(folder.log), "'x Cow 'y T");
}

TEST(TraversalByHand, FoldReplacesLifetimesAndKeepsEveryOtherSpanAndTheSourceTree) {
    TreeBuilder b;
    // &'x Cow<'y, T>
    const Type source = b.reference(
        b.lifetime("x"), b.path_type("Cow", {lifetime_arg(b.lifetime("y")), type_arg(b.path_type("T"))}));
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
    const auto& args = std::get<AngleBracketedGenericArguments>(cow.arguments);
    const auto& args_before = std::get<AngleBracketedGenericArguments>(cow_before.arguments);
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
    const Group& group = std::get<TypeMacro>(folded.value).mac.body;
    ASSERT_TRUE(same_tokens(group.stream, body));
    for (std::size_t k = 0; k < body.size(); ++k) {
        EXPECT_EQ(group.stream.trees[k].span(), body.trees[k].span()) << "token " << k;
    }
}

}  // namespace
