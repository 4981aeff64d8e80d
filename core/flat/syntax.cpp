/*
 * Turns token buffers into syntax trees and answers questions about the types in them. Each parse
 * entry hands one grammar function to a shared driver, which returns either the finished tree with
 * its root or the error raised on the way. The type queries work on such a tree together with the
 * buffer it was parsed from, because nodes hold token indices and names are read back from the
 * tokens. One recursive walk gathers lifetimes and type paths, and the queries then filter or
 * replace what it found.
 */
#include "flat/syntax.hpp"

#include <algorithm>
#include <string>

#include "flat/grammar.hpp"

namespace velk::flat {

namespace syntax_detail {

// Runs `read` over the tokens [first, end). Grammar functions report failure by throwing
// ParseError, which is turned into the Result's error here; any other exception passes through to
// the caller.
template <class Read>
[[nodiscard]] Result<Parsed> parse_with(TokenBuffer& tokens, TokenIndex first, TokenIndex end,
                                        Read read) {
    Parsed parsed;
    parsed.tree.reserve(end - first);
    ParseState state{&tokens, &parsed.tree, 0};
    Parser input(state, first, end, Span::call_site());
    try {
        parsed.root = read(input);
        // A grammar function may stop early: for `1, 2` parse_expr returns before the comma, and
        // without this check the rest would be dropped silently.
        input.expect_end();
        return parsed;
    } catch (ParseError& e) {
        return std::move(e.error);
    }
}

// The walk both operations share: every lifetime and type path of a type in
// source order, with the names the binders around them declare.
class TypeWalk {
  public:
    TypeWalk(const Tree& tree, const TokenBuffer& tokens) : tree_(tree), tokens_(tokens) {}

    std::vector<TokenIndex> lifetimes;     // own lifetimes: their apostrophes
    std::vector<NodeIndex> type_paths;     // every type path reached

    void walk(NodeIndex node) {
        const NodeKind kind = tree_[node].kind;
        // Names declared at this node hold for its subtree only, so the list is cut back to this
        // length on leaving. In `(for<'a> fn(&'a T), &'a U)` the first two `'a` are bound, while
        // the last is reported as the type's own.
        const std::size_t scope = bound_.size();
        if (kind == NodeKind::TypeBareFn || kind == NodeKind::TraitBound) declare_binders(node);
        if (kind == NodeKind::Lifetime) {
            const TokenIndex apostrophe = tree_[node].first_token;
            // A lifetime is two tokens, the apostrophe and then its name. Each use is recorded,
            // repeats included, since replacing needs all the positions.
            if (!binds(tokens_.text(apostrophe + 1))) lifetimes.push_back(apostrophe);
        } else if (kind == NodeKind::TypePath) {
            type_paths.push_back(node);
        }
        for (const NodeIndex child : tree_.children(node)) walk(child);
        bound_.resize(scope);
    }

  private:
    // Runs before the children are walked, so the `'a` inside `for<'a>` itself already counts as
    // bound. Deeper binders wait until the walk reaches their own node.
    void declare_binders(NodeIndex node) {
        for (const NodeIndex binder : tree_.children(node)) {
            if (tree_[binder].kind != NodeKind::Binder) continue;
            for (const NodeIndex param : tree_.children(binder)) {
                if (tree_[param].kind != NodeKind::LifetimeParam) continue;
                const NodeIndex lifetime = tree_.child(param, NodeKind::Lifetime);
                bound_.push_back(tokens_.text(tree_[lifetime].first_token + 1));
            }
        }
    }

    [[nodiscard]] bool binds(std::string_view name) const {
        return std::find(bound_.begin(), bound_.end(), name) != bound_.end();
    }

    const Tree& tree_;
    const TokenBuffer& tokens_;
    // Views into the token text, innermost binder last; the buffer must stay unchanged during the
    // walk.
    std::vector<std::string_view> bound_;
};

// Only a lone identifier can be a type parameter: `T::Item`, `::T`, `T<>`
// and `<X>::T` name something else.
[[nodiscard]] TokenIndex bare_ident(const Tree& tree, const TokenBuffer& tokens, NodeIndex type_path) {
    if (tree.child(type_path, NodeKind::QSelf) != kNoNode) return kNoToken;
    const NodeIndex path = tree.child(type_path, NodeKind::Path);
    if (path == kNoNode || tokens[tree[path].first_token].kind != TokenKind::Ident) return kNoToken;
    const std::vector<NodeIndex> segments = tree.children(path);
    // `T::Item` fails on its two segments, and `T<>` on a segment with nodes below it.
    if (segments.size() != 1 || tree[segments[0]].subtree_size != 1) return kNoToken;
    return tree[segments[0]].first_token;
}

}  // namespace syntax_detail

Result<Parsed> parse_declaration(TokenBuffer& tokens) {
    return syntax_detail::parse_with(tokens, 0, static_cast<TokenIndex>(tokens.size()),
                                     [](Parser& input) { return grammar::parse_derive_input(input); });
}

Result<Parsed> parse_where_predicate(TokenBuffer& tokens, TokenIndex first, TokenIndex end) {
    return syntax_detail::parse_with(tokens, first, end, [](Parser& input) {
        return grammar::parse_where_predicate(input);
    });
}

Result<Parsed> parse_type(TokenBuffer& tokens) {
    return syntax_detail::parse_with(tokens, 0, static_cast<TokenIndex>(tokens.size()),
                                     [](Parser& input) { return grammar::parse_type(input); });
}

namespace syntax_detail {

// Entries that read a form without giving back a node of their own: the
// root is the last node they completed, covering what they read.
template <class Read>
[[nodiscard]] Result<Parsed> parse_whole(TokenBuffer& tokens, Read read) {
    return parse_with(tokens, 0, static_cast<TokenIndex>(tokens.size()), [&](Parser& input) {
        // The root is an Expr node for patterns and blocks too, so its kind does not tell which
        // form was read.
        const Tree::Marker start = input.start();
        read(input);
        return input.finish(start, NodeKind::Expr);
    });
}

}  // namespace syntax_detail

Result<Parsed> parse_expr(TokenBuffer& tokens) {
    return syntax_detail::parse_whole(tokens, [](Parser& input) { grammar::parse_expr(input); });
}

Result<Parsed> parse_pat(TokenBuffer& tokens) {
    return syntax_detail::parse_whole(tokens, [](Parser& input) { grammar::parse_pat(input); });
}

Result<Parsed> parse_block(TokenBuffer& tokens) {
    return syntax_detail::parse_whole(tokens, [](Parser& input) { grammar::parse_block(input); });
}

// An explicit `'static` is listed as well; check_type_for_parameters filters it out itself.
std::vector<TokenIndex> own_lifetimes(const Tree& tree, const TokenBuffer& tokens, NodeIndex type) {
    syntax_detail::TypeWalk walk(tree, tokens);
    walk.walk(type);
    return std::move(walk.lifetimes);
}

TokenStream replace_lifetimes(const Tree& tree, const TokenBuffer& tokens, NodeIndex type,
                              std::string_view lifetime) {
    // Accepts the name with or without its apostrophe: `'de` and `de` both give `de`.
    const std::string_view name = lifetime.substr(!lifetime.empty() && lifetime[0] == '\'' ? 1 : 0);
    return print_range(tokens, tree[type].first_token, tree[type].end_token,
                       own_lifetimes(tree, tokens, type), name);
}

// First: whether one of `params` occurs as a bare type. Second: whether an unbound lifetime other
// than `'static` occurs. With `T` as the parameter, `Cow<'a, T>` gives {true, true} and `&'static
// str` gives {false, false}.
std::pair<bool, bool> check_type_for_parameters(const Tree& tree, const TokenBuffer& tokens,
                                                NodeIndex type,
                                                const std::vector<std::string_view>& params) {
    syntax_detail::TypeWalk walk(tree, tokens);
    walk.walk(type);
    bool saw_param = false;
    for (const NodeIndex path : walk.type_paths) {
        const TokenIndex ident = syntax_detail::bare_ident(tree, tokens, path);
        if (ident == kNoToken) continue;
        if (std::find(params.begin(), params.end(), tokens.text(ident)) != params.end()) {
            saw_param = true;
        }
    }
    bool saw_nonstatic = false;
    for (const TokenIndex apostrophe : walk.lifetimes) {
        if (tokens.text(apostrophe + 1) != "static") saw_nonstatic = true;
    }
    return {saw_param, saw_nonstatic};
}

}  // namespace velk::flat
