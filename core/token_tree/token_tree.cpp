/*
 * Gathers trees into streams, writes them as text and compares them. Writing and comparing each
 * use a pair of overloads, one for a stream and one for a tree, that call each other down through
 * the groups, so call depth follows nesting depth. to_string and same_tokens are the ways into
 * those pairs.
 */
#include "token_tree/token_tree.hpp"

#include <iterator>

namespace velk {

void TokenStream::push(TokenTree tree) { trees.push_back(std::move(tree)); }

void TokenStream::append(const TokenStream& other) {
    trees.insert(trees.end(), other.trees.begin(), other.trees.end());
}

void TokenStream::append(TokenStream&& other) {
    // With nothing to keep, the other vector is taken over whole and no tree is moved singly. On
    // either path `other` is moved from, so its trees must not be relied on afterwards.
    if (trees.empty()) {
        trees = std::move(other.trees);
        return;
    }
    // Not reserve(size + n): an exact reserve on every append would copy the
    // whole stream each time, and emitters append per field and per variant.
    trees.insert(trees.end(), std::make_move_iterator(other.trees.begin()),
                 std::make_move_iterator(other.trees.end()));
}

Span TokenTree::span() const {
    // Compiles only while every alternative of the variant has a `span` member of the same type.
    return std::visit([](const auto& n) { return n.span; }, node);
}

namespace token_detail {

void write(const TokenStream& stream, std::string& out);

void write(const TokenTree& tree, std::string& out) {
    if (const Ident* i = tree.ident()) {
        out += i->text;
    } else if (const Punct* p = tree.punct()) {
        out += p->ch;
    } else if (const Literal* l = tree.literal()) {
        out += l->text;
    } else {
        const Group& g = *tree.group();
        // Both tables are indexed by the delimiter's numeric value, so their entries must keep the
        // enumerators' order.
        static constexpr const char* open[] = {"(", "{", "[", ""};
        static constexpr const char* close[] = {")", "}", "]", ""};
        const auto d = static_cast<std::size_t>(g.delimiter);
        out += open[d];
        // An empty group comes out as `()`, one with contents as `( a b )`; a None group adds
        // neither marks nor padding.
        if (!g.stream.empty()) {
            if (g.delimiter != Delimiter::None) out += ' ';
            write(g.stream, out);
            if (g.delimiter != Delimiter::None) out += ' ';
        }
        out += close[d];
    }
}

void write(const TokenStream& stream, std::string& out) {
    for (std::size_t k = 0; k < stream.trees.size(); ++k) {
        const TokenTree& t = stream.trees[k];
        write(t, out);
        const Punct* p = t.punct();
        const bool joint = p != nullptr && p->spacing == Spacing::Joint;
        // A joint `-` followed by `>` and `T` gives `-> T`. Nothing is added after the last tree.
        if (k + 1 < stream.trees.size() && !joint) out += ' ';
    }
}

bool same(const TokenTree& a, const TokenTree& b);

bool same(const TokenStream& a, const TokenStream& b) {
    if (a.trees.size() != b.trees.size()) return false;
    for (std::size_t k = 0; k < a.trees.size(); ++k) {
        if (!same(a.trees[k], b.trees[k])) return false;
    }
    return true;
}

bool same(const TokenTree& a, const TokenTree& b) {
    // Must come first: once the indices match, `b` holds the same alternative as `a`, so its
    // accessors below cannot return null. Origins are left out of the comparison, like spans.
    if (a.node.index() != b.node.index()) return false;
    if (const Ident* i = a.ident()) return i->text == b.ident()->text;
    if (const Punct* p = a.punct()) return p->ch == b.punct()->ch && p->spacing == b.punct()->spacing;
    if (const Literal* l = a.literal()) return l->text == b.literal()->text;
    const Group& g = *a.group();
    const Group& h = *b.group();
    return g.delimiter == h.delimiter && same(g.stream, h.stream);
}

}  // namespace token_detail

std::string to_string(const TokenStream& stream) {
    std::string out;
    token_detail::write(stream, out);
    return out;
}

std::string to_string(const TokenTree& tree) {
    std::string out;
    token_detail::write(tree, out);
    return out;
}

bool same_tokens(const TokenStream& a, const TokenStream& b) { return token_detail::same(a, b); }

}  // namespace velk
