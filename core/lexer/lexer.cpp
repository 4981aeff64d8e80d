/*
 * Turns Rust source text into one flat token buffer, or into a single error with its span. The
 * text is first held to a size that fits 32-bit offsets and checked as UTF-8, because decoding
 * relies on both; then a lexer walks it once. The main loop skips whitespace and plain comments,
 * turns doc comments into attribute tokens and picks a scanner by the next character; the scanner
 * moves the shared cursor past its token and appends to the shared output. A quoted literal is
 * scanned to its end first, and its contents are then checked through a second cursor that sees
 * nothing beyond them. Open delimiters wait on a stack until their closers come. An error is
 * thrown where it is found and caught at the entry point, so a failed run hands out no partial
 * tokens.
 */
#include "lexer/lexer.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "token/plain_array.hpp"
#include "token/str.hpp"
#include "token/text.hpp"
#include "token/utility.hpp"

namespace velk::lexer_detail {

// One past the last Unicode scalar value, so it can never be mistaken for text.
inline constexpr char32_t kEnd = 0x110000;
// lex_raw_string tests this after it has found the closing delimiter: 255 `#` pass, 256 are
// refused.
inline constexpr std::size_t kMaxRawStringHashes = 255;

// ---------------------------------------------------------------------------
// Character classes

[[nodiscard]] constexpr bool is_rust_whitespace(char32_t c) {
    // kEnd matches no case, so a loop that skips whitespace without asking at_end(), as in
    // shebang_is_inner_attribute, still stops at the end of the text.
    switch (c) {
        case U'\t':
        case U'\n':
        case U'\v':
        case U'\f':
        case U'\r':
        case U' ':
        case 0x85:
        case 0x200E:
        case 0x200F:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}

// Unicode spaces that Rust does not skip; the compiler refuses text holding them.
[[nodiscard]] constexpr bool is_foreign_space(char32_t c) {
    // Being neither whitespace nor a name character, one of these between tokens, such as U+00A0,
    // falls through lex_token to its last branch and is refused. Inside comments and string
    // literals they pass as ordinary characters.
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

[[nodiscard]] constexpr bool is_ascii_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

[[nodiscard]] constexpr bool is_ascii_letter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// Without the XID tables every other non-ASCII scalar counts as a letter: text the
// compiler would refuse for a stray symbol is then accepted, never the reverse.
[[nodiscard]] constexpr bool is_id_start(char32_t c) {
    if (c < 0x80) return c == U'_' || is_ascii_letter(c);
    // kEnd has to be excluded by hand: it lies above 0x80 and would otherwise count as a letter. A
    // `1.` that ends the text would then look as if a name followed the dot, and would not be read
    // as a float.
    return c != kEnd && !is_rust_whitespace(c) && !is_foreign_space(c);
}

[[nodiscard]] constexpr bool is_id_continue(char32_t c) {
    return is_id_start(c) || is_ascii_digit(c);
}

[[nodiscard]] constexpr bool is_punct_char(char32_t c) {
    // The range test must come before the cast, which would cut a larger value down to one byte:
    // U+012B would become 0x2B, a `+`. Quotes and brackets are not in the list, so a punct before
    // `'a` or `(` is not joint to it.
    return c < 0x80 && Str("=<>!~+-*/%^&|@.,;:#$?").find(static_cast<char>(c)) != Str::npos;
}

// Gives 0 to 15, or -1 for anything else, kEnd included. The letters continue after 9: `c` is 2 +
// 10 = 12.
[[nodiscard]] constexpr int hex_digit_value(char32_t c) {
    if (is_ascii_digit(c)) return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
    return -1;
}

[[nodiscard]] bool is_hex_digit(char32_t c) {
    return hex_digit_value(c) >= 0;
}

// A character as the compiler shows it in a message, in a plain buffer: a
// message is joined from views once, where it is raised.
struct ShownChar {
    char text[12] = {};
    std::uint8_t size = 0;

    // The view points into this object. On a temporary it holds until the end of the full
    // expression, which covers its use as an argument of fail(); it must not be kept longer.
    [[nodiscard]] Str view() const { return Str(text, size); }
};

// Printable ASCII as itself, anything else escaped.
[[nodiscard]] ShownChar escaped_char(char32_t c) {
    ShownChar shown;
    const auto put = [&shown](Str piece) {
        for (const char ch : piece) shown.text[shown.size++] = ch;
    };
    if (c >= 0x20 && c <= 0x7E) {
        shown.text[shown.size++] = static_cast<char>(c);
        return shown;
    }
    switch (c) {
        case U'\t':
            put("\\t");
            return shown;
        case U'\r':
            put("\\r");
            return shown;
        case U'\n':
            put("\\n");
            return shown;
        default:
            break;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    char digits[8];
    std::size_t count = 0;
    auto value = static_cast<std::uint32_t>(c);
    do {
        digits[count++] = kHex[value % 16];
        value /= 16;
    } while (value != 0);
    put("\\u{");
    while (count > 0) shown.text[shown.size++] = digits[--count];
    put("}");
    return shown;
}

// ---------------------------------------------------------------------------
// UTF-8

inline constexpr std::size_t kAllValid = static_cast<std::size_t>(-1);

// The offset of the first byte that does not start a well-formed sequence
// (overlong forms, surrogates and values past U+10FFFF are not well-formed),
// or kAllValid.
[[nodiscard]] std::size_t find_invalid_utf8(Str text) {
    std::size_t i = 0;
    // At the top of each round `i` is at the start of a sequence, and everything before it has
    // been checked.
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t value = 0;
        // The smallest value that needs this many bytes. The bytes C0 80 decode to 0, below 0x80,
        // and are so refused as overlong.
        char32_t smallest = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, value = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, value = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, value = lead & 0x07, smallest = 0x10000;
        } else {
            return i;
        }
        // Must precede the loop below, which reads `length` bytes from `i`. The subtraction cannot
        // wrap, as `i` is less than the size here.
        if (text.size() - i < length) return i;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            // The offset returned is that of the lead byte, also when a later byte of the sequence
            // is the wrong one.
            if ((next & 0xC0) != 0x80) return i;
            value = (value << 6) | (next & 0x3F);
        }
        // The upper bound is needed although the lead byte was tested: leads F5 to F7 have the
        // four-byte pattern but give values from 0x140000 up.
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return i;
        i += length;
    }
    return kAllValid;
}

// One character and the bytes it takes. A length of 0 goes with kEnd and means that nothing could
// be read; a caller must not advance on it.
struct Decoded {
    char32_t ch = kEnd;
    std::size_t length = 0;
};

// Decodes text already checked by find_invalid_utf8; still stays in bounds.
[[nodiscard]] Decoded decode_at(Str text, std::size_t i) {
    if (i >= text.size()) return {};
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) return {lead, 1};
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (text.size() - i < length) return {};
    // The shift leaves the value bits of the lead byte: 0x1F, 0x0F and 0x07 for lengths 2, 3 and
    // 4. For C3 A9, the lead gives 3, and 3 * 64 + 0x29 = 0xE9.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    return {value, length};
}

// ---------------------------------------------------------------------------
// Cursor: a position in the text that knows its line and column.

class Cursor {
  public:
    // A cursor is only a view of the text and a position, so the scanners copy it freely: to
    // remember where a token started, or to look ahead without moving the original.
    Cursor(Str text, TextPos pos) : text_(text), pos_(pos) {}

    // The character `ahead` places after the current one, kEnd past the text.
    [[nodiscard]] char32_t peek(std::size_t ahead = 0) const {
        // Walks forward from the current character on each call, as characters differ in width, so
        // the cost grows with `ahead`. The callers here look at most three characters ahead.
        std::size_t i = pos_.offset;
        for (;;) {
            const Decoded d = decode_at(text_, i);
            if (ahead == 0 || d.length == 0) return d.ch;
            i += d.length;
            --ahead;
        }
    }

    [[nodiscard]] bool at_end() const { return pos_.offset >= text_.size(); }
    [[nodiscard]] TextPos pos() const { return pos_; }
    [[nodiscard]] std::size_t offset() const { return pos_.offset; }

    // The one step by which a cursor moves; eat_while and advance_to go through it, so that line
    // and column stay in step with the offset. At the end it returns kEnd and stays put.
    char32_t bump() {
        const Decoded d = decode_at(text_, pos_.offset);
        if (d.length == 0) return kEnd;
        pos_.offset += static_cast<std::uint32_t>(d.length);
        if (d.ch == U'\n') {
            ++pos_.line;
            pos_.column = 0;
        } else {
            // Columns count characters, not bytes: a two-byte character moves the offset by 2 and
            // the column by 1.
            ++pos_.column;
        }
        return d.ch;
    }

    void eat_while(bool (*keep)(char32_t)) {
        while (!at_end() && keep(peek())) bump();
    }

    // Moves to `offset`, which must lie ahead on a character boundary.
    void advance_to(std::size_t offset) {
        while (pos_.offset < offset && !at_end()) bump();
    }

    [[nodiscard]] Str text_since(std::size_t start) const {
        // `start` must not lie past the cursor, or the length would wrap around. The result is the
        // source text as written, escapes, prefix and suffix included.
        return text_.substr(start, pos_.offset - start);
    }

  private:
    Str text_;
    TextPos pos_;
};

// ---------------------------------------------------------------------------
// Comments

enum class DocStyle : std::uint8_t { None, Outer, Inner };

// `at` is on the `/` of `//` or `/*`. `////`, `/***` and `/**/` are plain
// comments (None).
[[nodiscard]] DocStyle doc_style_of_comment(const Cursor& at) {
    const char32_t third = at.peek(2);
    // Past the end of the text this is kEnd, so a `///` that closes the text is still an outer doc
    // comment, with empty contents.
    const char32_t fourth = at.peek(3);
    if (third == U'!') return DocStyle::Inner;
    if (at.peek(1) == U'/') {
        if (third == U'/' && fourth != U'/') return DocStyle::Outer;
    } else if (third == U'*' && fourth != U'*' && fourth != U'/') {
        return DocStyle::Outer;
    }
    return DocStyle::None;
}

[[nodiscard]] bool starts_comment(const Cursor& at) {
    return at.peek() == U'/' && (at.peek(1) == U'/' || at.peek(1) == U'*');
}

// `at` is on the `/` of `/*`; moves past the matching `*/`. False when the text
// ends first.
[[nodiscard]] bool skip_block_comment(Cursor& at) {
    at.bump();
    at.bump();
    std::size_t depth = 1;
    while (!at.at_end()) {
        const char32_t ch = at.bump();
        if (ch == U'/' && at.peek() == U'*') {
            at.bump();
            ++depth;
        } else if (ch == U'*' && at.peek() == U'/') {
            at.bump();
            if (--depth == 0) return true;
        }
    }
    return false;
}

// Stops before the line break, leaving a CR of a CRLF out of the comment.
void skip_to_line_end(Cursor& at) {
    while (!at.at_end()) {
        const char32_t ch = at.peek();
        // A CR without an LF after it does not end the line. It stays in the comment, where
        // emit_doc_comment refuses it if the comment is a doc comment.
        if (ch == U'\n' || (ch == U'\r' && at.peek(1) == U'\n')) return;
        at.bump();
    }
}

// The raw string literal the compiler writes for a doc comment's text: just
// enough `#` that no `"` inside the text can end it.
[[nodiscard]] Text doc_literal(Str text) {
    std::size_t hashes = 0;
    std::size_t run = 0;
    for (const char c : text) {
        // `run` is the length of a quote with the `#` directly after it, which is also the number
        // of `#` needed to outdo it. For `a"#b` it reaches 2, giving `r##"a"#b"##`; a lone quote
        // needs 1, and text without quotes needs none.
        run = c == '"' ? 1 : (c == '#' && run > 0) ? run + 1 : 0;
        if (run > hashes) hashes = run;
    }
    Text out;
    // The 3 stands for the `r` and the two quotes.
    out.reserve(text.size() + 2 * hashes + 3);
    out += 'r';
    out.resize(out.size() + hashes, '#');
    out += '"';
    out += text;
    out += '"';
    out.resize(out.size() + hashes, '#');
    return out;
}

// ---------------------------------------------------------------------------
// Literal kinds and their wording in messages

enum class Quoted : std::uint8_t { Char, Byte, Str, ByteStr, CStr };

[[nodiscard]] constexpr bool is_byte_kind(Quoted kind) {
    return kind == Quoted::Byte || kind == Quoted::ByteStr;
}

[[nodiscard]] constexpr const char* unterminated_message(Quoted kind) {
    switch (kind) {
        case Quoted::Char:
            return "unterminated character literal";
        case Quoted::Byte:
            return "unterminated byte constant";
        case Quoted::Str:
            return "unterminated double quote string";
        case Quoted::ByteStr:
            return "unterminated double quote byte string";
        case Quoted::CStr:
            return "unterminated C string";
    }
    return "unterminated literal";
}

[[nodiscard]] constexpr Str byte_or_character(Quoted kind) {
    return is_byte_kind(kind) ? "byte" : "character";
}

// To be asked for byte kinds only, as check_plain_char does: any kind other than Byte gets the
// byte string wording.
[[nodiscard]] constexpr const char* non_ascii_message(Quoted kind) {
    return kind == Quoted::Byte ? "non-ASCII character in byte literal"
                                : "non-ASCII character in byte string literal";
}

inline constexpr const char* kNulInCString =
    "null characters in C string literals are not supported";

// `name` comes without its `r#`. These are the same five names that is_raw_identifier keeps out of
// text runs.
[[nodiscard]] bool is_reserved_raw_name(Str name) {
    static constexpr const char* kReserved[] = {"_", "crate", "self", "super", "Self"};
    for (const char* word : kReserved) {
        if (name == Str(word)) return true;
    }
    return false;
}

// Errors end lexing at once; unwinding to `lex` spares every scanner the plumbing.
struct LexFailure {
    // Carries the finished error through the throw; lex_tokens catches it by reference and moves
    // the error out.
    SpannedError error;
};

// ---------------------------------------------------------------------------
// The lexer

class Lexer {
  public:
    // For one run only: run() moves the output buffer out. The source must be shorter than
    // UINT32_MAX bytes and well-formed UTF-8, both of which lex_tokens makes sure of, and must
    // stay alive while the lexer works.
    Lexer(Str source, std::uint32_t source_id)
        : source_(source), source_id_(source_id), cursor_(source, TextPos{}) {}

    [[nodiscard]] syntax::TokenBuffer run();

  private:
    // A group whose closing delimiter has not been seen yet; the root of the
    // text is the bottom entry.
    struct OpenGroup {
        Delimiter delimiter = Delimiter::None;
        // The closing character that ends this group. The bottom entry keeps 0 and is never
        // compared with a closer, as close_group tests for it first.
        char32_t closer = 0;
        TextPos open_start{};
        TextPos open_end{};
        // The index of the open token in the output. close_group needs it to fill in the group's
        // span; being an index, it stays usable while the buffer grows.
        syntax::TokenIndex open = syntax::kNoToken;
    };

    void skip_bom_and_shebang();
    [[nodiscard]] bool shebang_is_inner_attribute() const;
    void lex_token();

    void lex_line_comment();
    void lex_block_comment();
    void emit_doc_comment(const Cursor& start, std::size_t text_start, std::size_t text_end,
                          DocStyle style, bool block);

    void open_group();
    void close_group();
    void report_unclosed_group() const;

    void lex_punct();
    [[nodiscard]] bool next_is_joinable_punct() const;
    void lex_word();
    void lex_ident(const Cursor& start);
    void lex_raw_ident(const Cursor& start);
    void lex_lifetime_or_char();
    void emit_lifetime(const Cursor& start);
    void lex_number();

    void lex_char_like(const Cursor& start, Quoted kind);
    [[nodiscard]] bool scan_single_quoted();
    void lex_string(const Cursor& start, Quoted kind);
    void lex_raw_string(const Cursor& start, Quoted kind);
    void eat_literal_suffix();
    void emit_literal(const Cursor& start);

    void check_char_content(const Cursor& start, Cursor content, Quoted kind) const;
    void check_string_content(Cursor content, Quoted kind) const;
    void check_raw_string_content(Cursor content, Quoted kind) const;
    void check_plain_char(const Cursor& at, Quoted kind) const;
    char32_t check_escape(Cursor& at, Quoted kind) const;
    char32_t check_hex_escape(Cursor& at, const Cursor& escape, Quoted kind) const;
    char32_t check_unicode_escape(Cursor& at, const Cursor& escape, Quoted kind) const;
    void check_number(const Cursor& start, std::size_t suffix_start, int base, bool is_float,
                      bool no_digits, bool empty_exponent) const;

    // A cursor over `source_` that sees the text end at `end`.
    [[nodiscard]] Cursor bounded(const Cursor& from, std::size_t end) const {
        // Only the end is cut off. Keeping the front leaves offsets counted from the start of the
        // source, so an error found inside a literal's contents gets its true position.
        return Cursor(source_.substr(0, end), from.pos());
    }
    [[nodiscard]] Span span(TextPos start, TextPos end) const {
        return Span::text(source_id_, start, end.offset);
    }
    [[nodiscard]] Span span_from(const Cursor& start) const {
        return span(start.pos(), cursor_.pos());
    }
    void emit_punct(char ch, Spacing spacing, const Span& where) {
        // kNoOrigin, here and in the other emitters, because a token lexed from text is not a copy
        // of any input token.
        out_.push_punct(ch, spacing, out_.add_span(where), kNoOrigin);
    }
    void emit_ident(Str text, const Span& where) {
        out_.push_ident(text, out_.add_span(where), kNoOrigin);
    }
    void emit_literal(Str text, const Span& where) {
        out_.push_literal(text, out_.add_span(where), kNoOrigin);
    }

    // The message is joined from its pieces here, out of the way of the
    // scanners.
    [[noreturn]] void fail(TextPos start, TextPos end, std::initializer_list<Str> message) const;
    [[noreturn]] void fail(TextPos start, TextPos end, const char* message) const;
    [[noreturn]] void fail(const Cursor& start, const Cursor& end,
                           std::initializer_list<Str> message) const {
        fail(start.pos(), end.pos(), message);
    }
    [[noreturn]] void fail(const Cursor& start, const Cursor& end, const char* message) const {
        fail(start.pos(), end.pos(), message);
    }
    // Most messages are a literal, one piece of text and a literal: the
    // pieces are then put into a list here, not at each call site.
    [[noreturn]] void fail(const Cursor& start, const Cursor& end, const char* head, Str middle,
                           const char* tail = "") const;

    Str source_;
    std::uint32_t source_id_;
    Cursor cursor_;
    PlainArray<OpenGroup> groups_;
    syntax::TokenBuffer out_;
};

void Lexer::fail(TextPos start, TextPos end, std::initializer_list<Str> message) const {
    // Each fail() overload ends up here and none returns, which is why the scanners have no error
    // values to pass on and check_escape needs no return after its switch.
    throw LexFailure{SpannedError::at(span(start, end), joined(message))};
}

void Lexer::fail(const Cursor& start, const Cursor& end, const char* head, Str middle,
                 const char* tail) const {
    fail(start.pos(), end.pos(), {head, middle, tail});
}

void Lexer::fail(TextPos start, TextPos end, const char* message) const {
    // The explicit Str selects the overload that takes a list. A plain `{message}` would fit this
    // very overload better, and the function would call itself without end.
    fail(start, end, {Str(message)});
}

syntax::TokenBuffer Lexer::run() {
    skip_bom_and_shebang();
    // The entry for the text itself. With it the stack is never empty, and its size is the number
    // of open groups plus one.
    groups_.push_back(OpenGroup{});
    // Each branch consumes at least one character or throws, which is what ends this loop.
    while (!cursor_.at_end()) {
        if (is_rust_whitespace(cursor_.peek())) {
            cursor_.bump();
        } else if (cursor_.peek() == U'/' && cursor_.peek(1) == U'/') {
            lex_line_comment();
        } else if (cursor_.peek() == U'/' && cursor_.peek(1) == U'*') {
            lex_block_comment();
        } else {
            lex_token();
        }
    }
    // One entry left is the text itself; any more are groups that never met their closer.
    if (groups_.size() > 1) report_unclosed_group();
    return velk::move(out_);
}

void Lexer::skip_bom_and_shebang() {
    static constexpr Str kBom = "\xEF\xBB\xBF";
    // Offsets stay offsets into the text as given; the column restarts after the
    // mark, as the compiler drops it before it counts.
    if (source_.substr(0, kBom.size()) == kBom) {
        // Replaces the whole cursor instead of bumping, since a bump would count the mark as a
        // column.
        cursor_ = Cursor(source_, TextPos{static_cast<std::uint32_t>(kBom.size()), 1, 0});
    }
    // Must come after the mark is skipped: a shebang counts only as the first thing in the text.
    // The cursor then stops before the line break, which the main loop skips as whitespace.
    if (cursor_.peek() == U'#' && cursor_.peek(1) == U'!' && !shebang_is_inner_attribute()) {
        skip_to_line_end(cursor_);
    }
}

// `#!` opens the text: `#![attr]` (comments and spaces allowed before the
// bracket) is code, anything else a shebang line.
bool Lexer::shebang_is_inner_attribute() const {
    // Looks ahead on a copy, so that a `#!` which turns out to be code is still there for the main
    // loop to lex.
    Cursor at = cursor_;
    at.bump();
    at.bump();
    for (;;) {
        if (is_rust_whitespace(at.peek())) {
            at.bump();
        } else if (starts_comment(at) && doc_style_of_comment(at) == DocStyle::None) {
            if (at.peek(1) == U'/') {
                skip_to_line_end(at);
            } else if (!skip_block_comment(at)) {
                return false;
            }
        } else {
            // `#!/bin/sh` stops at the `/` and gives false; `#! [allow(x)]` skips the space, finds
            // the bracket and gives true.
            return at.peek() == U'[';
        }
    }
}

void Lexer::lex_token() {
    const char32_t c = cursor_.peek();
    if (c == U'(' || c == U'[' || c == U'{') return open_group();
    if (c == U')' || c == U']' || c == U'}') return close_group();
    if (c == U'\'') return lex_lifetime_or_char();
    if (c == U'"') {
        // The start is saved before the quote is consumed, because the emitted literal and its
        // span include the quote, while lex_string expects the cursor past it.
        const Cursor start = cursor_;
        cursor_.bump();
        return lex_string(start, Quoted::Str);
    }
    if (is_ascii_digit(c)) return lex_number();
    if (is_id_start(c)) return lex_word();
    if (is_punct_char(c)) return lex_punct();
    // Reached by characters that start no token, such as a backtick, a backslash or a non-breaking
    // space. The error covers just that character.
    const Cursor start = cursor_;
    cursor_.bump();
    fail(start, cursor_, "unknown start of token: ", escaped_char(c).view());
}

// ---------------------------------------------------------------------------
// Comments

void Lexer::lex_line_comment() {
    const Cursor start = cursor_;
    const DocStyle style = doc_style_of_comment(cursor_);
    skip_to_line_end(cursor_);
    if (style != DocStyle::None) {
        // The marker, `///` or `//!`, is three ASCII characters, so three bytes; the contents
        // start right after it and run to the line's end.
        emit_doc_comment(start, start.offset() + 3, cursor_.offset(), style, false);
    }
}

void Lexer::lex_block_comment() {
    const Cursor start = cursor_;
    const DocStyle style = doc_style_of_comment(cursor_);
    if (!skip_block_comment(cursor_)) {
        fail(start, cursor_,
             style != DocStyle::None ? "unterminated block doc-comment"
                                     : "unterminated block comment");
    }
    if (style != DocStyle::None) {
        emit_doc_comment(start, start.offset() + 3, cursor_.offset() - 2, style, true);
    }
}

// The compiler hands a doc comment to a derive as the attribute `#[doc = r"..."]`
// (`#![doc = r"..."]` for an inner one), every token on the comment's span.
void Lexer::emit_doc_comment(const Cursor& start, std::size_t text_start, std::size_t text_end,
                             DocStyle style, bool block) {
    const Str raw = source_.substr(text_start, text_end - text_start);
    Text text;
    text.reserve(raw.size());
    for (std::size_t k = 0; k < raw.size(); ++k) {
        // A CR before an LF is dropped, so CRLF line ends reach the doc text as plain LF. A CR
        // followed by anything else, or by the end of the contents, is an error.
        if (raw[k] != '\r') {
            text += raw[k];
        } else if (k + 1 >= raw.size() || raw[k + 1] != '\n') {
            // Position is tracked only by walking, so the line and column of the bad CR are found
            // by advancing a copy of the start cursor to its offset.
            Cursor at = start;
            at.advance_to(text_start + k);
            Cursor after = at;
            after.bump();
            fail(at, after,
                 block ? "bare CR not allowed in block doc-comment"
                       : "bare CR not allowed in doc-comment");
        }
    }
    const Span where = span_from(start);
    // Added once and shared by all tokens of the attribute, the group included: unlike for a group
    // in the text, its full extent is already known.
    const std::uint32_t span = out_.add_span(where);
    out_.push_punct('#', Spacing::Alone, span, kNoOrigin);
    if (style == DocStyle::Inner) out_.push_punct('!', Spacing::Alone, span, kNoOrigin);
    const syntax::TokenIndex open = out_.open_group(Delimiter::Bracket, span);
    out_.push_ident("doc", span, kNoOrigin);
    out_.push_punct('=', Spacing::Alone, span, kNoOrigin);
    // The text goes in as a raw literal, so its backslashes and quotes need no escaping;
    // doc_literal picks the number of `#`.
    out_.push_literal(doc_literal(text), span, kNoOrigin);
    out_.close_group(open);
}

// ---------------------------------------------------------------------------
// Groups

void Lexer::open_group() {
    const Cursor start = cursor_;
    const char32_t open = cursor_.bump();
    // The bottom entry is the text itself, so the size is the depth after this one.
    if (groups_.size() > kMaxGroupDepth) {
        fail(start, cursor_, "delimiters nested too deeply: at most ",
             decimal_text(kMaxGroupDepth).view(), " levels of groups are supported");
    }
    // Filled in completely before it goes on the stack, since close_group relies on both the
    // expected closer and the token index.
    OpenGroup group;
    group.open_start = start.pos();
    group.open_end = cursor_.pos();
    if (open == U'(') {
        group.delimiter = Delimiter::Parenthesis, group.closer = U')';
    } else if (open == U'[') {
        group.delimiter = Delimiter::Bracket, group.closer = U']';
    } else {
        group.delimiter = Delimiter::Brace, group.closer = U'}';
    }
    // Its span is known when it closes.
    group.open = out_.open_group(group.delimiter, 0);
    groups_.push_back(group);
}

void Lexer::close_group() {
    const Cursor start = cursor_;
    const char32_t close = cursor_.bump();
    // Only the text's own entry is left, so there is nothing to close. Testing this first also
    // keeps that entry from ever being popped.
    if (groups_.size() == 1) {
        fail(start, cursor_, "unexpected closing delimiter: `", escaped_char(close).view(), "`");
    }
    OpenGroup& top = groups_.back();
    // Only the innermost group may be closed: in `([)` the `)` is compared with the `]` that is
    // due and refused, although a `(` is open further out.
    if (top.closer != close) {
        fail(start, cursor_, "mismatched closing delimiter: `", escaped_char(close).view(), "`");
    }
    // Replaces the 0 given at opening: the span runs from the opening delimiter to just past the
    // closing one, and that end was not known before.
    out_.at(top.open).span = out_.add_span(span(top.open_start, cursor_.pos()));
    out_.close_group(top.open);
    // Last, because `top` refers to the entry that goes away here.
    groups_.pop_back();
}

// Reported from the innermost unclosed delimiter to the end of the text.
void Lexer::report_unclosed_group() const {
    const OpenGroup& innermost = groups_.back();
    // The second span is empty and sits at the end of the text, where the closer was still
    // missing.
    throw LexFailure{SpannedError::between(span(innermost.open_start, innermost.open_end),
                                           span(cursor_.pos(), cursor_.pos()),
                                           "this file contains an unclosed delimiter")};
}

// ---------------------------------------------------------------------------
// Punctuation, identifiers, lifetimes

void Lexer::lex_punct() {
    const Cursor start = cursor_;
    // The cast loses nothing: lex_token sends only characters of is_punct_char here, and those are
    // ASCII.
    const auto ch = static_cast<char>(cursor_.bump());
    const Spacing spacing = next_is_joinable_punct() ? Spacing::Joint : Spacing::Alone;
    emit_punct(ch, spacing, span_from(start));
}

// A comment between two punctuation characters separates them like a space.
bool Lexer::next_is_joinable_punct() const {
    // In `+=` the `+` is joint and the `=` before a space is alone. In `+//x` the `+` is alone,
    // although a `/` follows it directly.
    return is_punct_char(cursor_.peek()) && !starts_comment(cursor_);
}

// An identifier, or one of the literals whose prefix reads like one.
void Lexer::lex_word() {
    const Cursor start = cursor_;
    const char32_t first = cursor_.peek();
    const char32_t second = cursor_.peek(1);
    const char32_t third = cursor_.peek(2);
    const bool raw_after_prefix = second == U'r' && (third == U'"' || third == U'#');
    // Has to be tried before the raw string below, as both begin with `r#`: a name character in
    // third place makes it `r#type`, while a quote or another `#` leaves it to the string.
    if (first == U'r' && second == U'#' && is_id_start(third)) return lex_raw_ident(start);
    if (first == U'r' && (second == U'#' || second == U'"')) {
        // Just the `r` is consumed: lex_raw_string counts the `#` itself and expects the cursor on
        // the first one, or on the quote.
        cursor_.bump();
        return lex_raw_string(start, Quoted::Str);
    }
    if (first == U'b' && second == U'\'') {
        // Both the prefix and the opening quote go, as lex_char_like and lex_string start on the
        // contents. The `br` and `cr` case below also skips two, but there they are the two prefix
        // letters.
        cursor_.bump();
        cursor_.bump();
        return lex_char_like(start, Quoted::Byte);
    }
    if ((first == U'b' || first == U'c') && second == U'"') {
        cursor_.bump();
        cursor_.bump();
        return lex_string(start, first == U'b' ? Quoted::ByteStr : Quoted::CStr);
    }
    if ((first == U'b' || first == U'c') && raw_after_prefix) {
        cursor_.bump();
        cursor_.bump();
        return lex_raw_string(start, first == U'b' ? Quoted::ByteStr : Quoted::CStr);
    }
    lex_ident(start);
}

void Lexer::lex_ident(const Cursor& start) {
    // The first character needs no test, as lex_word is entered only on one that may start a name.
    cursor_.bump();
    cursor_.eat_while(is_id_continue);
    const Str text = cursor_.text_since(start.offset());
    // Since the 2021 edition `ident"..."`, `ident'x'` and `ident#` are reserved.
    const char32_t next = cursor_.peek();
    // The prefixes with a meaning were taken by lex_word before this, so a name that touches one
    // of these characters is an unknown prefix: `foo"x"` fails, while `foo "x"` gives two tokens.
    if (next == U'#' || next == U'"' || next == U'\'') {
        fail(start, cursor_, "prefix `", text, "` is unknown");
    }
    emit_ident(text, span_from(start));
}

void Lexer::lex_raw_ident(const Cursor& start) {
    cursor_.bump();
    cursor_.bump();
    cursor_.eat_while(is_id_continue);
    const Str text = cursor_.text_since(start.offset());
    // Only the check looks at the name without `r#`; the token keeps it, so `r#type` is emitted in
    // full.
    const Str name = text.substr(2);
    if (is_reserved_raw_name(name)) {
        fail(start, cursor_, "`", name, "` cannot be a raw identifier");
    }
    emit_ident(text, span_from(start));
}

// After an apostrophe the compiler decides with two characters of lookahead:
// `'x'` and anything not starting like a name is a character literal, the rest
// a lifetime unless a closing quote follows the name (`'ab'`, an error).
void Lexer::lex_lifetime_or_char() {
    const Cursor start = cursor_;
    cursor_.bump();
    const char32_t first = cursor_.peek();
    const char32_t second = cursor_.peek(1);
    // `'a'` has its quote in second place and is a character; `'a,` is a lifetime; `'+'` cannot
    // start a name and is a character. Digits are let through so that `'1x` gets the message about
    // lifetimes.
    const bool can_be_lifetime = second != U'\'' && (is_id_start(first) || is_ascii_digit(first));
    if (!can_be_lifetime) return lex_char_like(start, Quoted::Char);

    // The raw form `'r#name` is handled first; further down, the `#` after `r` would be reported
    // as an unknown prefix.
    if (first == U'r' && second == U'#' && is_id_start(cursor_.peek(2))) {
        cursor_.bump();
        cursor_.bump();
        cursor_.eat_while(is_id_continue);
        return emit_lifetime(start);
    }
    const Cursor content = cursor_;
    cursor_.bump();
    cursor_.eat_while(is_id_continue);
    if (cursor_.peek() == U'\'') {
        cursor_.bump();
        // `'ab'` comes here and is refused for holding more than one character; the bound leaves
        // the closing quote out of the contents.
        check_char_content(start, bounded(content, cursor_.offset() - 1), Quoted::Char);
        return emit_literal(start);
    }
    // Digits are left out so that `'1#` is reported as a lifetime starting with a number, by the
    // test below, and not as a prefix.
    if (cursor_.peek() == U'#' && !is_ascii_digit(first)) {
        fail(start, cursor_, "prefix `", cursor_.text_since(start.offset()), "` is unknown");
    }
    if (is_ascii_digit(first)) fail(start, cursor_, "lifetimes cannot start with a number");
    emit_lifetime(start);
}

// A lifetime reaches a derive as an apostrophe joined to an identifier.
void Lexer::emit_lifetime(const Cursor& start) {
    Cursor name_start = start;
    name_start.bump();
    // Joint and directly followed by the identifier, which is the form in which write_runs
    // recognises a lifetime. Each of the two tokens has its own span: one character for the
    // apostrophe, the rest for the name.
    emit_punct('\'', Spacing::Joint, span(start.pos(), name_start.pos()));
    const Str name = cursor_.text_since(name_start.offset());
    emit_ident(name, span(name_start.pos(), cursor_.pos()));
}

// ---------------------------------------------------------------------------
// Numbers

// Follows the compiler's number scanner: a `.` belongs to the number only when
// neither another `.` nor a name follows (`1..2`, `1.foo`), and any letter after
// the digits starts the suffix.
void Lexer::lex_number() {
    const Cursor start = cursor_;
    // Consumes digits and underscores, and tells whether there was a real digit: `0x_` consumes
    // the underscore but gives false, which becomes the error about missing digits.
    const auto eat_digits = [this](bool (*is_digit)(char32_t)) {
        bool any = false;
        while (cursor_.peek() == U'_' || is_digit(cursor_.peek())) {
            any = any || cursor_.peek() != U'_';
            cursor_.bump();
        }
        return any;
    };
    bool (*const decimal)(char32_t) = is_ascii_digit;
    bool (*const hexadecimal)(char32_t) = is_hex_digit;

    int base = 10;
    bool no_digits = false;
    bool is_float = false;
    bool empty_exponent = false;
    bool may_continue = true;
    const char32_t first = cursor_.bump();
    const char32_t after_first = cursor_.peek();
    if (first == U'0' && (after_first == U'b' || after_first == U'o' || after_first == U'x')) {
        base = after_first == U'b' ? 2 : after_first == U'o' ? 8 : 16;
        cursor_.bump();
        // Binary and octal numbers take all decimal digits here, so that `0b12` stays one literal
        // and check_number can point at the 2, where stopping early would split it into tokens.
        no_digits = base == 16 ? !eat_digits(hexadecimal) : !eat_digits(decimal);
        // A prefix without digits, as in `0x`, takes no fraction or exponent. The error waits for
        // check_number, which has the span.
        may_continue = !no_digits;
    } else if (first != U'0' || is_ascii_digit(after_first) || after_first == U'_') {
        eat_digits(decimal);
    }
    if (may_continue) {
        const char32_t next = cursor_.peek();
        const char32_t after = cursor_.peek(1);
        const auto eat_exponent = [&] {
            cursor_.bump();
            if (cursor_.peek() == U'+' || cursor_.peek() == U'-') cursor_.bump();
            empty_exponent = !eat_digits(decimal);
        };
        // `1.` before a space or the end of the text is a float. In `1..2` and `1.foo` the number
        // ends at the 1, and so it does in `1.e3`, where `e` counts as the start of a name.
        if (next == U'.' && after != U'.' && !is_id_start(after)) {
            is_float = true;
            cursor_.bump();
            // After a dot, an exponent is looked for only behind at least one digit, as in
            // `1.5e3`.
            if (is_ascii_digit(cursor_.peek())) {
                eat_digits(decimal);
                if (cursor_.peek() == U'e' || cursor_.peek() == U'E') eat_exponent();
            }
        } else if (next == U'e' || next == U'E') {
            // An exponent alone makes a float: `1e5`. In `0x1e5` the `e` was already consumed as a
            // hex digit, so the number stays an integer.
            is_float = true;
            eat_exponent();
        }
    }
    // Marks the end of the number proper: in `12u8` it is offset 2 from the start. Letters of the
    // suffix must not be judged as digits.
    const std::size_t suffix_start = cursor_.offset();
    eat_literal_suffix();
    check_number(start, suffix_start, base, is_float, no_digits, empty_exponent);
    emit_literal(start);
}

void Lexer::check_number(const Cursor& start, std::size_t suffix_start, int base, bool is_float,
                         bool no_digits, bool empty_exponent) const {
    Cursor digits_end = start;
    digits_end.advance_to(suffix_start);
    if (no_digits) fail(start, digits_end, "no valid digits found for number");
    if (is_float && empty_exponent)
        fail(start, digits_end, "expected at least one digit in exponent");
    // Comes after the digit tests and needs a fraction or exponent to have been read: `0b1.0`
    // fails here as a binary float.
    if (is_float && base != 10) {
        const Str name = base == 2 ? "binary" : base == 8 ? "octal" : "hexadecimal";
        fail(start, digits_end, "", name, " float literal is not supported");
    }
    // Decimal and hexadecimal digits were already limited by the scan; only these two bases took
    // in digits they may not hold.
    if (base != 2 && base != 8) return;
    Cursor at = start;
    at.bump();
    at.bump();
    while (at.offset() < suffix_start) {
        // Saved before the bump so that the error covers the one bad digit: for `0o78` the 7
        // passes and the 8, not below the base, is pointed at.
        const Cursor digit = at;
        const char32_t ch = at.bump();
        if (ch != U'_' && hex_digit_value(ch) >= base) {
            fail(digit, at, "invalid digit for a base ",
                 decimal_text(static_cast<std::size_t>(base)).view(), " literal");
        }
    }
}

// ---------------------------------------------------------------------------
// Character, byte and string literals

void Lexer::eat_literal_suffix() {
    // A suffix is a name with nothing in between, as in `1u8` or `"x"suffix`. Which suffixes have
    // a meaning is not checked; they stay part of the literal's text.
    if (!is_id_start(cursor_.peek())) return;
    cursor_.bump();
    cursor_.eat_while(is_id_continue);
}

void Lexer::emit_literal(const Cursor& start) {
    emit_literal(cursor_.text_since(start.offset()), span_from(start));
}

// The cursor is past the opening quote.
void Lexer::lex_char_like(const Cursor& start, Quoted kind) {
    const Cursor content = cursor_;
    if (!scan_single_quoted()) fail(start, cursor_, unterminated_message(kind));
    // Runs before the suffix is consumed: check_char_content takes the cursor as the end of the
    // literal for its spans. The quote is one byte, so minus 1 leaves it out.
    check_char_content(start, bounded(content, cursor_.offset() - 1), kind);
    eat_literal_suffix();
    emit_literal(start);
}

// The compiler's scan for the end of a character literal: it gives up at a line
// break or a `/`, so that an apostrophe left open does not swallow the file.
bool Lexer::scan_single_quoted() {
    // One character and a quote end the literal at once, which lets `'/'` through although a `/`
    // stops the loop below. A backslash is excluded because in `'\''` the quote after it belongs
    // to the escape.
    if (cursor_.peek(1) == U'\'' && cursor_.peek() != U'\\') {
        cursor_.bump();
        cursor_.bump();
        return true;
    }
    for (;;) {
        const char32_t ch = cursor_.peek();
        if (ch == U'\'') {
            cursor_.bump();
            return true;
        }
        if (ch == U'/' || cursor_.at_end() || (ch == U'\n' && cursor_.peek(1) != U'\''))
            return false;
        // Steps over the backslash, and the next bump over the character it escapes, so an escaped
        // quote does not end the literal.
        if (ch == U'\\') cursor_.bump();
        cursor_.bump();
    }
}

// The cursor is past the opening quote.
void Lexer::lex_string(const Cursor& start, Quoted kind) {
    const Cursor content = cursor_;
    for (;;) {
        if (cursor_.at_end()) fail(start, cursor_, unterminated_message(kind));
        const char32_t ch = cursor_.bump();
        if (ch == U'"') break;
        // Only these two escapes matter for finding the end: in `"a\\"` the backslashes are taken
        // as a pair, so the quote after them closes the string. Every other escape is left to
        // check_string_content.
        if (ch == U'\\' && (cursor_.peek() == U'\\' || cursor_.peek() == U'"')) cursor_.bump();
    }
    check_string_content(bounded(content, cursor_.offset() - 1), kind);
    eat_literal_suffix();
    emit_literal(start);
}

// The cursor is past the prefix (`r`, `br`, `cr`), on the first `#` or the quote.
// Like the compiler, the first run of as many `#` as opened the string closes it;
// further `#` are tokens of their own.
void Lexer::lex_raw_string(const Cursor& start, Quoted kind) {
    std::size_t hashes = 0;
    while (cursor_.peek() == U'#') {
        cursor_.bump();
        ++hashes;
    }
    if (cursor_.at_end()) fail(start, cursor_, "unterminated raw string");
    if (cursor_.peek() != U'"') {
        // Kept because the message shows this character after the cursor has moved past it.
        const Cursor bad = cursor_;
        cursor_.bump();
        fail(bad, cursor_,
             "found invalid character; only `#` is allowed in raw string delimitation: ",
             escaped_char(bad.peek()).view());
    }
    cursor_.bump();
    const Cursor content = cursor_;
    std::size_t content_end = 0;
    for (;;) {
        while (!cursor_.at_end() && cursor_.peek() != U'"') cursor_.bump();
        if (cursor_.at_end()) fail(start, cursor_, "unterminated raw string");
        // Noted at every quote, and right only for the one that closes the string; the loop ends
        // before a later quote could overwrite that value.
        content_end = cursor_.offset();
        cursor_.bump();
        std::size_t closing = 0;
        while (closing < hashes && cursor_.peek() == U'#') {
            cursor_.bump();
            ++closing;
        }
        // For `r##"a"#b"##` the first inner quote is followed by one `#`, short of two, so the
        // scan goes on at the `b`; the last quote gets both. Without any `#` the first quote
        // closes the string.
        if (closing == hashes) break;
    }
    if (hashes > kMaxRawStringHashes) {
        fail(start, cursor_,
             {"too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, but "
              "found ",
              decimal_text(hashes).view()});
    }
    check_raw_string_content(bounded(content, content_end), kind);
    eat_literal_suffix();
    emit_literal(start);
}

// ---------------------------------------------------------------------------
// Literal contents, checked the way the compiler unescapes them

void Lexer::check_char_content(const Cursor& start, Cursor content, Quoted kind) const {
    // The cursor is just past the closing quote, so errors about the whole literal cover its
    // quotes as well.
    const TextPos literal_end = cursor_.pos();
    if (content.at_end()) fail(start.pos(), literal_end, "empty character literal");
    const char32_t ch = content.peek();
    if (ch == U'\\') {
        check_escape(content, kind);
    } else if (ch == U'\n' || ch == U'\t' || ch == U'\'' || ch == U'\r') {
        Cursor after = content;
        after.bump();
        fail(content, after,
             {byte_or_character(kind), " constant must be escaped: `", escaped_char(ch).view(),
              "`"});
    } else {
        check_plain_char(content, kind);
        content.bump();
    }
    // Exactly one character or one escape has been consumed by now, so anything left is one too
    // many, as in `b'ab'`.
    if (!content.at_end()) {
        fail(start.pos(), literal_end,
             kind == Quoted::Byte ? "byte literal may only contain one byte"
                                  : "character literal may only contain one codepoint");
    }
}

void Lexer::check_string_content(Cursor content, Quoted kind) const {
    while (!content.at_end()) {
        const char32_t ch = content.peek();
        const char32_t next = content.peek(1);
        // Must come before the general escape branch, as check_escape does not know a backslash
        // before a line break and would refuse it.
        if (ch == U'\\' && (next == U'\n' || (next == U'\r' && content.peek(2) == U'\n'))) {
            // A backslash at the end of a line skips the break and the next line's indent.
            content.bump();
            content.eat_while(
                [](char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r'; });
            continue;
        }
        if (ch == U'\\') {
            const Cursor escape = content;
            if (check_escape(content, kind) == 0 && kind == Quoted::CStr) {
                fail(escape, content, kNulInCString);
            }
            continue;
        }
        // A CR that is followed by an LF goes on to the plain check like any other character.
        if (ch == U'\r' && next != U'\n') {
            Cursor after = content;
            after.bump();
            fail(content, after, "bare CR not allowed in string, use `\\r` instead");
        }
        check_plain_char(content, kind);
        content.bump();
    }
}

void Lexer::check_raw_string_content(Cursor content, Quoted kind) const {
    while (!content.at_end()) {
        const char32_t ch = content.peek();
        Cursor after = content;
        after.bump();
        if (ch == U'\r' && content.peek(1) != U'\n')
            fail(content, after, "bare CR not allowed in raw string");
        if (kind == Quoted::ByteStr && ch >= 0x80) {
            fail(content, after, "non-ASCII character in raw byte string literal");
        }
        // No escapes exist in raw strings, so only a null character standing in the text itself
        // can be meant here.
        if (kind == Quoted::CStr && ch == 0) fail(content, after, kNulInCString);
        content = after;
    }
}

void Lexer::check_plain_char(const Cursor& at, Quoted kind) const {
    const char32_t ch = at.peek();
    Cursor after = at;
    after.bump();
    // Byte literals can still hold values from 0x80 up, but only through `\x` escapes, which do
    // not pass through this check.
    if (is_byte_kind(kind) && ch >= 0x80) fail(at, after, non_ascii_message(kind));
    if (kind == Quoted::CStr && ch == 0) fail(at, after, kNulInCString);
}

// `at` is on a backslash; moves past the escape and returns the value it stands for.
char32_t Lexer::check_escape(Cursor& at, Quoted kind) const {
    // The position of the backslash, from which every escape error starts.
    const Cursor escape = at;
    at.bump();
    const char32_t ch = at.bump();
    switch (ch) {
        case U'n':
            return U'\n';
        case U'r':
            return U'\r';
        case U't':
            return U'\t';
        case U'\\':
        case U'\'':
        case U'"':
            return ch;
        case U'0':
            return 0;
        case U'x':
            return check_hex_escape(at, escape, kind);
        case U'u':
            return check_unicode_escape(at, escape, kind);
        default:
            fail(escape, at,
                 {"unknown ", byte_or_character(kind), " escape: `", escaped_char(ch).view(), "`"});
    }
}

char32_t Lexer::check_hex_escape(Cursor& at, const Cursor& escape, Quoted kind) const {
    char32_t value = 0;
    for (int k = 0; k < 2; ++k) {
        // The contents end before the closing quote, so `"\x4"` reports a short escape instead of
        // taking the quote as the second digit.
        if (at.at_end()) fail(escape, at, "numeric character escape is too short");
        const char32_t ch = at.bump();
        const int digit = hex_digit_value(ch);
        if (digit < 0) {
            fail(escape, at, "invalid character in numeric character escape: `",
                 escaped_char(ch).view(), "`");
        }
        // `\x41` gives 4, then 4 * 16 + 1 = 65.
        value = value * 16 + static_cast<char32_t>(digit);
    }
    // In text the highest value is `\x7F`; byte and C strings take all two-digit values up to
    // `\xFF`.
    if ((kind == Quoted::Char || kind == Quoted::Str) && value > 0x7F)
        fail(escape, at, "out of range hex escape");
    return value;
}

char32_t Lexer::check_unicode_escape(Cursor& at, const Cursor& escape, Quoted kind) const {
    if (at.peek() != U'{') fail(escape, at, "incorrect unicode escape sequence");
    at.bump();
    if (at.peek() == U'_') fail(escape, at, "invalid start of unicode escape: `_`");
    if (at.peek() == U'}') {
        at.bump();
        fail(escape, at, "empty unicode escape");
    }
    char32_t value = 0;
    std::size_t digits = 0;
    for (;;) {
        if (at.at_end()) fail(escape, at, "unterminated unicode escape");
        const char32_t ch = at.bump();
        if (ch == U'}') break;
        if (ch == U'_') continue;
        const int digit = hex_digit_value(ch);
        if (digit < 0) {
            fail(escape, at, "invalid character in unicode escape: `", escaped_char(ch).view(),
                 "`");
        }
        // Past six digits the value no longer matters, and must not overflow.
        if (++digits <= 6) value = value * 16 + static_cast<char32_t>(digit);
    }
    // Underscores do not count towards the six. Six digits reach at most 0xFFFFFF, which fits the
    // value and is left to the range test below.
    if (digits > 6) fail(escape, at, "overlong unicode escape");
    // Comes after the form has been read, so a malformed escape in a byte literal is reported as
    // malformed first.
    if (is_byte_kind(kind)) fail(escape, at, "unicode escape in byte string");
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        fail(escape, at, "invalid unicode character escape");
    }
    return value;
}

// ---------------------------------------------------------------------------

[[nodiscard]] SpannedError invalid_utf8_error(Str source, std::size_t offset,
                                              std::uint32_t source_id) {
    // The text is cut at the bad byte, so the cursor decodes only what was already found
    // well-formed while it counts lines and columns. The error's span is that one byte.
    Cursor at(source.substr(0, offset), TextPos{});
    at.advance_to(offset);
    return SpannedError::at(Span::text(source_id, at.pos(), at.pos().offset + 1),
                            "stream did not contain valid UTF-8");
}

}  // namespace velk::lexer_detail

namespace velk {

Result<syntax::TokenBuffer> lex_tokens(Str source, std::uint32_t source_id) {
    using lexer_detail::LexFailure;
    // Offsets are 32-bit; the last value stays free so that an end offset fits.
    if (source.size() >= UINT32_MAX) {
        return SpannedError::at(Span::text(source_id, {}, 0), "source text is too large to lex");
    }
    // Must precede the lexer. On a sequence cut short at the end, decode_at gives length 0 and
    // bump stays put while at_end() is still false, so the scanning loops would never finish.
    if (const std::size_t bad = lexer_detail::find_invalid_utf8(source);
        bad != lexer_detail::kAllValid) {
        return lexer_detail::invalid_utf8_error(source, bad, source_id);
    }
    // Only lexing errors are turned into a result; any other exception passes on to the caller.
    try {
        return lexer_detail::Lexer(source, source_id).run();
    } catch (LexFailure& failure) {
        return velk::move(failure.error);
    }
}

}  // namespace velk
