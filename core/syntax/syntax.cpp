#include "syntax/syntax.hpp"

#include "syntax/grammar.hpp"
#include "syntax/parse_with.hpp"
#include <cstdint>

#include "token/plain_array.hpp"
#include "token/str.hpp"
#include "token/utility.hpp"

namespace velk::syntax {

namespace syntax_detail {

// Walks a subtree with each node's children taken from the last, as the tree
// gives them without a list: what it finds comes in reverse, and finish()
// turns it round.
class Walker {
  public:
    Walker(const Tree& tree, const TokenBuffer& tokens) : tree_(tree), tokens_(tokens) {}

    TypeWalk found;

    void finish() {
        reverse(found.lifetimes);
        reverse(found.type_paths);
    }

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
        for (const NodeIndex child : tree_.reverse_children(node)) walk(child);
        bound_.truncate(scope);
    }

  private:
    static void reverse(PlainArray<std::uint32_t>& list) {
        for (std::size_t low = 0, high = list.size(); low + 1 < high; ++low, --high) {
            const std::uint32_t kept = list[low];
            list[low] = list[high - 1];
            list[high - 1] = kept;
        }
    }

    void declare_binders(NodeIndex node) {
        for (const NodeIndex binder : tree_.reverse_children(node)) {
            if (tree_[binder].kind != NodeKind::Binder) continue;
            for (const NodeIndex param : tree_.reverse_children(binder)) {
                const NodeIndex lifetime = tree_.child(param, NodeKind::Lifetime);
                bound_.push_back(tree_[tree_.expect(lifetime, NodeKind::Lifetime)].first_token + 1);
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
    syntax.keywords.resize(end, Kw::None);
    for (TokenIndex t = 0; t < end; ++t) {
        if (syntax.tokens[t].kind == TokenKind::Ident) {
            syntax.keywords[t] = classify_word(syntax.tokens.text(t));
        }
    }
    syntax.flags.resize(end, 0);
    ParseState state{&syntax.tokens, &syntax.keywords, &syntax.flags, &syntax.tree, 0};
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
    walker.finish();
    return velk::move(walker.found);
}

TokenIndex bare_ident(const Tree& tree, const TokenBuffer& tokens, NodeIndex type_path) {
    if (tree.child(type_path, NodeKind::QSelf) != kNoNode) return kNoToken;
    const NodeIndex path = tree.child(type_path, NodeKind::Path);
    if (path == kNoNode || tokens[tree[path].first_token].kind != TokenKind::Ident) return kNoToken;
    const NodeIndex segment = tree.sole_child(path);
    if (segment == kNoNode || tree[segment].subtree_size != 1) return kNoToken;
    return tree[segment].first_token;
}

}  // namespace velk::syntax
