#include "token/error.hpp"

#include <cstdio>

namespace velk {

std::string string_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02X", u);
                    out += buf;
                } else {
                    out += c;  // UTF-8 bytes pass through unchanged
                }
        }
    }
    out += '"';
    return out;
}

TokenStream to_compile_error(const SpannedError& error) {
    TokenStream out;
    for (const ErrorMessage& m : error.messages) {
        out.push(Punct{':', Spacing::Joint, m.start});
        out.push(Punct{':', Spacing::Alone, m.start});
        out.push(Ident("core", m.start));
        out.push(Punct{':', Spacing::Joint, m.start});
        out.push(Punct{':', Spacing::Alone, m.start});
        out.push(Ident("compile_error", m.start));
        out.push(Punct{'!', Spacing::Alone, m.start});
        Group body{Delimiter::Brace, {}, m.end};
        body.stream.push(Literal{string_literal(m.text), m.end});
        out.push(std::move(body));
    }
    return out;
}

}  // namespace velk
