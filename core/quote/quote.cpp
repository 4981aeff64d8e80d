/*
 * Turns Rust token templates into token buffers in two phases. Building a Template reads the text
 * into tokens, through a quick scan or else the lexer, and compiles them into one flat list of
 * segments that refer to the tokens by index. A quote call then walks that list, appending the
 * template's own runs and the argument values to the output, and looks names up only at this
 * point. Malformed templates therefore fail at construction, while unknown variables, misplaced
 * lists and unequal list lengths fail at expansion. Both phases raise QuoteError through
 * template_error.
 */
#include "quote/quote.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifndef VELK_DERIVE_ONLY
#include "lexer/lexer.hpp"  // for templates that only the lexer reads
#endif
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

// The message, joined from the pieces the place that raises it names.
[[noreturn]] void template_error(std::initializer_list<Str> pieces) {
    Text message = "quote: ";
    for (const Str piece : pieces) message += piece;
    throw QuoteError(velk::move(message));
}

using syntax::TokenBuffer;
using syntax::TokenIndex;
using syntax::TokenKind;

// Reads the token at `at` without a bounds check, so callers test the index against their end
// first.
[[nodiscard]] bool is_punct(const TokenBuffer& tokens, TokenIndex at, char ch) {
    return tokens[at].kind == TokenKind::Punct && tokens.punct_char(at) == ch;
}

enum PlainClass : std::uint8_t { kOther, kSpace, kWordStart, kDigit, kPunctChar };

// Goes by ASCII ranges, without the locale. Quotes, brackets, the backslash and every non-ASCII
// byte come out as kOther, and read_plain sorts out the ones it can handle.
[[nodiscard]] PlainClass plain_class(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') return kWordStart;
    if (c >= '0' && c <= '9') return kDigit;
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') return kSpace;
    // strchr also finds the terminating zero of its string, so without the first test a '\0' would
    // count as punctuation. read_plain uses '\0' for "no next character", and the last punctuation
    // of a template would then come out joined to nothing.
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
    // Stack of the open tokens' indices, innermost last. Its fixed size is the nesting limit, so
    // the depth test before each push also keeps the write inside the array.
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
        // A digit may continue a word but not start one: `x1` is read here, while `1x` or `10`
        // matches no branch below and ends in the final `return false`.
        if (kind == kWordStart || lifetime) {
            const std::size_t start = lifetime ? at + 1 : at;
            std::size_t stop = start;
            while (stop < size &&
                   (plain_class(text[stop]) == kWordStart || plain_class(text[stop]) == kDigit)) {
                ++stop;
            }
            const char after = stop < size ? text[stop] : '\0';
            // The character that ends the word decides whether it was a plain word at all:
            // `r#name`, `b"x"` and the char literal `'a'` all stop here. For `'a'` the scan takes
            // `a` as a lifetime name and then meets the second apostrophe.
            if (after == '#' || after == '\'' || (!lifetime && after == '"')) return false;
            if (lifetime) out.push_punct('\'', Spacing::Joint, 0, kNoOrigin);
            out.push_ident(text.substr(start, stop - start), 0, kNoOrigin);
            at = stop;
            continue;
        }
        if (kind == kPunctChar) {
            if (c == '/' && (second == '/' || second == '*')) return false;
            // Joint here only means that another punctuation character touches this one;
            // settle_spacing later cuts such runs into operators. An apostrophe is not kPunctChar,
            // so the `&` of `&'a` is Alone.
            const bool joint = plain_class(second) == kPunctChar;
            out.push_punct(c, joint ? Spacing::Joint : Spacing::Alone, 0, kNoOrigin);
            ++at;
            continue;
        }
        // Any character that is not a parenthesis or square bracket gets Brace here, even a digit
        // or a quote. The value is used only in the two bracket branches below.
        const Delimiter delimiter = c == '(' || c == ')'   ? Delimiter::Parenthesis
                                    : c == '[' || c == ']' ? Delimiter::Bracket
                                                           : Delimiter::Brace;
        if (c == '(' || c == '[' || c == '{') {
            if (depth >= kMaxGroupDepth) return false;
            open[depth++] = out.open_group(delimiter, 0);
        } else if (c == ')' || c == ']' || c == '}') {
            // The depth test must come first, since a closer with nothing open would index before
            // the array. A closer of another shape than the innermost opener, as in `( ]`, is left
            // to the lexer to report.
            if (depth == 0 || out[open[depth - 1]].delimiter != delimiter) return false;
            out.close_group(open[--depth]);
        } else {
            return false;
        }
        ++at;
    }
    // A group still open at the end of the text makes the whole read fail.
    return depth == 0;
}

// Tries the quick scan first. When it fails, its half-filled buffer is dropped and the lexer
// starts over from the full text, so nothing is carried from one reader to the other.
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
    // The lexer's spans are offsets into the template text, which mean nothing where the output is
    // used. Zero is also what read_plain writes, so both readers give the same spans.
    for (TokenIndex at = 0; at < out.size(); ++at) out.at(at).span = 0;
    // `out` is a reference into `lexed`, so a plain `return out` would copy the buffer; the move
    // hands it over.
    return velk::move(out);
#endif
}

using Segment = TemplateSegment;

// Writes the spacing of the template's own punctuation as it is emitted:
// characters that touch each other split into Rust's operators, each joined
// to the next but the last; every other character alone. [first, end) is a
// run of whole trees with no value inside.
void settle_spacing(TokenBuffer& tokens, TokenIndex first, TokenIndex end) {
    for (TokenIndex at = first; at < end;) {
        const syntax::Token& t = tokens[at];
        if (t.kind == TokenKind::Open) {
            // The recursion covers the contents only, from after the open token up to its close
            // token. Punctuation inside a group is thus not matched together with punctuation
            // outside it.
            settle_spacing(tokens, at + 1, t.link);
            at = t.link + 1;
            continue;
        }
        if (t.kind != TokenKind::Punct) {
            ++at;
            continue;
        }
        if (is_punct(tokens, at, '\'')) {
            tokens.at(at).spacing = Spacing::Joint;
            ++at;
            continue;
        }
        // The run [at, last]: joined characters, up to an apostrophe.
        TokenIndex last = at;
        // Only touching characters form a run, so `= =` stays two tokens. An apostrophe ends the
        // run because it has its own rule above: it is always joined to the name after it.
        while (tokens[last].spacing == Spacing::Joint && last + 1 < end &&
               tokens[last + 1].kind == TokenKind::Punct && !is_punct(tokens, last + 1, '\'')) {
            ++last;
        }
        while (at <= last) {
            TokenIndex length = 1;
            // The first full match wins, which is why the table must keep longer operators before
            // their prefixes. The run `::<` matches `::`, giving Joint then Alone; `<` then
            // matches nothing, keeps length 1 and is Alone.
            for (const char* op : kOperators) {
                TokenIndex k = 0;
                while (op[k] != '\0' && at + k <= last && tokens.punct_char(at + k) == op[k]) ++k;
                if (op[k] == '\0') {
                    length = k;
                    break;
                }
            }
            for (TokenIndex k = 0; k < length; ++k) {
                tokens.at(at + k).spacing = k + 1 < length ? Spacing::Joint : Spacing::Alone;
            }
            // A match cannot reach beyond `last`, so `at` ends exactly one past the run.
            at += length;
        }
    }
}

// Reads a template's tokens into segments, in one walk: a `#` before a name
// or parentheses starts a value, anything else is the template's own.
class TemplateCompiler {
  public:
    TemplateCompiler(TokenBuffer& tokens, PlainArray<Segment>& segments)
        : tokens_(tokens), segments_(segments) {}

    // Spacing is settled after the segments are known, because `#` and the repetition marks must
    // not take part in operators. In `#( ... )*==` the `*` belongs to the repetition and the rest
    // is `==`; matching over the whole text would find `*=` first and leave a lone `=`.
    void compile() {
        (void)compile_range(0, static_cast<TokenIndex>(tokens_.size()), false);
        for (const Segment& s : segments_) {
            if (s.kind == Segment::Kind::Own) settle_spacing(tokens_, s.first, s.end);
        }
    }

  private:
    // The segments of [first, end); true when any holds a value. A group
    // with no value inside stays in the run of own tokens around it.
    [[nodiscard]] bool compile_range(TokenIndex first, TokenIndex end, bool in_repetition) {
        bool holds_value = false;
        TokenIndex own = first;
        for (TokenIndex at = first; at < end;) {
            const syntax::Token& t = tokens_[at];
            // `#` before anything else, such as the `[` of `#[inline]`, falls through as an own
            // token. The `at + 1 < end` test keeps a `#` that ends a group from looking at the
            // closing token.
            const bool interpolation = is_punct(tokens_, at, '#') && at + 1 < end &&
                                       (tokens_[at + 1].kind == TokenKind::Ident ||
                                        (tokens_[at + 1].kind == TokenKind::Open &&
                                         tokens_[at + 1].delimiter == Delimiter::Parenthesis));
            if (interpolation) {
                // Flushes the own tokens gathered since `own`; after the value, a new run starts
                // at the token behind it.
                push_own(own, at);
                holds_value = true;
                at = tokens_[at + 1].kind == TokenKind::Ident ? push_variable(at)
                                                              : push_repetition(at, end, in_repetition);
                own = at;
                continue;
            }
            if (t.kind != TokenKind::Open) {
                ++at;
                continue;
            }
            // The group is compiled on trial: the own run before it and a Group segment are
            // pushed, then its contents. If no value turns up, truncating to `before` removes them
            // all and `own` stays put, so the group joins the surrounding run. For `a { b #x } c`
            // the segments are Own `a`, Group, Own `b`, Variable, Own `c`, with the Group's
            // body_end 4.
            const std::size_t before = segments_.size();
            push_own(own, at);
            const std::size_t group = segments_.size();
            Segment s;
            s.kind = Segment::Kind::Group;
            s.delimiter = t.delimiter;
            segments_.push_back(s);
            if (compile_range(at + 1, t.link, in_repetition)) {
                // Reached by index, because the nested call has appended to the array in the
                // meantime. The body is the segments from group + 1 up to body_end.
                segments_[group].body_end = static_cast<std::uint32_t>(segments_.size());
                holds_value = true;
                own = t.link + 1;
            } else {
                segments_.truncate(before);
            }
            at = t.link + 1;
        }
        push_own(own, end);
        return holds_value;
    }

    // Empty runs, as between two adjacent values, give no segment. The kind is left at its
    // default, which has to remain Own.
    void push_own(TokenIndex first, TokenIndex end) {
        if (first >= end) return;
        Segment s;
        s.first = first;
        s.end = end;
        segments_.push_back(s);
    }

    // Records the name's token, not the `#`, and returns the index past both.
    [[nodiscard]] TokenIndex push_variable(TokenIndex hash) {
        Segment s;
        s.kind = Segment::Kind::Variable;
        s.first = hash + 1;
        segments_.push_back(s);
        return hash + 2;
    }

    // `#( ... ) *` or `#( ... ) SEP *` from its `#`; returns the token past it.
    [[nodiscard]] TokenIndex push_repetition(TokenIndex hash, TokenIndex end, bool in_repetition) {
        // The flag is passed down through groups as well, so a repetition inside braces inside a
        // repetition is caught too.
        if (in_repetition) template_error({"repetitions inside repetitions are not supported"});
        const TokenIndex close = tokens_[hash + 1].link;
        const TokenIndex after = close + 1;
        Segment s;
        s.kind = Segment::Kind::Repetition;
        TokenIndex past = after + 1;
        // A `*` right after the parentheses is always the repetition mark, so `*` cannot be a
        // separator: in `#( ... )**` the second `*` is an own token. Otherwise exactly one
        // punctuation character may come before the `*`, so `=>` as a separator is an error.
        if (!(after < end && is_punct(tokens_, after, '*'))) {
            const bool separated = after + 1 < end && tokens_[after].kind == TokenKind::Punct &&
                                   !is_punct(tokens_, after, '\'') &&
                                   is_punct(tokens_, after + 1, '*');
            if (!separated) {
                template_error({"`#( ... )` must be followed by `*` or by one separator and `*`"});
            }
            s.separator = tokens_.punct_char(after);
            past = after + 2;
        }
        // The segment is pushed before its body, so the body starts right behind it, and body_end
        // is filled in once the body's length is known.
        const std::size_t repetition = segments_.size();
        segments_.push_back(s);
        (void)compile_range(hash + 2, close, true);
        segments_[repetition].body_end = static_cast<std::uint32_t>(segments_.size());
        return past;
    }

    TokenBuffer& tokens_;
    PlainArray<Segment>& segments_;
};

// Outside a repetition, no list item is being written.
inline constexpr std::size_t kNoItem = static_cast<std::size_t>(-1);

// `value`, or its item `item` for a list, appended to `out`.
void write_value(const QuoteArg& value, TokenBuffer& out, std::size_t item) {
    // `item` is used only by the list kinds; for the single kinds it is kNoItem and must not index
    // anything.
    switch (value.kind()) {
        case QuoteArg::Kind::Tokens:
            out.append(value.tokens());
            break;
        case QuoteArg::Kind::Range: {
            const TokenRange& range = value.range();
            out.append(*range.tokens, range.first, range.end);
            break;
        }
        case QuoteArg::Kind::Printed:
        case QuoteArg::Kind::PrintedList: {
            const PrintedTokens& printed = value.kind() == QuoteArg::Kind::Printed
                                               ? value.printed()
                                               : value.printed_list()[item];
            syntax::LifetimeRenaming renaming;
            // Without a list of replaced apostrophes the default renaming is passed on to the
            // printer.
            if (printed.replaced != nullptr) {
                renaming = {printed.replaced->data(), printed.replaced->size(), printed.lifetime};
            }
            syntax::print(*printed.syntax, printed.first, printed.end, out, renaming);
            break;
        }
        case QuoteArg::Kind::Ident:
            out.push(value.ident());
            break;
        case QuoteArg::Kind::TokenList:
            out.append(value.token_list()[item]);
            break;
        case QuoteArg::Kind::IdentList:
            out.push(value.ident_list()[item]);
            break;
        case QuoteArg::Kind::PieceList: {
            const PrintedPieces& pieces = value.pieces();
            const PrintedPiece& piece = (*pieces.pieces)[item];
            syntax::LifetimeRenaming renaming;
            // The pieces share one list, of which each takes a slice: renamed_first 2 and
            // renamed_end 5 pass three entries starting at the third. An empty slice keeps the
            // default renaming.
            if (piece.renamed_first < piece.renamed_end) {
                renaming = {pieces.renamed->data() + piece.renamed_first,
                            piece.renamed_end - piece.renamed_first, pieces.lifetime};
            }
            syntax::print(*pieces.syntax, piece.first, piece.end, out, renaming);
            break;
        }
    }
}

// One expansion of a compiled template with its arguments.
class Expansion {
  public:
    Expansion(const Template& tmpl, const QuoteArg* args, std::size_t count, TokenBuffer& out)
        : tmpl_(tmpl), args_(args), count_(count), out_(out) {}

    // The segments [first, end); `item` is the index into the list values
    // while inside a repetition.
    void write(std::uint32_t first, std::uint32_t end, std::size_t item) const {
        const Segment* const segments = tmpl_.segments().data();
        for (std::uint32_t k = first; k < end; ++k) {
            const Segment& s = segments[k];
            switch (s.kind) {
                case Segment::Kind::Own:
                    out_.append(tmpl_.tokens(), s.first, s.end);
                    break;
                case Segment::Kind::Variable:
                    write_variable(s, item);
                    break;
                case Segment::Kind::Repetition:
                    write_repetition(k, s);
                    // The repetition has already written its body, so the walk resumes behind it:
                    // the loop's increment turns body_end - 1 into body_end. With an empty body,
                    // body_end is k + 1 and k stays as it is.
                    k = s.body_end - 1;
                    break;
                case Segment::Kind::Group: {
                    const TokenIndex open = out_.open_group(s.delimiter, 0);
                    // `item` goes along into the group, so a list named inside braces within a
                    // repetition still writes the item of the current round.
                    write(k + 1, s.body_end, item);
                    out_.close_group(open);
                    k = s.body_end - 1;
                    break;
                }
            }
        }
    }

  private:
    // A linear search in which the first argument of a name wins. Arguments that the template does
    // not name are ignored without an error.
    [[nodiscard]] const QuoteArg& lookup(Str name) const {
        for (std::size_t k = 0; k < count_; ++k) {
            if (args_[k].name() == name) return args_[k];
        }
        template_error({"unknown variable `#", name, "`"});
    }

    void write_variable(const Segment& s, std::size_t item) const {
        const Str name = tmpl_.tokens().text(s.first);
        const QuoteArg& value = lookup(name);
        // A single value is written the same way in and out of a repetition; only a list needs a
        // current round.
        if (!value.is_list()) {
            write_value(value, out_, kNoItem);
        } else if (item == kNoItem) {
            template_error({"list variable `#", name, "` used outside `#( ... )*`"});
        } else {
            write_value(value, out_, item);
        }
    }

    void write_repetition(std::uint32_t at, const Segment& s) const {
        // Lengths are compared before the first round, so a mismatch is raised before any of the
        // repetition is written. Empty lists give zero rounds and no output.
        const std::size_t items = rounds(at + 1, s.body_end);
        for (std::size_t round = 0; round < items; ++round) {
            // The separator goes before every round but the first, so three items with `,` get two
            // commas and none trails.
            if (round > 0 && s.separator != '\0') {
                out_.push_punct(s.separator, Spacing::Alone, 0, kNoOrigin);
            }
            write(at + 1, s.body_end, round);
        }
    }

    // How many times a repetition's body [first, end) is written: the
    // length of the lists named inside, which must agree.
    [[nodiscard]] std::size_t rounds(std::uint32_t first, std::uint32_t end) const {
        std::size_t items = kNoItem;
        Str first_list;
        for (std::uint32_t k = first; k < end; ++k) {
            const Segment& s = tmpl_.segments()[k];
            if (s.kind != Segment::Kind::Variable) continue;
            const Str name = tmpl_.tokens().text(s.first);
            const QuoteArg& value = lookup(name);
            if (!value.is_list()) continue;
            const std::size_t size = value.items();
            // kNoItem means that no list has been met yet, which keeps it apart from a list of
            // length 0. The first list sets the count and each later one must match it.
            if (items == kNoItem) {
                items = size;
                first_list = name;
            } else if (size != items) {
                template_error({"lists repeated together differ in length: `#", first_list,
                                "` has ", decimal_text(items).view(), " items, `#", name,
                                "` has ", decimal_text(size).view()});
            }
        }
        // Single values alone do not say how often to repeat, so this is an error rather than one
        // round.
        if (items == kNoItem) {
            template_error({"`#( ... )*` names no list variable to repeat over"});
        }
        return items;
    }

    const Template& tmpl_;
    // Borrowed from the caller's initializer list, so an Expansion must not outlive the quote
    // call.
    const QuoteArg* args_;
    std::size_t count_;
    TokenBuffer& out_;
};

// Appends behind whatever `out` already holds. An error raised midway is not rolled back here: the
// tokens written before it stay in `out`.
void expand_into(TokenBuffer& out, const Template& tmpl, const QuoteArg* args,
                 std::size_t count) {
    Expansion(tmpl, args, count, out)
        .write(0, static_cast<std::uint32_t>(tmpl.segments().size()), kNoItem);
}

[[noreturn]] void wrong_kind() {
    template_error({"a value read as another kind than its own"});
}

}  // namespace velk::quote_detail

namespace velk {

// Every kind is spelled out with no default case, so that a compiler can warn when a new one is
// added but not classified.
bool QuoteArg::is_list() const {
    switch (kind_) {
        case Kind::TokenList:
        case Kind::IdentList:
        case Kind::PrintedList:
        case Kind::PieceList:
            return true;
        case Kind::Tokens:
        case Kind::Range:
        case Kind::Printed:
        case Kind::Ident:
            break;
    }
    return false;
}

// Valid for list kinds only: a single value raises QuoteError instead of counting as one item.
// Callers ask is_list() first.
std::size_t QuoteArg::items() const {
    switch (kind_) {
        case Kind::TokenList:
            return value_.token_list->size();
        case Kind::IdentList:
            return value_.ident_list->size();
        case Kind::PrintedList:
            return value_.printed_list->size();
        case Kind::PieceList:
            return value_.pieces->pieces->size();
        case Kind::Tokens:
        case Kind::Range:
        case Kind::Printed:
        case Kind::Ident:
            break;
    }
    quote_detail::wrong_kind();
}

// Guards every accessor below. The value is a union of pointers, and reading a member other than
// the one the constructor set would treat one type's address as another's.
void QuoteArg::expect(Kind kind) const {
    if (kind_ != kind) quote_detail::wrong_kind();
}

const syntax::TokenBuffer& QuoteArg::tokens() const {
    expect(Kind::Tokens);
    return *value_.tokens;
}

const TokenRange& QuoteArg::range() const {
    expect(Kind::Range);
    return *value_.range;
}

const PrintedTokens& QuoteArg::printed() const {
    expect(Kind::Printed);
    return *value_.printed;
}

const Ident& QuoteArg::ident() const {
    expect(Kind::Ident);
    return *value_.ident;
}

const Array<syntax::TokenBuffer>& QuoteArg::token_list() const {
    expect(Kind::TokenList);
    return *value_.token_list;
}

const Array<Ident>& QuoteArg::ident_list() const {
    expect(Kind::IdentList);
    return *value_.ident_list;
}

const Array<PrintedTokens>& QuoteArg::printed_list() const {
    expect(Kind::PrintedList);
    return *value_.printed_list;
}

const PrintedPieces& QuoteArg::pieces() const {
    expect(Kind::PieceList);
    return *value_.pieces;
}

// The compiler works on both members, so it runs in the body, after they are constructed. It also
// rewrites the tokens' spacing, after which the template is only read. The segments hold indices,
// not pointers into the tokens.
Template::Template(Str text) : tokens_(quote_detail::read_tokens(text)) {
    quote_detail::TemplateCompiler(tokens_, segments_).compile();
}

void quote_into(syntax::TokenBuffer& out, const Template& tmpl,
                std::initializer_list<QuoteArg> args) {
    quote_detail::expand_into(out, tmpl, args.begin(), args.size());
}

// Expands into a fresh buffer, so on an error the caller gets no partial output.
syntax::TokenBuffer quote(const Template& tmpl, std::initializer_list<QuoteArg> args) {
    syntax::TokenBuffer out;
    quote_into(out, tmpl, args);
    return out;
}

// The temporary Template lives until the end of the full expression, which covers the whole
// expansion.
syntax::TokenBuffer quote(Str tmpl, std::initializer_list<QuoteArg> args) {
    return quote(Template(tmpl), args);
}

}  // namespace velk
