#include "syntax/syntax.hpp"

#include "syntax/grammar.hpp"
#include "syntax/parse_with.hpp"
#include "token/plain_array.hpp"
#include "token/str.hpp"
#include "token/utility.hpp"

namespace velk::syntax {

namespace syntax_detail {

class Walker {
  public:
    Walker(const Tree& tree, const TokenBuffer& tokens) : tree_(tree), tokens_(tokens) {}

    TypeWalk found;

    void walk(NodeIndex node) {
        const NodeKind kind = tree_[node].kind;
        const std::size_t scope = bound_.size();
        if (kind == NodeKind::TypeBareFn || kind == NodeKind::TraitBound ||
            kind == NodeKind::TypePredicate) {
            declare_binders(node);
        }
        if (kind == NodeKind::Lifetime) {
            const TokenIndex apostrophe = tree_[node].first_token;
            if (!binds(tokens_.text(apostrophe + 1))) found.lifetimes.push_back(apostrophe);
        } else if (kind == NodeKind::TypePath) {
            found.type_paths.push_back(node);
        }
        for (const NodeIndex child : tree_.children(node)) walk(child);
        bound_.truncate(scope);
    }

  private:
    void declare_binders(NodeIndex node) {
        for (const NodeIndex binder : tree_.children(node)) {
            if (tree_[binder].kind != NodeKind::Binder) continue;
            for (const NodeIndex param : tree_.children(binder)) {
                const NodeIndex lifetime = tree_.child(param, NodeKind::Lifetime);
                bound_.push_back(tree_[lifetime].first_token + 1);
            }
        }
    }

    [[nodiscard]] bool binds(Str name) const {
        for (const TokenIndex bound : bound_) {
            if (tokens_.text(bound) == name) return true;
        }
        return false;
    }

    const Tree& tree_;
    const TokenBuffer& tokens_;
    // The names the binders around the node declare, as their identifiers.
    PlainArray<TokenIndex> bound_;
};

Result<Syntax> parse_with(TokenBuffer tokens, ReadNode read) {
    Syntax syntax;
    syntax.tokens = velk::move(tokens);
    const auto end = static_cast<TokenIndex>(syntax.tokens.size());
    // A declaration has a few more nodes than tokens (a type path is a path,
    // a segment and the type): growing past an exact reserve would hold the
    // old array and one twice its size at once.
    syntax.tree.reserve(end + end / 4);
    syntax.flags.resize(end, 0);
    ParseState state{&syntax.tokens, &syntax.flags, &syntax.tree, 0};
    Parser input(state, 0, end, Span::call_site());
    try {
        syntax.root = read(input);
        input.expect_end();
        return syntax;
    } catch (ParseError& e) {
        return velk::move(e.error);
    }
}

}  // namespace syntax_detail

Result<Syntax> parse_declaration(TokenBuffer tokens) {
    return syntax_detail::parse_with(velk::move(tokens), grammar::parse_derive_input);
}

Result<Syntax> parse_where_predicate(TokenBuffer tokens) {
    return syntax_detail::parse_with(velk::move(tokens), grammar::parse_where_predicate);
}

TypeWalk walk_type(const Tree& tree, const TokenBuffer& tokens, NodeIndex node) {
    syntax_detail::Walker walker(tree, tokens);
    walker.walk(node);
    return velk::move(walker.found);
}

TokenIndex bare_ident(const Tree& tree, const TokenBuffer& tokens, NodeIndex type_path) {
    if (tree.child(type_path, NodeKind::QSelf) != kNoNode) return kNoToken;
    const NodeIndex path = tree.child(type_path, NodeKind::Path);
    if (path == kNoNode || tokens[tree[path].first_token].kind != TokenKind::Ident) return kNoToken;
    const PlainArray<NodeIndex> segments = tree.children(path);
    if (segments.size() != 1 || tree[segments[0]].subtree_size != 1) return kNoToken;
    return tree[segments[0]].first_token;
}

}  // namespace velk::syntax
