#include "quote/quote.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lexer/lexer.hpp"

namespace velk::quote_detail {

// Rust's operators of more than one character, longest first, so that a run of
// punctuation splits the way the compiler's own tokens would.
inline constexpr std::array<std::string_view, 24> kOperators = {
    "...", "..=", "<<=", ">>=", "::", "->", "=>", "==", "!=", "<=", ">=", "&&",
    "||",  "..",  "<<",  ">>",  "+=", "-=", "*=", "/=", "%=", "^=", "&=", "|=",
};

[[nodiscard]] std::size_t operator_length_at(std::string_view run, std::size_t at) {
    for (const std::string_view op : kOperators) {
        if (run.substr(at, op.size()) == op) return op.size();
    }
    return 1;
}

[[noreturn]] void template_error(std::string message) {
    throw std::logic_error("quote: " + std::move(message));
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

// Templates are ASCII token text: words, punctuation, lifetimes and brackets.
// Reading those directly skips the lexer's positions, Unicode and literal
// rules, which cost more than the expansion itself. Anything else (a literal,
// a comment, a raw or prefixed name, unbalanced brackets) gives nothing here
// and goes through the lexer, which also reports what is wrong.
class PlainTemplateReader {
  public:
    explicit PlainTemplateReader(std::string_view tmpl) : text_(tmpl) {}

    [[nodiscard]] std::optional<TokenBuffer> read() {
        while (at_ < text_.size()) {
            if (!read_one()) return std::nullopt;
        }
        if (!open_.empty()) return std::nullopt;
        return std::move(out_);
    }

  private:
    [[nodiscard]] static bool is_word_start(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    [[nodiscard]] static bool is_word_char(char c) {
        return is_word_start(c) || (c >= '0' && c <= '9');
    }
    [[nodiscard]] static bool is_punct_char(char c) {
        return std::string_view("=<>!~+-*/%^&|@.,;:#$?").find(c) != std::string_view::npos;
    }
    [[nodiscard]] char peek(std::size_t ahead) const {
        return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
    }

    [[nodiscard]] bool read_one() {
        const char c = text_[at_];
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            ++at_;
            return true;
        }
        if (is_word_start(c)) return read_word();
        if (c == '\'') return read_lifetime();
        if (c == '/' && (peek(1) == '/' || peek(1) == '*')) return false;
        if (is_punct_char(c)) {
            ++at_;
            const Spacing spacing = is_punct_char(peek(0)) ? Spacing::Joint : Spacing::Alone;
            out_.push_punct(c, spacing, 0, kNoOrigin);
            return true;
        }
        if (c == '(' || c == '[' || c == '{') return open_group(c);
        if (c == ')' || c == ']' || c == '}') return close_group(c);
        return false;
    }

    [[nodiscard]] std::string_view word_at(std::size_t start) {
        at_ = start;
        while (at_ < text_.size() && is_word_char(text_[at_])) ++at_;
        return text_.substr(start, at_ - start);
    }

    // `r#name`, `b"..."`, `name'x'` and the like are the lexer's to judge.
    [[nodiscard]] bool read_word() {
        const std::string_view word = word_at(at_);
        const char next = peek(0);
        if (next == '#' || next == '"' || next == '\'') return false;
        out_.push_ident(word, 0, kNoOrigin);
        return true;
    }

    // `'a`, as the lexer gives it: an apostrophe joined to the name.
    [[nodiscard]] bool read_lifetime() {
        if (!is_word_start(peek(1))) return false;
        const std::string_view name = word_at(at_ + 1);
        const char next = peek(0);
        if (next == '\'' || next == '#') return false;
        out_.push_punct('\'', Spacing::Joint, 0, kNoOrigin);
        out_.push_ident(name, 0, kNoOrigin);
        return true;
    }

    [[nodiscard]] static Delimiter delimiter_of(char c) {
        if (c == '(' || c == ')') return Delimiter::Parenthesis;
        if (c == '[' || c == ']') return Delimiter::Bracket;
        return Delimiter::Brace;
    }

    [[nodiscard]] bool open_group(char c) {
        if (open_.size() >= kMaxGroupDepth) return false;
        ++at_;
        open_.push_back(out_.open_group(delimiter_of(c), 0));
        return true;
    }

    [[nodiscard]] bool close_group(char c) {
        if (open_.empty() || out_[open_.back()].delimiter != delimiter_of(c)) return false;
        ++at_;
        out_.close_group(open_.back());
        open_.pop_back();
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    TokenBuffer out_;
    std::vector<TokenIndex> open_;
};

[[nodiscard]] TokenBuffer read_tokens(std::string_view tmpl) {
    if (std::optional<TokenBuffer> plain = PlainTemplateReader(tmpl).read()) {
        return std::move(*plain);
    }
    Result<TokenBuffer> lexed = lex_tokens(tmpl);
    if (const auto* error = lexed.error_if()) {
        template_error("template does not lex: " + error->messages.front().text);
    }
    // Everything a template writes is on the call site.
    TokenBuffer& out = lexed.value();
    for (TokenIndex at = 0; at < out.size(); ++at) out.at(at).span = 0;
    return std::move(out);
}

// `#name` or `#( ... )`, as opposed to a `#` that the template writes
// (`#[inline]`), and the groups that hold one.
void mark_interpolations(TokenBuffer& tokens) {
    std::vector<TokenIndex> open;
    const auto size = static_cast<TokenIndex>(tokens.size());
    for (TokenIndex at = 0; at < size; ++at) {
        const TokenKind kind = tokens[at].kind;
        if (kind == TokenKind::Open) {
            open.push_back(at);
            continue;
        }
        if (kind == TokenKind::Close) {
            const TokenIndex closed = open.back();
            open.pop_back();
            if ((tokens[closed].flags & kHoldsInterpolation) != 0 && !open.empty()) {
                tokens.at(open.back()).flags |= kHoldsInterpolation;
            }
            continue;
        }
        if (!is_punct(tokens, at, '#') || at + 1 >= size) continue;
        const syntax::Token& next = tokens[at + 1];
        if (next.kind == TokenKind::Ident) {
            tokens.at(at).flags |= kVariable;
        } else if (next.kind == TokenKind::Open && next.delimiter == Delimiter::Parenthesis) {
            tokens.at(at).flags |= kRepetition;
        } else {
            continue;
        }
        if (!open.empty()) tokens.at(open.back()).flags |= kHoldsInterpolation;
    }
}

[[nodiscard]] bool starts_interpolation(const TokenBuffer& tokens, TokenIndex at) {
    return (tokens[at].flags & (kVariable | kRepetition)) != 0;
}

// A repetition `#( ... ) SEP *` starting at its `#`.
struct Repetition {
    TokenIndex body = 0;      // the group's first token
    TokenIndex body_end = 0;  // its close token
    std::optional<char> separator;
    TokenIndex end = 0;  // past the `*`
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
        template_error("`#( ... )` must be followed by `*` or by one separator and `*`");
    rep.separator = tokens.punct_char(after);
    rep.end = after + 2;
    return rep;
}

// Writes the spacing of the template's own punctuation as it is emitted:
// characters that touch each other split into Rust's operators, each joined
// to the next but the last; every other character alone.
class PunctRun {
  public:
    void add(TokenIndex at, char ch) {
        chars_ += ch;
        at_.push_back(at);
    }

    void settle(TokenBuffer& tokens) {
        for (std::size_t at = 0; at < chars_.size();) {
            const std::size_t length = operator_length_at(chars_, at);
            for (std::size_t k = 0; k < length; ++k) {
                tokens.at(at_[at + k]).spacing = k + 1 < length ? Spacing::Joint : Spacing::Alone;
            }
            at += length;
        }
        chars_.clear();
        at_.clear();
    }

  private:
    std::string chars_;
    std::vector<TokenIndex> at_;
};

// The next template token joins the current run of punctuation.
[[nodiscard]] bool continues_run(const TokenBuffer& tokens, TokenIndex at, TokenIndex end) {
    return at < end && tokens[at].kind == TokenKind::Punct && !is_punct(tokens, at, '\'') &&
           !starts_interpolation(tokens, at);
}

void settle_spacing(TokenBuffer& tokens, TokenIndex first, TokenIndex end) {
    PunctRun run;
    for (TokenIndex at = first; at < end;) {
        const syntax::Token& t = tokens[at];
        if ((t.flags & kVariable) != 0) {
            at += 2;
            continue;
        }
        if ((t.flags & kRepetition) != 0) {
            const TokenIndex close = tokens[at + 1].link;
            settle_spacing(tokens, at + 2, close);
            // A malformed tail is reported when the template is expanded.
            at = close + 1;
            if (at < end && is_punct(tokens, at, '*')) {
                at += 1;
            } else if (at + 1 < end && tokens[at].kind == TokenKind::Punct &&
                       !is_punct(tokens, at, '\'') && is_punct(tokens, at + 1, '*')) {
                at += 2;
            }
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
            } else {
                const bool alone = t.spacing == Spacing::Alone;
                run.add(at, tokens.punct_char(at));
                if (alone || !continues_run(tokens, at + 1, end)) run.settle(tokens);
            }
        }
        ++at;
    }
}

// A template read once, as every later call with the same text reuses it:
// its tokens as they are written, with the places values go marked.
struct CompiledTemplate {
    explicit CompiledTemplate(std::string_view tmpl) : tokens(read_tokens(tmpl)) {
        mark_interpolations(tokens);
        settle_spacing(tokens, 0, static_cast<TokenIndex>(tokens.size()));
    }

    TokenBuffer tokens;
};

struct TemplateTextHash {
    using is_transparent = void;
    [[nodiscard]] std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

// The emitters use a few dozen fixed templates; the bound only keeps callers
// that build template text at run time from growing the cache without end.
inline constexpr std::size_t kMaxCachedTemplates = 512;

// Reading a template costs about as much as expanding it, and a crate derives
// many types with the same templates. Each thread keeps its own cache, so
// parallel expansions share nothing.
class TemplateCache {
  public:
    [[nodiscard]] const CompiledTemplate& get(std::string_view tmpl) {
        if (const auto found = cache_.find(tmpl); found != cache_.end()) return found->second;
        if (cache_.size() >= kMaxCachedTemplates) return uncached_.emplace(tmpl);
        return cache_.try_emplace(std::string(tmpl), tmpl).first->second;
    }

  private:
    std::unordered_map<std::string, CompiledTemplate, TemplateTextHash, std::equal_to<>> cache_;
    std::optional<CompiledTemplate> uncached_;
};

class Expander {
  public:
    Expander(const TokenBuffer& tmpl, std::initializer_list<QuoteArg> args)
        : tmpl_(tmpl), args_(args) {}

    // `item` is the index into the list values while inside a repetition.
    void expand(TokenIndex first, TokenIndex end, TokenBuffer& out,
                std::optional<std::size_t> item) const;

  private:
    [[nodiscard]] const QuoteValue& lookup(std::string_view name) const;
    void interpolate(std::string_view name, TokenBuffer& out,
                     std::optional<std::size_t> item) const;
    void repeat(const Repetition& rep, TokenBuffer& out) const;
    void collect_lists(TokenIndex first, TokenIndex end,
                       std::vector<std::pair<std::string_view, std::size_t>>& lists) const;

    const TokenBuffer& tmpl_;
    std::initializer_list<QuoteArg> args_;
};

const QuoteValue& Expander::lookup(std::string_view name) const {
    for (const QuoteArg& arg : args_) {
        if (arg.name == name) return arg.value;
    }
    template_error("unknown variable `#" + std::string(name) + "`");
}

// Runs of the template's tokens with no value inside are copied whole.
void Expander::expand(TokenIndex first, TokenIndex end, TokenBuffer& out,
                      std::optional<std::size_t> item) const {
    TokenIndex copied = first;
    const auto copy_to = [&](TokenIndex at) {
        if (copied < at) out.append(tmpl_, copied, at);
    };
    for (TokenIndex at = first; at < end;) {
        const syntax::Token& t = tmpl_[at];
        if ((t.flags & kVariable) != 0) {
            copy_to(at);
            interpolate(tmpl_.text(at + 1), out, item);
            at += 2;
            copied = at;
        } else if ((t.flags & kRepetition) != 0) {
            copy_to(at);
            const Repetition rep = read_repetition(tmpl_, at, end);
            repeat(rep, out);
            at = rep.end;
            copied = at;
        } else if (t.kind == TokenKind::Open && (t.flags & kHoldsInterpolation) != 0) {
            copy_to(at);
            const TokenIndex open = out.open_group(t.delimiter, 0);
            expand(at + 1, t.link, out, item);
            out.close_group(open);
            at = t.link + 1;
            copied = at;
        } else {
            at = tmpl_.next_sibling(at);
        }
    }
    copy_to(end);
}

void Expander::interpolate(std::string_view name, TokenBuffer& out,
                           std::optional<std::size_t> item) const {
    const QuoteValue& value = lookup(name);
    if (const TokenBuffer* single = value.single()) {
        out.append(*single);
        return;
    }
    if (!item) {
        template_error("list variable `#" + std::string(name) + "` used outside `#( ... )*`");
    }
    out.append((*value.list())[*item]);
}

// Lists named anywhere inside the body, nested groups included.
void Expander::collect_lists(TokenIndex first, TokenIndex end,
                             std::vector<std::pair<std::string_view, std::size_t>>& lists) const {
    for (TokenIndex at = first; at < end; ++at) {
        const std::uint8_t flags = tmpl_[at].flags;
        if ((flags & kRepetition) != 0) {
            template_error("repetitions inside repetitions are not supported");
        }
        if ((flags & kVariable) == 0) continue;
        const std::string_view name = tmpl_.text(at + 1);
        const std::vector<TokenBuffer>* list = lookup(name).list();
        if (list != nullptr) lists.emplace_back(name, list->size());
    }
}

void Expander::repeat(const Repetition& rep, TokenBuffer& out) const {
    std::vector<std::pair<std::string_view, std::size_t>> lists;
    collect_lists(rep.body, rep.body_end, lists);
    if (lists.empty()) template_error("`#( ... )*` names no list variable to repeat over");
    for (const auto& [name, size] : lists) {
        if (size != lists.front().second) {
            template_error("lists repeated together differ in length: `#" +
                           std::string(lists.front().first) + "` has " +
                           std::to_string(lists.front().second) + " items, `#" + std::string(name) +
                           "` has " + std::to_string(size));
        }
    }
    for (std::size_t item = 0; item < lists.front().second; ++item) {
        if (item > 0 && rep.separator) out.push_punct(*rep.separator, Spacing::Alone, 0, kNoOrigin);
        expand(rep.body, rep.body_end, out, item);
    }
}

}  // namespace velk::quote_detail

namespace velk {

QuoteValue::QuoteValue(const Ident& ident) : form_(Form::OwnedSingle) {
    owned_single_.push_ident(ident.text, owned_single_.add_span(ident.span), ident.origin);
}

syntax::TokenBuffer quote(std::string_view tmpl, std::initializer_list<QuoteArg> args) {
    syntax::TokenBuffer out;
    quote_into(out, tmpl, args);
    return out;
}

void quote_into(syntax::TokenBuffer& out, std::string_view tmpl,
                std::initializer_list<QuoteArg> args) {
    thread_local quote_detail::TemplateCache cache;
    const quote_detail::CompiledTemplate& compiled = cache.get(tmpl);
    quote_detail::Expander(compiled.tokens, args)
        .expand(0, static_cast<syntax::TokenIndex>(compiled.tokens.size()), out, std::nullopt);
}

}  // namespace velk
