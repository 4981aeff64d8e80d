#include "quote/quote.hpp"

#include <array>
#include <cstddef>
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

[[nodiscard]] bool is_punct(const TokenTree& tree, char ch) {
    const Punct* p = tree.punct();
    return p != nullptr && p->ch == ch;
}

// `#name` or `#( ... )`, as opposed to a `#` that the template writes (`#[inline]`).
[[nodiscard]] bool starts_interpolation(const std::vector<TokenTree>& trees, std::size_t at) {
    if (at + 1 >= trees.size() || !is_punct(trees[at], '#')) return false;
    const TokenTree& next = trees[at + 1];
    const Group* group = next.group();
    return next.ident() != nullptr ||
           (group != nullptr && group->delimiter == Delimiter::Parenthesis);
}

// Templates are ASCII token text: words, punctuation, lifetimes and brackets.
// Reading those directly skips the lexer's positions, Unicode and literal
// rules, which cost more than the expansion itself. Anything else (a literal,
// a comment, a raw or prefixed name, unbalanced brackets) gives nothing here
// and goes through the lexer, which also reports what is wrong.
class PlainTemplateReader {
  public:
    explicit PlainTemplateReader(std::string_view tmpl) : text_(tmpl) {}

    [[nodiscard]] std::optional<TokenStream> read() {
        while (at_ < text_.size()) {
            if (!read_one()) return std::nullopt;
        }
        if (!open_.empty()) return std::nullopt;
        return std::move(root_);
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
    [[nodiscard]] TokenStream& current() { return open_.empty() ? root_ : open_.back().stream; }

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
            current().push(Punct{c, spacing, Span::call_site()});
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
        current().push(Ident(std::string(word), Span::call_site()));
        return true;
    }

    // `'a`, as the lexer gives it: an apostrophe joined to the name.
    [[nodiscard]] bool read_lifetime() {
        if (!is_word_start(peek(1))) return false;
        const std::string_view name = word_at(at_ + 1);
        const char next = peek(0);
        if (next == '\'' || next == '#') return false;
        current().push(Punct{'\'', Spacing::Joint, Span::call_site()});
        current().push(Ident(std::string(name), Span::call_site()));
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
        open_.push_back(Group{delimiter_of(c), {}, Span::call_site()});
        return true;
    }

    [[nodiscard]] bool close_group(char c) {
        if (open_.empty() || open_.back().delimiter != delimiter_of(c)) return false;
        ++at_;
        Group done = std::move(open_.back());
        open_.pop_back();
        current().push(std::move(done));
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    TokenStream root_;
    std::vector<Group> open_;
};

[[nodiscard]] TokenStream read_template(std::string_view tmpl) {
    if (std::optional<TokenStream> plain = PlainTemplateReader(tmpl).read())
        return std::move(*plain);
    Result<TokenStream> lexed = lex(tmpl);
    if (const auto* error = std::get_if<SpannedError>(&lexed)) {
        template_error("template does not lex: " + error->messages.front().text);
    }
    return std::get<TokenStream>(std::move(lexed));
}

// A template read once, as every later call with the same text reuses it.
struct CompiledTemplate {
    explicit CompiledTemplate(std::string_view tmpl) : tokens(read_template(tmpl)) {}

    TokenStream tokens;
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

// A repetition `#( ... ) SEP *` starting at its `#`.
struct Repetition {
    const TokenStream* body = nullptr;
    std::optional<char> separator;
    std::size_t length = 0;  // template tokens it spans, `#` and `*` included
};

[[nodiscard]] Repetition read_repetition(const std::vector<TokenTree>& trees, std::size_t at) {
    Repetition rep;
    rep.body = &trees[at + 1].group()->stream;
    if (at + 2 < trees.size() && is_punct(trees[at + 2], '*')) {
        rep.length = 3;
        return rep;
    }
    const bool separated = at + 3 < trees.size() && trees[at + 2].punct() != nullptr &&
                           !is_punct(trees[at + 2], '\'') && is_punct(trees[at + 3], '*');
    if (!separated)
        template_error("`#( ... )` must be followed by `*` or by one separator and `*`");
    rep.separator = trees[at + 2].punct()->ch;
    rep.length = 4;
    return rep;
}

// Punctuation characters of the template that touch each other, waiting to be
// split into operators.
class PunctRun {
  public:
    void add(char ch) { chars_ += ch; }

    void flush_into(syntax::TokenBuffer& out) {
        for (std::size_t at = 0; at < chars_.size();) {
            const std::size_t length = operator_length_at(chars_, at);
            for (std::size_t k = 0; k < length; ++k) {
                const Spacing spacing = k + 1 < length ? Spacing::Joint : Spacing::Alone;
                out.push_punct(chars_[at + k], spacing, 0, kNoOrigin);
            }
            at += length;
        }
        chars_.clear();
    }

  private:
    std::string chars_;
};

class Expander {
  public:
    explicit Expander(std::initializer_list<QuoteArg> args) : args_(args) {}

    // `item` is the index into the list values while inside a repetition.
    void expand(const TokenStream& tmpl, syntax::TokenBuffer& out,
                std::optional<std::size_t> item) const;

  private:
    [[nodiscard]] const QuoteValue& lookup(std::string_view name) const;
    void interpolate(const Ident& name, syntax::TokenBuffer& out,
                     std::optional<std::size_t> item) const;
    void repeat(const Repetition& rep, syntax::TokenBuffer& out) const;
    void collect_lists(const TokenStream& body,
                       std::vector<std::pair<std::string_view, std::size_t>>& lists) const;
    [[nodiscard]] static bool continues_run(const std::vector<TokenTree>& trees, std::size_t at);

    std::initializer_list<QuoteArg> args_;
};

const QuoteValue& Expander::lookup(std::string_view name) const {
    for (const QuoteArg& arg : args_) {
        if (arg.name == name) return arg.value;
    }
    template_error("unknown variable `#" + std::string(name) + "`");
}

// The next template token joins the current run of punctuation.
bool Expander::continues_run(const std::vector<TokenTree>& trees, std::size_t at) {
    return at < trees.size() && trees[at].punct() != nullptr && !is_punct(trees[at], '\'') &&
           !starts_interpolation(trees, at);
}

void Expander::expand(const TokenStream& tmpl, syntax::TokenBuffer& out,
                      std::optional<std::size_t> item) const {
    const std::vector<TokenTree>& trees = tmpl.trees;
    PunctRun run;
    for (std::size_t at = 0; at < trees.size();) {
        if (starts_interpolation(trees, at)) {
            if (const Ident* name = trees[at + 1].ident()) {
                interpolate(*name, out, item);
                at += 2;
                continue;
            }
            const Repetition rep = read_repetition(trees, at);
            repeat(rep, out);
            at += rep.length;
            continue;
        }
        const TokenTree& tree = trees[at];
        if (const Punct* p = tree.punct()) {
            if (p->ch == '\'') {
                out.push_punct('\'', Spacing::Joint, 0, kNoOrigin);
            } else {
                run.add(p->ch);
                if (p->spacing == Spacing::Alone || !continues_run(trees, at + 1))
                    run.flush_into(out);
            }
        } else if (const Ident* i = tree.ident()) {
            out.push_ident(i->text, 0, kNoOrigin);
        } else if (const Literal* l = tree.literal()) {
            out.push_literal(l->text, 0, kNoOrigin);
        } else {
            const Group& g = *tree.group();
            const syntax::TokenIndex open = out.open_group(g.delimiter, 0);
            expand(g.stream, out, item);
            out.close_group(open);
        }
        ++at;
    }
}

void Expander::interpolate(const Ident& name, syntax::TokenBuffer& out,
                           std::optional<std::size_t> item) const {
    const QuoteValue& value = lookup(name.text);
    if (const syntax::TokenBuffer* single = value.single()) {
        out.append(*single);
        return;
    }
    if (!item) template_error("list variable `#" + name.text + "` used outside `#( ... )*`");
    out.append((*value.list())[*item]);
}

// Lists named anywhere inside the body, nested groups included.
void Expander::collect_lists(const TokenStream& body,
                             std::vector<std::pair<std::string_view, std::size_t>>& lists) const {
    const std::vector<TokenTree>& trees = body.trees;
    for (std::size_t at = 0; at < trees.size(); ++at) {
        if (starts_interpolation(trees, at)) {
            const Ident* name = trees[at + 1].ident();
            if (name == nullptr) template_error("repetitions inside repetitions are not supported");
            const std::vector<syntax::TokenBuffer>* list = lookup(name->text).list();
            if (list != nullptr) lists.emplace_back(name->text, list->size());
        } else if (const Group* g = trees[at].group()) {
            collect_lists(g->stream, lists);
        }
    }
}

void Expander::repeat(const Repetition& rep, syntax::TokenBuffer& out) const {
    std::vector<std::pair<std::string_view, std::size_t>> lists;
    collect_lists(*rep.body, lists);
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
        expand(*rep.body, out, item);
    }
}

}  // namespace velk::quote_detail

namespace velk {

QuoteValue::QuoteValue(const Ident& ident) {
    syntax::TokenBuffer one;
    one.push_ident(ident.text, one.add_span(ident.span), ident.origin);
    value = std::move(one);
}

QuoteValue::QuoteValue(const TokenStream& tree) : value(syntax::flatten(tree)) {}

QuoteValue::QuoteValue(const std::vector<TokenStream>& trees) {
    std::vector<syntax::TokenBuffer> flat;
    flat.reserve(trees.size());
    for (const TokenStream& tree : trees) flat.push_back(syntax::flatten(tree));
    value = std::move(flat);
}

const syntax::TokenBuffer* QuoteValue::single() const {
    if (const auto* borrowed = std::get_if<const syntax::TokenBuffer*>(&value)) return *borrowed;
    return std::get_if<syntax::TokenBuffer>(&value);
}

const std::vector<syntax::TokenBuffer>* QuoteValue::list() const {
    if (const auto* borrowed = std::get_if<const std::vector<syntax::TokenBuffer>*>(&value)) {
        return *borrowed;
    }
    return std::get_if<std::vector<syntax::TokenBuffer>>(&value);
}

syntax::TokenBuffer quote(std::string_view tmpl, std::initializer_list<QuoteArg> args) {
    thread_local quote_detail::TemplateCache cache;
    const quote_detail::CompiledTemplate& compiled = cache.get(tmpl);
    syntax::TokenBuffer out;
    quote_detail::Expander(args).expand(compiled.tokens, out, std::nullopt);
    return out;
}

}  // namespace velk
