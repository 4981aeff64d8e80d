// The cursor the grammar functions read with: one nesting level of the token
// buffer at a time, lookahead that counts a group as one token, and the node
// markers the grammar opens and completes. The first token that cannot be
// taken throws ParseError; the parse entries catch it and return the spanned
// error as a value.
#pragma once

#include <cstddef>
#include <new>  // std::exception, which std::bad_alloc derives from

#include "syntax/keywords.hpp"
#include "syntax/syntax.hpp"
#include "syntax/tree.hpp"
#include "token/error.hpp"
#include "token/str.hpp"
#include "token/text.hpp"
#include "token/utility.hpp"

namespace velk::syntax {

// Nesting of syntax (types, expressions, patterns, groups) deeper than this is
// refused with a spanned error instead of risking the compiler's stack.
inline constexpr std::size_t kMaxDepth = 256;

struct ParseError : std::exception {
    SpannedError error;
    explicit ParseError(SpannedError e) : error(velk::move(e)) {}
    [[nodiscard]] const char* what() const noexcept override { return "parse error"; }
};

// Shared by a parser and every parser entered from it.
struct ParseState {
    TokenBuffer* tokens;
    const PlainArray<Kw>* keywords;   // one entry a token
    PlainArray<std::uint8_t>* flags;  // TokenFlag bits, one entry a token
    Tree* tree;
    std::size_t depth = 0;
};

class Parser {
  public:
    // The trees in [begin, end) of one nesting level. `end_span` is where
    // "unexpected end of input" points: a group's span for its contents, the
    // call site for a whole input.
    Parser(ParseState& state, TokenIndex begin, TokenIndex end, Span end_span);

    [[nodiscard]] bool at_end() const { return pos_ >= end_; }
    [[nodiscard]] TokenIndex pos() const { return pos_; }
    // The n-th tree ahead, or kNoToken.
    [[nodiscard]] TokenIndex peek(std::size_t n = 0) const;
    [[nodiscard]] const TokenBuffer& tokens() const { return *state_->tokens; }
    [[nodiscard]] Str text(TokenIndex i) const { return tokens().text(i); }
    // The class of token `i`: Kw::None unless it is an identifier that is one
    // of the words the grammar tells apart.
    [[nodiscard]] Kw keyword(TokenIndex i) const { return (*state_->keywords)[i]; }

    [[nodiscard]] bool peek_punct(char c, std::size_t n = 0) const;
    // A multi-character operator: its characters joint but the last.
    [[nodiscard]] bool peek_op(const char* op) const;
    // The class of the n-th tree ahead: Kw::None past the end.
    [[nodiscard]] Kw peek_keyword(std::size_t n = 0) const;
    // The n-th tree ahead is the word `kw`, or one of `words`.
    [[nodiscard]] bool at(Kw kw, std::size_t n = 0) const;
    [[nodiscard]] bool at_any(KeywordSet words, std::size_t n = 0) const;
    [[nodiscard]] bool peek_any_ident(std::size_t n = 0) const;
    [[nodiscard]] bool peek_lifetime(std::size_t n = 0) const;
    [[nodiscard]] bool peek_literal(std::size_t n = 0) const;
    [[nodiscard]] bool peek_group(Delimiter d, std::size_t n = 0) const;
    // A group in parentheses, brackets or braces, not an invisible one.
    [[nodiscard]] bool peek_delimited(std::size_t n = 0) const;
    // `c` at the cursor, unless joint to one of `followers` as the start of
    // a longer operator (`:` but not `::`).
    [[nodiscard]] bool peek_lone_punct(char c, const char* followers) const;

    // Takes the next tree as the grammar reads it: a punctuation character
    // alone, an identifier or literal with its origin, a group as syntax.
    TokenIndex advance();
    // Takes the next tree as tokens no grammar reads (see TokenFlag).
    TokenIndex advance_verbatim();
    TokenIndex expect_punct(char c);
    // Takes the characters of `op`, all joint but the last.
    TokenIndex expect_op(const char* op);
    TokenIndex expect_keyword(Kw keyword);
    // Takes the identifier at the cursor as a keyword (printed without origin).
    TokenIndex take_keyword();
    TokenIndex expect_any_ident();
    TokenIndex expect_literal();
    // Takes a group of `d`; the contents are read with the parser returned.
    [[nodiscard]] Parser enter_group(Delimiter d);
    void expect_end() const;

    // The parse fails with `message` at the cursor, a token or a span.
    [[noreturn]] void error(const char* message) const;
    [[noreturn]] void error_at(TokenIndex token, const char* message) const;
    [[noreturn]] void error_at_span(Span span, Str message) const;
    [[noreturn]] void expected(const char* what) const;
    // An identifier was expected: says so, or names the keyword found instead.
    [[noreturn]] void expected_identifier() const;
    [[nodiscard]] Span cursor_span() const;
    [[nodiscard]] Span end_span() const { return end_span_; }

    // Nodes: a marker at the cursor, completed once the node's last tree is taken.
    [[nodiscard]] Tree::Marker start() const { return state_->tree->mark(pos_); }
    NodeIndex finish(Tree::Marker marker, NodeKind kind) const {
        return state_->tree->complete(marker, kind, pos_);
    }
    [[nodiscard]] const Tree& tree() const { return *state_->tree; }

    // Records how the grammar took `token` beyond what taking it records.
    void add_flag(TokenIndex token, TokenFlag flag) const { (*state_->flags)[token] |= flag; }

    // The trees from `start` to the cursor are written as received: the
    // grammar checked them but keeps no reading of its own, so the nodes it
    // built for them go too.
    void mark_verbatim(Tree::Marker start);

    // Backtracking for the few places that try one reading first: the cursor,
    // the nodes built and the marks made on the tokens since `marker`.
    void rewind(Tree::Marker marker);

    [[nodiscard]] ParseState& state() const { return *state_; }

  private:
    TokenIndex take(std::uint8_t flags);
    // One message for every way the cursor can fail an expectation, so that
    // the pieces are joined at one place.
    [[noreturn]] void expected_text(Str what, bool quoted) const;

    ParseState* state_;
    TokenIndex pos_;
    TokenIndex end_;
    Span end_span_;
};

// Levels of syntax nesting that one grammar function enters, left when it
// returns or a ParseError unwinds it. A chain that a loop reads (`a + b + c`,
// `x.a.b`) stands for a tree as deep as the chain is long, so the loop enters
// a level for every link.
class Nesting {
  public:
    // Enters `levels` levels at once: one for a nested form, none for a loop
    // that enters one a link.
    explicit Nesting(const Parser& input, std::size_t levels = 1) : input_(input) {
        for (std::size_t k = 0; k < levels; ++k) enter();
    }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    ~Nesting() { input_.state().depth -= levels_; }

    // One level more. Past kMaxDepth the parse fails at the input's cursor.
    void enter();

  private:
    const Parser& input_;
    std::size_t levels_ = 0;
};

}  // namespace velk::syntax
