#include "quote/quote.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lexer/lexer.hpp"
#include "syntax/print.hpp"
#include "token/array.hpp"
#include "token/error.hpp"
#include "token/plain_array.hpp"
#include "token/str.hpp"
#include "token/text.hpp"
#include "token/utility.hpp"

namespace velk::quote_detail {

// Rust's operators of more than one character, longest first, so that a run of
// punctuation splits the way the compiler's own tokens would.
inline constexpr const char* kOperators[] = {
    "...", "..=", "<<=", ">>=", "::", "->", "=>", "==", "!=", "<=", ">=", "&&",
    "||",  "..",  "<<",  ">>",  "+=", "-=", "*=", "/=", "%=", "^=", "&=", "|=",
};

// The message is joined from views where it is raised, so that the places
// that raise one build no strings of their own.
[[noreturn]] void template_error(std::initializer_list<Str> pieces) {
    Text message = "quote: ";
    for (const Str piece : pieces) message += piece;
    throw QuoteError(velk::move(message));
}

using syntax::TokenBuffer;
using syntax::TokenIndex;
using syntax::TokenKind;

// Marks a template keeps on its own tokens, read once when the template is:
// the `#` of `#name`, the `#` of `#( ... )`, and a group with either inside,
// which expansion cannot copy whole. Output tokens never carry them (an
// appended token's flags are cleared).
inline constexpr std::uint8_t kVariable = 1u << 5;
inline constexpr std::uint8_t kRepetition = 1u << 6;
inline constexpr std::uint8_t kHoldsInterpolation = 1u << 7;

[[nodiscard]] bool is_punct(const TokenBuffer& tokens, TokenIndex at, char ch) {
    return tokens[at].kind == TokenKind::Punct && tokens.punct_char(at) == ch;
}

enum PlainClass : std::uint8_t { kOther, kSpace, kWordStart, kDigit, kPunctChar };

[[nodiscard]] PlainClass plain_class(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') return kWordStart;
    if (c >= '0' && c <= '9') return kDigit;
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') return kSpace;
    if (c != '\0' && std::strchr("=<>!~+-*/%^&|@.,;:#$?", c) != nullptr) return kPunctChar;
    return kOther;
}

// Templates are ASCII token text: words, punctuation, lifetimes and brackets.
// Reading those directly skips the lexer's positions, Unicode and literal
// rules, which cost more than the expansion itself. Anything else (a literal,
// a comment, a raw or prefixed name, unbalanced brackets) gives false here
// and goes through the lexer, which also reports what is wrong; `out` is then
// left unspecified.
[[nodiscard]] bool read_plain(Str text, TokenBuffer& out) {
    TokenIndex open[kMaxGroupDepth];
    std::size_t depth = 0;
    const std::size_t size = text.size();
    for (std::size_t at = 0; at < size;) {
        const char c = text[at];
        const PlainClass kind = plain_class(c);
        const char second = at + 1 < size ? text[at + 1] : '\0';
        if (kind == kSpace) {
            ++at;
            continue;
        }
        // A lifetime `'a` is, as the lexer gives it, an apostrophe joined to
        // the name. `r#name`, `b"..."`, `name'x'` and the like are the
        // lexer's to judge.
        const bool lifetime = c == '\'' && plain_class(second) == kWordStart;
        if (kind == kWordStart || lifetime) {
            const std::size_t start = lifetime ? at + 1 : at;
            std::size_t stop = start;
            while (stop < size &&
                   (plain_class(text[stop]) == kWordStart || plain_class(text[stop]) == kDigit)) {
                ++stop;
            }
            const char after = stop < size ? text[stop] : '\0';
            if (after == '#' || after == '\'' || (!lifetime && after == '"')) return false;
            if (lifetime) out.push_punct('\'', Spacing::Joint, 0, kNoOrigin);
            out.push_ident(text.substr(start, stop - start), 0, kNoOrigin);
            at = stop;
            continue;
        }
        if (kind == kPunctChar) {
            if (c == '/' && (second == '/' || second == '*')) return false;
            const bool joint = plain_class(second) == kPunctChar;
            out.push_punct(c, joint ? Spacing::Joint : Spacing::Alone, 0, kNoOrigin);
            ++at;
            continue;
        }
        const Delimiter delimiter = c == '(' || c == ')'   ? Delimiter::Parenthesis
                                    : c == '[' || c == ']' ? Delimiter::Bracket
                                                           : Delimiter::Brace;
        if (c == '(' || c == '[' || c == '{') {
            if (depth >= kMaxGroupDepth) return false;
            open[depth++] = out.open_group(delimiter, 0);
        } else if (c == ')' || c == ']' || c == '}') {
            if (depth == 0 || out[open[depth - 1]].delimiter != delimiter) return false;
            out.close_group(open[--depth]);
        } else {
            return false;
        }
        ++at;
    }
    return depth == 0;
}

[[nodiscard]] TokenBuffer read_tokens(Str tmpl) {
    TokenBuffer plain;
    if (read_plain(tmpl, plain)) return plain;
#ifdef VELK_DERIVE_ONLY
    // The derive is built without the lexer (core/sources.txt): its own
    // templates are all plain.
    template_error(
        {"template is not plain token text, which is all the derive's build reads: ", tmpl});
#else
    Result<TokenBuffer> lexed = lex_tokens(tmpl);
    if (const auto* error = lexed.error_if()) {
        template_error({"template does not lex: ", error->messages.front().text});
    }
    // Everything a template writes is on the call site.
    TokenBuffer& out = lexed.value();
    for (TokenIndex at = 0; at < out.size(); ++at) out.at(at).span = 0;
    return velk::move(out);
#endif
}

// Marks `#name` and `#( ... )` in [first, end), as opposed to a `#` that the
// template writes (`#[inline]`), and the groups that hold one. True when the
// range holds one.
bool mark_interpolations(TokenBuffer& tokens, TokenIndex first, TokenIndex end) {
    bool holds = false;
    for (TokenIndex at = first; at < end; ++at) {
        const syntax::Token& t = tokens[at];
        if (t.kind == TokenKind::Open) {
            if (mark_interpolations(tokens, at + 1, t.link)) {
                tokens.at(at).flags |= kHoldsInterpolation;
                holds = true;
            }
            at = t.link;
            continue;
        }
        if (!is_punct(tokens, at, '#') || at + 1 >= end) continue;
        const syntax::Token& next = tokens[at + 1];
        if (next.kind == TokenKind::Ident) {
            tokens.at(at).flags |= kVariable;
        } else if (next.kind == TokenKind::Open && next.delimiter == Delimiter::Parenthesis) {
            tokens.at(at).flags |= kRepetition;
        } else {
            continue;
        }
        holds = true;
    }
    return holds;
}

// A repetition `#( ... ) SEP *` starting at its `#`.
struct Repetition {
    TokenIndex body = 0;      // the group's first token
    TokenIndex body_end = 0;  // its close token
    char separator = '\0';    // none when '\0'
    TokenIndex end = 0;       // past the `*`
};

[[nodiscard]] Repetition read_repetition(const TokenBuffer& tokens, TokenIndex at, TokenIndex end) {
    Repetition rep;
    rep.body = at + 2;
    rep.body_end = tokens[at + 1].link;
    const TokenIndex after = rep.body_end + 1;
    if (after < end && is_punct(tokens, after, '*')) {
        rep.end = after + 1;
        return rep;
    }
    const bool separated = after + 1 < end && tokens[after].kind == TokenKind::Punct &&
                           !is_punct(tokens, after, '\'') && is_punct(tokens, after + 1, '*');
    if (!separated)
        template_error({"`#( ... )` must be followed by `*` or by one separator and `*`"});
    rep.separator = tokens.punct_char(after);
    rep.end = after + 2;
    return rep;
}

// The token after a repetition's tail: `*`, or a separator and `*`, after
// the close of its parentheses. A malformed tail is reported when the
// template is expanded.
[[nodiscard]] TokenIndex past_repetition_tail(const TokenBuffer& tokens, TokenIndex close,
                                              TokenIndex end) {
    const TokenIndex at = close + 1;
    if (at < end && is_punct(tokens, at, '*')) return at + 1;
    if (at + 1 < end && tokens[at].kind == TokenKind::Punct && !is_punct(tokens, at, '\'') &&
        is_punct(tokens, at + 1, '*')) {
        return at + 2;
    }
    return at;
}

// Writes the spacing of the template's own punctuation as it is emitted:
// characters that touch each other split into Rust's operators, each joined
// to the next but the last; every other character alone.
void settle_spacing(TokenBuffer& tokens, TokenIndex first, TokenIndex end) {
    for (TokenIndex at = first; at < end;) {
        const syntax::Token& t = tokens[at];
        if ((t.flags & kVariable) != 0) {
            at += 2;
            continue;
        }
        if ((t.flags & kRepetition) != 0) {
            const TokenIndex close = tokens[at + 1].link;
            settle_spacing(tokens, at + 2, close);
            at = past_repetition_tail(tokens, close, end);
            continue;
        }
        if (t.kind == TokenKind::Open) {
            settle_spacing(tokens, at + 1, t.link);
            at = t.link + 1;
            continue;
        }
        if (t.kind == TokenKind::Punct) {
            if (is_punct(tokens, at, '\'')) {
                tokens.at(at).spacing = Spacing::Joint;
                ++at;
                continue;
            }
            // The run [at, last]: joined characters, up to an apostrophe or a
            // variable.
            TokenIndex last = at;
            while (tokens[last].spacing == Spacing::Joint && last + 1 < end &&
                   tokens[last + 1].kind == TokenKind::Punct && !is_punct(tokens, last + 1, '\'') &&
                   (tokens[last + 1].flags & (kVariable | kRepetition)) == 0) {
                ++last;
            }
            while (at <= last) {
                std::size_t length = 1;
                for (const char* op : kOperators) {
                    std::size_t k = 0;
                    while (op[k] != '\0' && at + k <= last && tokens.punct_char(at + k) == op[k])
                        ++k;
                    if (op[k] == '\0') {
                        length = k;
                        break;
                    }
                }
                for (std::size_t k = 0; k < length; ++k) {
                    tokens.at(at + k).spacing = k + 1 < length ? Spacing::Joint : Spacing::Alone;
                }
                at += static_cast<TokenIndex>(length);
            }
            continue;
        }
        ++at;
    }
}

// The tokens and text bytes of [first, end) that the template writes itself.
[[nodiscard]] QuoteSize own_size(const TokenBuffer& tokens, TokenIndex first, TokenIndex end) {
    QuoteSize size;
    for (TokenIndex at = first; at < end;) {
        const syntax::Token& t = tokens[at];
        if ((t.flags & kVariable) != 0) {
            at += 2;
            continue;
        }
        if ((t.flags & kRepetition) != 0) {
            const TokenIndex close = tokens[at + 1].link;
            const QuoteSize body = own_size(tokens, at + 2, close);
            size.tokens += body.tokens;
            size.text += body.text;
            // The separator is written between rounds, never as the
            // template's own.
            at = past_repetition_tail(tokens, close, end);
            continue;
        }
        ++size.tokens;
        size.text += t.text_length;
        ++at;
    }
    return size;
}

// A template read once, as every later call with the same text reuses it:
// its tokens as they are written, with the places values go marked.
struct CompiledTemplate {
    explicit CompiledTemplate(Str tmpl) : text(tmpl), tokens(read_tokens(tmpl)) {
        const auto size = static_cast<TokenIndex>(tokens.size());
        (void)mark_interpolations(tokens, 0, size);
        settle_spacing(tokens, 0, size);
        own = own_size(tokens, 0, size);
        find_places(0, size);
    }

    Text text;
    TokenBuffer tokens;
    QuoteSize own;
    std::uint64_t hash = 0;  // of `text`, as the cache finds it
    // The `#` of every variable outside a repetition and of every repetition,
    // in order: what a count of the expansion visits.
    PlainArray<TokenIndex> places;

  private:
    void find_places(TokenIndex first, TokenIndex end) {
        for (TokenIndex at = first; at < end;) {
            const syntax::Token& t = tokens[at];
            if ((t.flags & (kVariable | kRepetition)) != 0) {
                places.push_back(at);
                // A repetition's tail is read, and judged, when it is counted.
                at = (t.flags & kVariable) != 0 ? at + 2 : tokens[at + 1].link + 1;
            } else if (t.kind == TokenKind::Open && (t.flags & kHoldsInterpolation) != 0) {
                find_places(at + 1, t.link);
                at = t.link + 1;
            } else {
                at = tokens.next_sibling(at);
            }
        }
    }
};

// The emitters use a few dozen fixed templates; the bound only keeps callers
// that build template text at run time from growing the cache without end.
inline constexpr std::size_t kMaxCachedTemplates = 512;

// Reading a template costs about as much as expanding it, and a crate derives
// many types with the same templates. Each thread keeps its own cache, so
// parallel expansions share nothing. Open addressing over a table at most half
// full, in a power-of-two size.
struct TemplateCache {
    Array<CompiledTemplate> templates;
    PlainArray<std::uint32_t> slots;  // index + 1 into templates, 0 for a free slot
    Array<CompiledTemplate> uncached;
};

// The reference holds until the next call. Templates are mostly long and
// differ early and late: a few words of each end and of the middle tell them
// apart, and the text is compared in full.
[[nodiscard]] const CompiledTemplate& compiled(Str tmpl) {
    thread_local TemplateCache cache;
    if (cache.slots.empty()) cache.slots.resize(64, 0);
    const std::size_t size = tmpl.size();
    const std::size_t parts = size > 16 ? 3 : size > 8 ? 2 : 1;
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ size;
    for (std::size_t part = 0; part < parts; ++part) {
        const std::size_t from = part == 0 ? 0 : part == 1 ? size - 8 : size / 2;
        std::uint64_t word = 0;
        std::memcpy(&word, tmpl.data() + from, size - from < 8 ? size - from : 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 29;
    }
    std::size_t mask = cache.slots.size() - 1;
    std::size_t slot = hash & mask;
    while (cache.slots[slot] != 0) {
        const std::uint32_t k = cache.slots[slot] - 1;
        if (cache.templates[k].hash == hash && cache.templates[k].text.view() == tmpl) {
            return cache.templates[k];
        }
        slot = (slot + 1) & mask;
    }
    if (cache.templates.size() >= kMaxCachedTemplates) {
        cache.uncached.clear();
        return cache.uncached.emplace_back(tmpl);
    }
    cache.templates.emplace_back(tmpl).hash = hash;
    cache.slots[slot] = static_cast<std::uint32_t>(cache.templates.size());
    if (2 * cache.templates.size() > cache.slots.size()) {
        const std::size_t doubled = 2 * cache.slots.size();
        cache.slots.clear();
        cache.slots.resize(doubled, 0);
        mask = doubled - 1;
        for (std::size_t k = 0; k < cache.templates.size(); ++k) {
            slot = cache.templates[k].hash & mask;
            while (cache.slots[slot] != 0) slot = (slot + 1) & mask;
            cache.slots[slot] = static_cast<std::uint32_t>(k + 1);
        }
    }
    return cache.templates.back();
}

// Outside a repetition, no list item is being written.
inline constexpr std::size_t kNoItem = static_cast<std::size_t>(-1);

[[nodiscard]] QuoteSize size_of(const TokenBuffer& tokens, TokenIndex first, TokenIndex end) {
    QuoteSize size{end - first, 0};
    for (TokenIndex t = first; t < end; ++t) size.text += tokens[t].text_length;
    return size;
}

// What writing `value` (its item `item`, for a list) adds, added to `size`.
void add_value_size(const QuoteRef& value, QuoteSize& size, std::size_t item) {
    QuoteSize more;
    switch (value.kind) {
        case QuoteKind::Tokens: {
            const auto& tokens = *static_cast<const TokenBuffer*>(value.value);
            more = size_of(tokens, 0, static_cast<TokenIndex>(tokens.size()));
            break;
        }
        case QuoteKind::Range: {
            const auto& range = *static_cast<const TokenRange*>(value.value);
            more = size_of(*range.tokens, range.first, range.end);
            break;
        }
        case QuoteKind::Printed:
        case QuoteKind::PrintedList: {
            const PrintedTokens& printed =
                value.kind == QuoteKind::Printed
                    ? *static_cast<const PrintedTokens*>(value.value)
                    : (*static_cast<const Array<PrintedTokens>*>(value.value))[item];
            const TokenBuffer& tokens = printed.syntax->tokens;
            more = size_of(tokens, printed.first, printed.end);
            if (printed.replaced != nullptr) {
                for (const TokenIndex apostrophe : *printed.replaced) {
                    more.text += printed.lifetime.size();
                    more.text -= tokens[apostrophe + 1].text_length;
                }
            }
            break;
        }
        case QuoteKind::Ident:
            more = {1, static_cast<const Ident*>(value.value)->text.size()};
            break;
        case QuoteKind::List: {
            const TokenBuffer& one = (*static_cast<const Array<TokenBuffer>*>(value.value))[item];
            more = size_of(one, 0, static_cast<TokenIndex>(one.size()));
            break;
        }
        case QuoteKind::Idents:
            more = {1, (*static_cast<const Array<Ident>*>(value.value))[item].text.size()};
            break;
    }
    size.tokens += more.tokens;
    size.text += more.text;
}

// `value`, or its item `item` for a list, appended to `out`.
void write_value(const QuoteRef& value, TokenBuffer& out, std::size_t item) {
    switch (value.kind) {
        case QuoteKind::Tokens:
            out.append(*static_cast<const TokenBuffer*>(value.value));
            break;
        case QuoteKind::Range: {
            const auto& range = *static_cast<const TokenRange*>(value.value);
            out.append(*range.tokens, range.first, range.end);
            break;
        }
        case QuoteKind::Printed:
        case QuoteKind::PrintedList: {
            const PrintedTokens& printed =
                value.kind == QuoteKind::Printed
                    ? *static_cast<const PrintedTokens*>(value.value)
                    : (*static_cast<const Array<PrintedTokens>*>(value.value))[item];
            syntax::LifetimeRenaming renaming;
            if (printed.replaced != nullptr) {
                renaming = {printed.replaced->data(), printed.replaced->size(), printed.lifetime};
            }
            syntax::print(*printed.syntax, printed.first, printed.end, out, renaming);
            break;
        }
        case QuoteKind::Ident:
            out.push(*static_cast<const Ident*>(value.value));
            break;
        case QuoteKind::List:
            out.append((*static_cast<const Array<TokenBuffer>*>(value.value))[item]);
            break;
        case QuoteKind::Idents:
            out.push((*static_cast<const Array<Ident>*>(value.value))[item]);
            break;
    }
}

class Expander {
  public:
    Expander(const TokenBuffer& tmpl, const QuoteRef* args, std::size_t count)
        : tmpl_(tmpl), args_(args), count_(count) {}

    // `item` is the index into the list values while inside a repetition.
    void expand(TokenIndex first, TokenIndex end, TokenBuffer& out, std::size_t item) const;
    // What expand() writes of `compiled` (the template this expands),
    // counted without writing it.
    void measure(const CompiledTemplate& compiled, QuoteSize& size) const;

  private:
    [[nodiscard]] const QuoteRef& lookup(Str name) const;
    // How many times a repetition's body is written: the length of the lists
    // named inside, which must agree. Zero lists give `kNoItem`.
    [[nodiscard]] std::size_t rounds(const Repetition& rep) const;

    const TokenBuffer& tmpl_;
    const QuoteRef* args_;
    std::size_t count_;
};

const QuoteRef& Expander::lookup(Str name) const {
    for (std::size_t k = 0; k < count_; ++k) {
        const QuoteRef& arg = args_[k];
        if (arg.name_size == name.size() && std::memcmp(arg.name, name.data(), name.size()) == 0) {
            return arg;
        }
    }
    template_error({"unknown variable `#", name, "`"});
}

// Runs of the template's tokens with no value inside are copied whole.
void Expander::expand(TokenIndex first, TokenIndex end, TokenBuffer& out, std::size_t item) const {
    TokenIndex copied = first;
    for (TokenIndex at = first; at < end;) {
        const syntax::Token& t = tmpl_[at];
        const bool group_with_values =
            t.kind == TokenKind::Open && (t.flags & kHoldsInterpolation) != 0;
        if ((t.flags & (kVariable | kRepetition)) == 0 && !group_with_values) {
            at = tmpl_.next_sibling(at);
            continue;
        }
        if (copied < at) out.append(tmpl_, copied, at);
        if ((t.flags & kVariable) != 0) {
            const Str name = tmpl_.text(at + 1);
            const QuoteRef& value = lookup(name);
            if (value.kind < QuoteKind::List) {
                write_value(value, out, kNoItem);
            } else if (item == kNoItem) {
                template_error({"list variable `#", name, "` used outside `#( ... )*`"});
            } else {
                write_value(value, out, item);
            }
            at += 2;
        } else if ((t.flags & kRepetition) != 0) {
            const Repetition rep = read_repetition(tmpl_, at, end);
            const std::size_t items = rounds(rep);
            if (items == kNoItem) {
                template_error({"`#( ... )*` names no list variable to repeat over"});
            }
            for (std::size_t round = 0; round < items; ++round) {
                if (round > 0 && rep.separator != '\0') {
                    out.push_punct(rep.separator, Spacing::Alone, 0, kNoOrigin);
                }
                expand(rep.body, rep.body_end, out, round);
            }
            at = rep.end;
        } else {
            const TokenIndex open = out.open_group(t.delimiter, 0);
            expand(at + 1, t.link, out, item);
            out.close_group(open);
            at = t.link + 1;
        }
        copied = at;
    }
    if (copied < end) out.append(tmpl_, copied, end);
}

// The template's own tokens are counted once when it is read: only values,
// and the rounds of repetitions past the first, are counted here.
void Expander::measure(const CompiledTemplate& compiled, QuoteSize& size) const {
    size.tokens += compiled.own.tokens;
    size.text += compiled.own.text;
    const auto end = static_cast<TokenIndex>(tmpl_.size());
    for (const TokenIndex at : compiled.places) {
        if ((tmpl_[at].flags & kVariable) != 0) {
            const QuoteRef& value = lookup(tmpl_.text(at + 1));
            if (value.kind < QuoteKind::List) add_value_size(value, size, kNoItem);
            continue;
        }
        const Repetition rep = read_repetition(tmpl_, at, end);
        const std::size_t rounds_or_none = rounds(rep);
        const std::size_t items = rounds_or_none == kNoItem ? 0 : rounds_or_none;
        const QuoteSize body = own_size(tmpl_, rep.body, rep.body_end);
        if (items == 0) {
            size.tokens -= body.tokens;
            size.text -= body.text;
            continue;
        }
        const std::size_t separators = rep.separator != '\0' ? items - 1 : 0;
        size.tokens += (items - 1) * body.tokens + separators;
        size.text += (items - 1) * body.text + separators;
        for (TokenIndex v = rep.body; v < rep.body_end; ++v) {
            if ((tmpl_[v].flags & kVariable) == 0) continue;
            const QuoteRef& value = lookup(tmpl_.text(v + 1));
            for (std::size_t item = 0; item < items; ++item) {
                add_value_size(value, size, value.kind < QuoteKind::List ? kNoItem : item);
            }
        }
    }
}

// Lists named anywhere inside the body, nested groups included, counted
// without a list of their own: a derive runs a handful of repetitions.
std::size_t Expander::rounds(const Repetition& rep) const {
    std::size_t items = kNoItem;
    Str first_list;
    for (TokenIndex at = rep.body; at < rep.body_end; ++at) {
        const std::uint8_t flags = tmpl_[at].flags;
        if ((flags & kRepetition) != 0) {
            template_error({"repetitions inside repetitions are not supported"});
        }
        if ((flags & kVariable) == 0) continue;
        const Str name = tmpl_.text(at + 1);
        const QuoteRef& value = lookup(name);
        std::size_t size = 0;
        if (value.kind == QuoteKind::List) {
            size = static_cast<const Array<TokenBuffer>*>(value.value)->size();
        } else if (value.kind == QuoteKind::Idents) {
            size = static_cast<const Array<Ident>*>(value.value)->size();
        } else if (value.kind == QuoteKind::PrintedList) {
            size = static_cast<const Array<PrintedTokens>*>(value.value)->size();
        } else {
            continue;
        }
        if (items == kNoItem) {
            items = size;
            first_list = name;
        } else if (size != items) {
            template_error({"lists repeated together differ in length: `#", first_list, "` has ",
                            decimal_text(items).view(), " items, `#", name, "` has ",
                            decimal_text(size).view()});
        }
    }
    return items;
}

// A new array is made at its size: the count costs less than growing it.
[[nodiscard]] TokenBuffer quote_new(Str tmpl, const QuoteRef* args, std::size_t count) {
    const CompiledTemplate& compiled = quote_detail::compiled(tmpl);
    const Expander expander(compiled.tokens, args, count);
    QuoteSize size;
    expander.measure(compiled, size);
    TokenBuffer out;
    out.reserve(size.tokens, size.text);
    expander.expand(0, static_cast<TokenIndex>(compiled.tokens.size()), out, kNoItem);
    return out;
}

}  // namespace velk::quote_detail

namespace velk {

QuoteRef QuoteSlot::ref(Str name) const {
    const void* value = value_;
    if (owns_) {
        value = kind_ == QuoteKind::List ? static_cast<const void*>(&owned_list_) : &owned_;
    } else if (kind_ == QuoteKind::Range) {
        value = &range_;
    } else if (kind_ == QuoteKind::Printed) {
        value = &printed_;
    }
    return QuoteRef(name, value, kind_);
}

syntax::TokenBuffer quote(Str tmpl, std::initializer_list<QuoteArg> args) {
    PlainArray<QuoteRef> refs;
    refs.reserve(args.size());
    for (const QuoteArg& arg : args) refs.push_back(arg.value.value.ref(arg.name));
    return quote_detail::quote_new(tmpl, refs.data(), refs.size());
}

syntax::TokenBuffer quote_refs(Str tmpl, std::initializer_list<QuoteRef> args) {
    return quote_detail::quote_new(tmpl, args.begin(), args.size());
}

void quote_into(syntax::TokenBuffer& out, Str tmpl, std::initializer_list<QuoteRef> args) {
    const quote_detail::CompiledTemplate& compiled = quote_detail::compiled(tmpl);
    quote_detail::Expander(compiled.tokens, args.begin(), args.size())
        .expand(0, static_cast<syntax::TokenIndex>(compiled.tokens.size()), out,
                quote_detail::kNoItem);
}

QuoteSize quote_size(Str tmpl) {
    return quote_detail::compiled(tmpl).own;
}

QuoteSize expansion_size(Str tmpl, std::initializer_list<QuoteRef> args) {
    const quote_detail::CompiledTemplate& compiled = quote_detail::compiled(tmpl);
    QuoteSize size;
    quote_detail::Expander(compiled.tokens, args.begin(), args.size()).measure(compiled, size);
    return size;
}

}  // namespace velk
