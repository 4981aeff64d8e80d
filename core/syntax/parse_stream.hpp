// ParseStream: a cursor over a token stream for the recursive-descent parsers.
// Parsers throw ParseError at the first token they cannot take; the parse
// entries (`parse_derive_input`, `parse_where_predicate`, ...) catch it and
// return the spanned error as a value.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/punctuated.hpp"
#include "token/error.hpp"
#include "token/token.hpp"

namespace velk {

// Nesting of syntax (types, expressions, patterns, groups) deeper than this is
// refused with a spanned error instead of risking the compiler's stack.
inline constexpr std::size_t kMaxSyntaxDepth = 256;

struct ParseError : std::exception {
    SpannedError error;
    explicit ParseError(SpannedError e) : error(std::move(e)) {}
    [[nodiscard]] const char* what() const noexcept override { return "parse error"; }
};

// Shared by a stream and every stream entered from it.
struct ParseContext {
    std::size_t depth = 0;
};

// Strict and reserved keywords: not usable as plain identifiers.
[[nodiscard]] bool is_keyword(std::string_view text);

class ParseStream;

// Counts one level of nesting for as long as it lives.
class [[nodiscard]] DepthGuard {
public:
    explicit DepthGuard(ParseStream& input);
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    ~DepthGuard();

private:
    ParseContext* ctx_;
};

class ParseStream {
public:
    // `end_span` is where "unexpected end of input" points: a group's span for
    // its contents, the call site for a whole input.
    ParseStream(const TokenStream& tokens, Span end_span, ParseContext& ctx);

    [[nodiscard]] bool at_end() const { return pos_ >= trees_->size(); }
    [[nodiscard]] const TokenTree* peek(std::size_t n = 0) const;
    [[nodiscard]] bool peek_punct(char c, std::size_t n = 0) const;
    // A multi-character operator at the cursor: its characters joint but the last.
    [[nodiscard]] bool peek_op(std::string_view op) const;
    // An identifier with exactly this text (keywords included).
    [[nodiscard]] bool peek_ident(std::string_view text, std::size_t n = 0) const;
    // Any identifier that is not a keyword (raw identifiers included).
    [[nodiscard]] bool peek_plain_ident(std::size_t n = 0) const;
    [[nodiscard]] bool peek_any_ident(std::size_t n = 0) const;
    // An apostrophe joined to an identifier.
    [[nodiscard]] bool peek_lifetime(std::size_t n = 0) const;
    [[nodiscard]] bool peek_literal(std::size_t n = 0) const;
    [[nodiscard]] bool peek_group(Delimiter d, std::size_t n = 0) const;

    const TokenTree& advance();
    Span expect_punct(char c);
    Span2 expect_op2(std::string_view op);
    Span3 expect_op3(std::string_view op);
    Span expect_keyword(std::string_view keyword);
    // A non-keyword identifier (or raw identifier).
    Ident expect_plain_ident();
    // Any identifier, keywords included.
    Ident expect_any_ident();
    Literal expect_literal();
    // Takes a group of this delimiter and returns a stream over its contents;
    // `group_span` receives the group's span.
    ParseStream enter_group(Delimiter d, Span& group_span);
    const Group& expect_group(Delimiter d);
    // Fails with "unexpected token" unless every token has been taken.
    void expect_end() const;

    [[noreturn]] void error(std::string message) const;
    [[noreturn]] void error_at(Span span, std::string message) const;
    // "expected X" at the cursor, or "unexpected end of input, expected X".
    [[noreturn]] void expected(std::string_view what) const;

    [[nodiscard]] Span cursor_span() const;
    [[nodiscard]] Span end_span() const { return end_span_; }
    [[nodiscard]] ParseContext& context() const { return *ctx_; }

    // Backtracking for the few places that need to try one reading first.
    [[nodiscard]] std::size_t mark() const { return pos_; }
    void rewind(std::size_t mark) { pos_ = mark; }

    // The tokens from `mark` to the cursor, copied (for verbatim syntax).
    [[nodiscard]] TokenStream tokens_since(std::size_t mark) const;

private:
    const std::vector<TokenTree>* trees_;
    std::size_t pos_ = 0;
    Span end_span_;
    ParseContext* ctx_;
};

}  // namespace velk
