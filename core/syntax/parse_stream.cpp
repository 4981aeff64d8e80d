/*
 * Walks a borrowed list of token trees with one index, which parsers move forward by taking tokens
 * and back only by rewinding. The peek functions test tokens without moving or throwing, and the
 * expect functions peek first and then advance, so a failed expectation leaves the cursor on the
 * offending token. Failures end in `error_at`, which throws `ParseError`. A group is a single tree
 * here; entering it yields a second stream over its contents that shares the parent's context, and
 * with it the nesting depth.
 */
#include "syntax/parse_stream.hpp"

#include <array>

namespace velk {

bool is_keyword(std::string_view text) {
    static constexpr std::array<std::string_view, 52> keywords = {
        "as",     "break",  "const",    "continue", "crate",   "else",   "enum",  "extern",
        "false",  "fn",     "for",      "if",       "impl",    "in",     "let",   "loop",
        "match",  "mod",    "move",     "mut",      "pub",     "ref",    "return", "self",
        "Self",   "static", "struct",   "super",    "trait",   "true",   "type",  "unsafe",
        "use",    "where",  "while",    "async",    "await",   "dyn",    "abstract", "become",
        "box",    "do",     "final",    "macro",    "override", "priv",  "typeof", "unsized",
        "virtual", "yield", "try",      "gen"};
    for (std::string_view k : keywords) {
        if (k == text) return true;
    }
    return false;
}

DepthGuard::DepthGuard(ParseStream& input) : ctx_(&input.context()) {
    // A destructor does not run for an object whose constructor throws, so the count is undone by
    // hand: at depth 256 the next guard raises it to 257, puts it back to 256 and throws.
    if (++ctx_->depth > kMaxSyntaxDepth) {
        --ctx_->depth;
        input.error("syntax nested deeper than the limit of " + std::to_string(kMaxSyntaxDepth) +
                    " levels");
    }
}

DepthGuard::~DepthGuard() { --ctx_->depth; }

// Only pointers to the trees and the context are kept, so both must outlive the stream.
ParseStream::ParseStream(const TokenStream& tokens, Span end_span, ParseContext& ctx)
    : trees_(&tokens.trees), end_span_(end_span), ctx_(&ctx) {}

const TokenTree* ParseStream::peek(std::size_t n) const {
    return pos_ + n < trees_->size() ? &(*trees_)[pos_ + n] : nullptr;
}

bool ParseStream::peek_punct(char c, std::size_t n) const {
    const TokenTree* t = peek(n);
    return t != nullptr && t->punct() != nullptr && t->punct()->ch == c;
}

bool ParseStream::peek_op(std::string_view op) const {
    for (std::size_t k = 0; k < op.size(); ++k) {
        const TokenTree* t = peek(k);
        const Punct* p = t != nullptr ? t->punct() : nullptr;
        if (p == nullptr || p->ch != op[k]) return false;
        // The last character's spacing is left unchecked, so `..` also matches at the start of
        // `..=`; callers that accept both must test the longer operator first.
        if (k + 1 < op.size() && p->spacing != Spacing::Joint) return false;
    }
    return true;
}

bool ParseStream::peek_ident(std::string_view text, std::size_t n) const {
    const TokenTree* t = peek(n);
    return t != nullptr && t->ident() != nullptr && t->ident()->text == text;
}

bool ParseStream::peek_any_ident(std::size_t n) const {
    const TokenTree* t = peek(n);
    return t != nullptr && t->ident() != nullptr;
}

bool ParseStream::peek_plain_ident(std::size_t n) const {
    const TokenTree* t = peek(n);
    return t != nullptr && t->ident() != nullptr && !is_keyword(t->ident()->text);
}

bool ParseStream::peek_lifetime(std::size_t n) const {
    const TokenTree* t = peek(n);
    const Punct* p = t != nullptr ? t->punct() : nullptr;
    return p != nullptr && p->ch == '\'' && p->spacing == Spacing::Joint && peek_any_ident(n + 1);
}

bool ParseStream::peek_literal(std::size_t n) const {
    const TokenTree* t = peek(n);
    return t != nullptr && t->literal() != nullptr;
}

bool ParseStream::peek_group(Delimiter d, std::size_t n) const {
    const TokenTree* t = peek(n);
    return t != nullptr && t->group() != nullptr && t->group()->delimiter == d;
}

const TokenTree& ParseStream::advance() {
    if (at_end()) expected("a token");
    return (*trees_)[pos_++];
}

Span ParseStream::expect_punct(char c) {
    if (!peek_punct(c)) expected(std::string("`") + c + "`");
    return advance().punct()->span;
}

Span2 ParseStream::expect_op2(std::string_view op) {
    if (!peek_op(op)) expected("`" + std::string(op) + "`");
    Span2 spans;
    // Takes one token per element of `spans`, while `peek_op` has checked only `op.size()` of
    // them, so `op` must be exactly as long as the array.
    for (Span& s : spans) s = advance().punct()->span;
    return spans;
}

Span3 ParseStream::expect_op3(std::string_view op) {
    if (!peek_op(op)) expected("`" + std::string(op) + "`");
    Span3 spans;
    for (Span& s : spans) s = advance().punct()->span;
    return spans;
}

Span ParseStream::expect_keyword(std::string_view keyword) {
    if (!peek_ident(keyword)) expected("`" + std::string(keyword) + "`");
    return advance().ident()->span;
}

Ident ParseStream::expect_plain_ident() {
    if (!peek_plain_ident()) {
        // `error` throws, so the plain "expected identifier" below is reached only when the token
        // is no identifier at all or the input has ended.
        if (peek_any_ident()) error("expected identifier, found keyword `" + peek()->ident()->text + "`");
        expected("identifier");
    }
    return *advance().ident();
}

Ident ParseStream::expect_any_ident() {
    if (!peek_any_ident()) expected("identifier");
    return *advance().ident();
}

Literal ParseStream::expect_literal() {
    if (!peek_literal()) expected("literal");
    return *advance().literal();
}

const Group& ParseStream::expect_group(Delimiter d) {
    // Indexed by the numeric value of `Delimiter`, so the order must follow that enum.
    static constexpr const char* names[] = {"parentheses", "curly braces", "square brackets",
                                            "invisible group"};
    if (!peek_group(d)) expected(names[static_cast<std::size_t>(d)]);
    return *advance().group();
}

// The parent's cursor is already past the group on return, so leftover tokens inside go unnoticed
// unless the caller runs `expect_end` on the returned stream. Entering does not itself add to the
// depth; that takes a `DepthGuard`.
ParseStream ParseStream::enter_group(Delimiter d, Span& group_span) {
    const Group& g = expect_group(d);
    group_span = g.span;
    return ParseStream(g.stream, g.span, *ctx_);
}

void ParseStream::expect_end() const {
    if (!at_end()) error("unexpected token");
}

Span ParseStream::cursor_span() const {
    const TokenTree* t = peek();
    return t != nullptr ? t->span() : end_span_;
}

void ParseStream::error(std::string message) const { error_at(cursor_span(), std::move(message)); }

void ParseStream::error_at(Span span, std::string message) const {
    throw ParseError(SpannedError::at(span, std::move(message)));
}

void ParseStream::expected(std::string_view what) const {
    if (at_end()) error("unexpected end of input, expected " + std::string(what));
    error("expected " + std::string(what));
}

// The range is half-open: with `mark` 2 and the cursor at 5, trees 2, 3 and 4 are copied. `mark`
// must not lie past the cursor.
TokenStream ParseStream::tokens_since(std::size_t mark) const {
    TokenStream out;
    out.trees.assign(trees_->begin() + static_cast<std::ptrdiff_t>(mark),
                     trees_->begin() + static_cast<std::ptrdiff_t>(pos_));
    return out;
}

}  // namespace velk
