// Spans: where a token points in the user's source, and where its names resolve.
#pragma once

#include <cstdint>

namespace velk {

// A place in lexed text: byte offset, 1-based line, 0-based column counted in
// Unicode scalar values.
struct TextPos {
    std::uint32_t offset = 0;
    std::uint32_t line = 1;
    std::uint32_t column = 0;

    friend bool operator==(const TextPos&, const TextPos&) = default;
};

// A span is a small value. Its `origin` says where it points:
//  - None:     nowhere in particular (the call site);
//  - Compiler: an opaque handle into the table of spans the Rust bridge keeps;
//  - Text:     a range of a text lexed by this library (`source` tells which text).
// Independently, `resolves_at_call_site` says that names carried by the span
// resolve as if written at the derive's use site. A span with origin None always
// resolves at the call site; "call site located at X" is X's origin with the flag set.
struct Span {
    enum class Origin : std::uint8_t { None, Compiler, Text };

    Origin origin = Origin::None;
    bool resolves_at_call_site = true;
    std::uint32_t handle = 0;  // Compiler: bridge handle; Text: source id
    TextPos start{};
    // Text: the byte offset just past the span. Messages show where a span
    // starts, never where it ends, so the end keeps no line or column: every
    // token carries a span, and this keeps it at three quarters of the size.
    std::uint32_t end_offset = 0;

    [[nodiscard]] static constexpr Span call_site() { return Span{}; }

    [[nodiscard]] static constexpr Span compiler(std::uint32_t handle) {
        Span s;
        s.origin = Origin::Compiler;
        s.resolves_at_call_site = false;
        s.handle = handle;
        return s;
    }

    [[nodiscard]] static constexpr Span text(std::uint32_t source, TextPos start,
                                             std::uint32_t end_offset) {
        Span s;
        s.origin = Origin::Text;
        s.resolves_at_call_site = false;
        s.handle = source;
        s.start = start;
        s.end_offset = end_offset;
        return s;
    }

    // Resolves at the call site, but reports errors at `at`'s place.
    [[nodiscard]] static constexpr Span call_site_located_at(const Span& at) {
        Span s = at;
        s.resolves_at_call_site = true;
        return s;
    }

    [[nodiscard]] constexpr bool is_call_site() const {
        return origin == Origin::None && resolves_at_call_site;
    }
    [[nodiscard]] constexpr bool is_input() const {
        return origin != Origin::None && !resolves_at_call_site;
    }
    [[nodiscard]] constexpr bool is_located_call_site() const {
        return origin != Origin::None && resolves_at_call_site;
    }

    friend bool operator==(const Span&, const Span&) = default;
};

// Joins two spans into one covering both. Spans from the compiler never join
// (the compiler's interface gives nothing for them), and neither do spans of
// different texts or of different resolution: then the first span is kept.
[[nodiscard]] constexpr Span join(const Span& first, const Span& last) {
    if (first.origin != Span::Origin::Text || last.origin != Span::Origin::Text ||
        first.handle != last.handle || first.resolves_at_call_site != last.resolves_at_call_site) {
        return first;
    }
    Span s = first;
    s.end_offset = last.end_offset;
    return s;
}

}  // namespace velk
