/*
 * Builds user-facing errors and turns them into tokens that make the Rust compiler report them.
 * Code that raises an error assembles its text with the joining and decimal helpers, attaches
 * spans, and may merge several errors into one list. The final step escapes each text as a Rust
 * literal and emits one macro call per message, so an empty list gives an empty buffer.
 */
#include "token/error.hpp"
#include "token/text.hpp"
#include "token/utility.hpp"

namespace velk {

SpannedError SpannedError::at(Span span, Text text) {
    return between(span, span, velk::move(text));
}

SpannedError SpannedError::between(Span start, Span end, Text text) {
    SpannedError error;
    error.messages.push_back(ErrorMessage{velk::move(text), start, end});
    return error;
}

void SpannedError::combine(SpannedError other) {
    // Appending keeps this error's messages first, which is also the order in which they are
    // emitted.
    for (ErrorMessage& m : other.messages) messages.push_back(velk::move(m));
}

DecimalText decimal_text(std::size_t value) {
    char reversed[sizeof(DecimalText::digits)];
    std::size_t count = 0;
    // The body runs once even for zero, giving "0". For 305 it stores 5, 0, 3, and the loop below
    // copies them back as "305".
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    DecimalText text;
    while (count > 0) text.digits[text.size++] = reversed[--count];
    return text;
}

Text decimal(std::size_t value) {
    return Text(decimal_text(value).view());
}

Text joined(std::initializer_list<Str> pieces) {
    // Summing first lets one reservation cover all the pieces.
    std::size_t size = 0;
    for (const Str piece : pieces) size += piece.size();
    Text out;
    out.reserve(size);
    for (const Str piece : pieces) out.append(piece);
    return out;
}

Text string_literal(Str text) {
    Text out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        // Plain char may be signed; without this cast, UTF-8 bytes from 0x80 up could look
        // negative and be escaped as control characters.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    const char hex[] = "0123456789ABCDEF";
                    // Byte 0x1B gives high digit 1 and low digit B, so `\x1B`.
                    const char escape[] = {'\\', 'x', hex[u >> 4], hex[u & 0xF]};
                    out += Str(escape, sizeof escape);
                } else {
                    out += c;  // UTF-8 bytes pass through unchanged
                }
        }
    }
    out += '"';
    return out;
}

syntax::TokenBuffer compile_error_tokens(const SpannedError& error) {
    syntax::TokenBuffer out;
    for (const ErrorMessage& m : error.messages) {
        const std::uint32_t start = out.add_span(m.start);
        out.push_punct(':', Spacing::Joint, start, kNoOrigin);
        out.push_punct(':', Spacing::Alone, start, kNoOrigin);
        out.push_ident("core", start, kNoOrigin);
        out.push_punct(':', Spacing::Joint, start, kNoOrigin);
        out.push_punct(':', Spacing::Alone, start, kNoOrigin);
        out.push_ident("compile_error", start, kNoOrigin);
        out.push_punct('!', Spacing::Alone, start, kNoOrigin);
        // An index rather than a reference, so it stays usable as later pushes grow the buffer.
        const syntax::TokenIndex body = out.open_group(Delimiter::Brace, out.add_span(m.end));
        out.push_literal(string_literal(m.text), out[body].span, kNoOrigin);
        out.close_group(body);
    }
    return out;
}

}  // namespace velk
