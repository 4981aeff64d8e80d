/*
 * Moves a cursor over a flat token buffer for the grammar functions, and notes in flags shared
 * through ParseState how tokens were taken. The peeks look ahead without changing anything; the
 * expecting calls peek first, then go through `take`, which sets the flags and steps forward. A
 * parser made for a group has its own range and cursor but the same state, so flags, tree and
 * depth carry across nested parsers. Failures end in `error_at_span`, which throws, so code after
 * a failed check does not run.
 */
#include "syntax/parser.hpp"
#include "token/text.hpp"

#include <cstdint>

namespace velk::syntax {

void Nesting::enter() {
    std::size_t& depth = input_.state().depth;
    // Checked before counting: a refused level leaves both `depth` and `levels_` as they were, and
    // exactly kMaxDepth levels fit.
    if (depth >= kMaxDepth) {
        input_.error(joined({"syntax nested deeper than the limit of ",
                             decimal_text(kMaxDepth).view(), " levels"})
                         .c_str());
    }
    ++depth;
    ++levels_;
}

Parser::Parser(ParseState& state, TokenIndex begin, TokenIndex end, Span end_span)
    : state_(&state), pos_(begin), end_(end), end_span_(end_span) {}

TokenIndex Parser::peek(std::size_t n) const {
    TokenIndex at = pos_;
    const TokenBuffer& buf = tokens();
    // Steps by sibling, so a whole group counts as one: on `(a b) c`, n = 1 gives `c`.
    for (std::size_t k = 0; k < n && at < end_; ++k) at = buf.next_sibling(at);
    return at < end_ ? at : kNoToken;
}

bool Parser::peek_punct(char c, std::size_t n) const {
    const TokenIndex t = peek(n);
    return t != kNoToken && tokens()[t].kind == TokenKind::Punct && tokens().punct_char(t) == c;
}

bool Parser::peek_op(const char* op) const {
    const TokenBuffer& buf = tokens();
    TokenIndex at = pos_;
    // Plain index steps are enough here, as anything but punctuation ends the match.
    for (std::size_t k = 0; op[k] != '\0'; ++k, ++at) {
        if (at >= end_ || buf[at].kind != TokenKind::Punct || buf.punct_char(at) != op[k]) {
            return false;
        }
        // The last character's spacing is left open, so `..` also matches the start of `..=`:
        // callers must try the longer operator first.
        if (op[k + 1] != '\0' && buf[at].spacing != Spacing::Joint) return false;
    }
    return true;
}

Kw Parser::peek_keyword(std::size_t n) const {
    const TokenIndex t = peek(n);
    return t == kNoToken ? Kw::None : keyword(t);
}

bool Parser::at(Kw kw, std::size_t n) const {
    // Past the end the class is Kw::None, which equals no real word.
    return peek_keyword(n) == kw;
}

bool Parser::at_any(KeywordSet words, std::size_t n) const {
    return words.contains(peek_keyword(n));
}

bool Parser::peek_any_ident(std::size_t n) const {
    const TokenIndex t = peek(n);
    return t != kNoToken && tokens()[t].kind == TokenKind::Ident;
}

bool Parser::peek_lifetime(std::size_t n) const {
    const TokenIndex t = peek(n);
    return t != kNoToken && tokens()[t].kind == TokenKind::Punct &&
           tokens().punct_char(t) == '\'' && tokens()[t].spacing == Spacing::Joint &&
           peek_any_ident(n + 1);
}

bool Parser::peek_literal(std::size_t n) const {
    const TokenIndex t = peek(n);
    return t != kNoToken && tokens()[t].kind == TokenKind::Literal;
}

bool Parser::peek_group(Delimiter d, std::size_t n) const {
    const TokenIndex t = peek(n);
    return t != kNoToken && tokens()[t].kind == TokenKind::Open && tokens()[t].delimiter == d;
}

bool Parser::peek_delimited(std::size_t n) const {
    const TokenIndex t = peek(n);
    return t != kNoToken && tokens()[t].kind == TokenKind::Open &&
           tokens()[t].delimiter != Delimiter::None;
}

// True unless `c` is joined to one of `followers`: with `&` and "&=", `&&` gives false, while
// `&'a` gives true although its `&` may be joint.
bool Parser::peek_lone_punct(char c, const char* followers) const {
    if (!peek_punct(c)) return false;
    const TokenBuffer& buf = tokens();
    const TokenIndex next = pos_ + 1;
    if (buf[pos_].spacing != Spacing::Joint || next >= end_ || buf[next].kind != TokenKind::Punct) {
        return true;
    }
    for (const char* f = followers; *f != '\0'; ++f) {
        if (buf.punct_char(next) == *f) return false;
    }
    return true;
}

TokenIndex Parser::take(std::uint8_t flags) {
    if (at_end()) expected("a token");
    const TokenIndex t = pos_;
    PlainArray<std::uint8_t>& taken = *state_->flags;
    // Flags are added to those already set, not replaced.
    taken[t] |= flags;
    if ((flags & kVerbatim) != 0 && tokens()[t].kind == TokenKind::Open) {
        // The closing token gets the mark too; tokens between the two are not touched here.
        taken[tokens()[t].link] |= kVerbatim;
    }
    // Steps past a group's whole contents, not into them.
    pos_ = tokens().next_sibling(t);
    return t;
}

TokenIndex Parser::advance() {
    return take(0);
}

TokenIndex Parser::advance_verbatim() {
    return take(kVerbatim);
}

TokenIndex Parser::take_keyword() {
    return take(kTakenKeyword);
}

TokenIndex Parser::expect_punct(char c) {
    if (!peek_punct(c)) expected_text(Str(&c, 1), true);
    return take(0);
}

TokenIndex Parser::expect_op(const char* op) {
    if (!peek_op(op)) expected_text(op, true);
    const TokenIndex first = pos_;
    // For `..=` the first two tokens get kTakenJoint and the last gets no flag.
    for (std::size_t k = 0; op[k] != '\0'; ++k) take(op[k + 1] != '\0' ? kTakenJoint : 0);
    return first;
}

TokenIndex Parser::expect_keyword(Kw keyword) {
    if (!at(keyword)) expected_text(keyword_text(keyword), true);
    return take(kTakenKeyword);
}

TokenIndex Parser::expect_any_ident() {
    if (!peek_any_ident()) expected("identifier");
    return take(0);
}

TokenIndex Parser::expect_literal() {
    if (!peek_literal()) expected("literal");
    return take(0);
}

namespace parser_detail {

// Indexed by the Delimiter's numeric value, so the order must follow that enum.
constexpr const char* kGroupNames[] = {"parentheses", "curly braces", "square brackets",
                                       "invisible group"};

}  // namespace parser_detail

Parser Parser::enter_group(Delimiter d) {
    if (!peek_group(d)) expected(parser_detail::kGroupNames[static_cast<std::size_t>(d)]);
    const TokenIndex open = take(0);
    // This parser already stands after the group; the new one covers what lies between the
    // delimiters, and reports a premature end at the opening token's span.
    return Parser(*state_, open + 1, tokens()[open].link, tokens().span(open));
}

void Parser::expect_end() const {
    if (!at_end()) error("unexpected token");
}

Span Parser::cursor_span() const {
    return at_end() ? end_span_ : tokens().span(pos_);
}

void Parser::error(const char* message) const {
    error_at_span(cursor_span(), message);
}

void Parser::error_at(TokenIndex token, const char* message) const {
    error_at_span(tokens().span(token), message);
}

void Parser::error_at_span(Span span, Str message) const {
    throw ParseError(SpannedError::at(span, Text(message)));
}

void Parser::expected(const char* what) const {
    expected_text(what, false);
}

void Parser::expected_identifier() const {
    if (!peek_any_ident()) expected_text("identifier", false);
    // Reached only with an identifier at the cursor, since the line above throws otherwise.
    error(joined({"expected identifier, found keyword `", text(pos_), "`"}).c_str());
}

// At the end of input, a missing `!` reads "unexpected end of input, expected `!`".
void Parser::expected_text(Str what, bool quoted) const {
    const Str quote = quoted ? "`" : "";
    const Str head = at_end() ? "unexpected end of input, expected " : "expected ";
    error(joined({head, quote, what, quote}).c_str());
}

void Parser::mark_verbatim(Tree::Marker start) {
    // Runs over every index, group contents included, and overwrites flags set by an earlier
    // reading. The nodes built since `start` are dropped, but the cursor stays after the tokens.
    for (TokenIndex t = start.first_token; t < pos_; ++t) (*state_->flags)[t] = kVerbatim;
    state_->tree->rewind(start);
}

void Parser::rewind(Tree::Marker marker) {
    // Must run before `pos_` is reset, as the old cursor bounds the tokens to clear; otherwise
    // flags of the abandoned reading would linger into the next.
    for (TokenIndex t = marker.first_token; t < pos_; ++t) (*state_->flags)[t] = 0;
    pos_ = marker.first_token;
    state_->tree->rewind(marker);
}

}  // namespace velk::syntax
