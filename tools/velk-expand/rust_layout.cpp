/*
 * Lays out a token stream as readable Rust without parsing it, from simple token context.
 * `Flattener` turns the nested trees into a flat list of atoms and decides for each brace group
 * whether its contents go on lines of their own. `Writer` then walks the list once, building the
 * current line and choosing spaces from what it remembers of the previous atom and from a stack of
 * frames for the open groups. Atoms hold views of the tokens' text and the writer points into the
 * atom list, so stream and list must stay alive until the text is built.
 */
#include "rust_layout.hpp"

#include <array>
#include <string_view>
#include <vector>

namespace velk::rust_layout_detail {

// The token trees flattened into one sequence, each group's delimiters as
// atoms of their own, with the decisions the flattening makes about groups.
struct Atom {
    enum class Kind : std::uint8_t { Ident, Punct, Literal, Open, Close };

    Kind kind = Kind::Ident;
    std::string_view text;  // identifiers and literals
    char ch = 0;            // punctuation, or the delimiter of Open and Close
    bool joint = false;
    bool block = false;  // a brace group whose contents go on lines of their own
    bool tight = false;  // a brace group written without inner spaces: `core::{mem, ptr}`
    bool empty = false;  // a group with nothing inside
};

inline constexpr std::array<std::string_view, 38> kKeywords = {
    "as",    "async",  "await", "break", "const",  "continue", "crate",  "dyn",
    "else",  "enum",   "extern", "false", "fn",    "for",      "if",     "impl",
    "in",    "let",    "loop",  "match", "mod",    "move",     "mut",    "pub",
    "ref",   "return", "self",  "Self",  "static", "struct",   "super",  "trait",
    "true",  "type",   "unsafe", "use",  "where",  "while"};

// Keywords that open a construct whose first brace group is its body.
inline constexpr std::array<std::string_view, 12> kBodyKeywords = {
    "fn", "impl", "trait", "mod", "if", "match", "while", "for", "loop", "struct", "enum", "union"};

template <std::size_t N>
[[nodiscard]] bool one_of(std::string_view text, const std::array<std::string_view, N>& words) {
    for (const std::string_view w : words) {
        if (w == text) return true;
    }
    return false;
}

// An identifier that names something, so that `(`, `[`, `<`, `{` and `::`
// attach to it: every non-keyword, and the path keywords.
[[nodiscard]] bool is_name(std::string_view text) {
    return !one_of(text, kKeywords) || text == "self" || text == "Self" || text == "super" ||
           text == "crate";
}

[[nodiscard]] bool is_punct(const Atom* a, char ch) {
    return a != nullptr && a->kind == Atom::Kind::Punct && a->ch == ch;
}

[[nodiscard]] bool is_ident(const Atom* a) { return a != nullptr && a->kind == Atom::Kind::Ident; }

[[nodiscard]] bool is_name_atom(const Atom* a) { return is_ident(a) && is_name(a->text); }

[[nodiscard]] bool is_open(const Atom* a, char delimiter) {
    return a != nullptr && a->kind == Atom::Kind::Open && a->ch == delimiter;
}

[[nodiscard]] bool is_any_open(const Atom* a) { return a != nullptr && a->kind == Atom::Kind::Open; }

[[nodiscard]] bool is_any_close(const Atom* a) {
    return a != nullptr && a->kind == Atom::Kind::Close;
}

[[nodiscard]] char open_char(Delimiter d) {
    switch (d) {
        case Delimiter::Parenthesis: return '(';
        case Delimiter::Bracket: return '[';
        case Delimiter::Brace: return '{';
        case Delimiter::None: break;
    }
    return 0;
}

[[nodiscard]] char close_char(char open) {
    return open == '(' ? ')' : open == '[' ? ']' : '}';
}

// Flattening ------------------------------------------------------------------

class Flattener {
public:
    [[nodiscard]] std::vector<Atom> run(const TokenStream& code) {
        bool body_pending = false;
        flatten(code, true, body_pending);
        return std::move(atoms_);
    }

private:
    [[nodiscard]] const Atom* back(std::size_t from_end) const {
        return atoms_.size() > from_end ? &atoms_[atoms_.size() - 1 - from_end] : nullptr;
    }

    // Where a brace group only continues the line: a struct literal or pattern
    // after its path, a use tree after `::`, a macro's braces after its `!`.
    [[nodiscard]] bool brace_continues_line(bool body_pending) const {
        const Atom* prev = back(0);
        if (after_path_separator()) return true;
        if (is_punct(prev, '!') && is_name_atom(back(1))) return true;
        const bool after_lifetime = is_punct(back(1), '\'') && back(1)->joint;
        // A pending body outranks the name before the brace: in `fn f() -> Foo { Foo { x: 1 } }`
        // the first brace follows `Foo` but is the body of `fn`, while the second, with nothing
        // pending in its own group, is a literal.
        return is_name_atom(prev) && !after_lifetime && !body_pending;
    }

    [[nodiscard]] bool after_path_separator() const {
        return is_punct(back(0), ':') && !back(0)->joint && is_punct(back(1), ':') &&
               back(1)->joint;
    }

    // `body_pending` says that a body keyword was seen and its brace is still to come; each
    // delimited group starts with a fresh one. `in_block` is false inside a group that stays on
    // its line and passes down as false, so nothing below such a group is split over lines.
    void flatten(const TokenStream& stream, bool in_block, bool& body_pending) {
        for (const TokenTree& tree : stream.trees) {
            if (const Group* g = tree.group()) {
                flatten_group(*g, in_block, body_pending);
                continue;
            }
            Atom a;
            if (const Ident* i = tree.ident()) {
                a.kind = Atom::Kind::Ident;
                a.text = i->text;
                if (in_block && one_of(i->text, kBodyKeywords)) body_pending = true;
            } else if (const Punct* p = tree.punct()) {
                a.kind = Atom::Kind::Punct;
                a.ch = p->ch;
                a.joint = p->spacing == Spacing::Joint;
                // `mod a;` ends without a body, so a later brace must not be taken for one.
                if (in_block && p->ch == ';') body_pending = false;
            } else {
                a.kind = Atom::Kind::Literal;
                a.text = tree.literal()->text;
            }
            atoms_.push_back(a);
        }
    }

    void flatten_group(const Group& g, bool in_block, bool& body_pending) {
        // An invisible group adds no atoms of its own, and its contents share the surrounding
        // state, as if written in place.
        if (g.delimiter == Delimiter::None) {
            flatten(g.stream, in_block, body_pending);
            return;
        }
        Atom open;
        open.kind = Atom::Kind::Open;
        open.ch = open_char(g.delimiter);
        open.empty = g.stream.empty();
        if (g.delimiter == Delimiter::Brace) {
            // Decided before the opening atom is pushed, because the look back must see what
            // precedes the brace.
            open.block = in_block && !brace_continues_line(body_pending);
            open.tight = !open.block && after_path_separator();
            if (open.block) body_pending = false;
        }
        atoms_.push_back(open);
        bool inner_body_pending = false;
        flatten(g.stream, open.block, inner_body_pending);
        // The closing atom copies the flags, so the writer need not search for its partner.
        Atom close = open;
        close.kind = Atom::Kind::Close;
        close.ch = close_char(open.ch);
        atoms_.push_back(close);
    }

    std::vector<Atom> atoms_;
};

// Writing ---------------------------------------------------------------------

// What the writer learned about an atom it wrote, for the spacing of the next.
struct Written {
    const Atom* atom = nullptr;
    bool lifetime_name = false;  // the `a` of `'a`, which nothing attaches to
    bool path_separator_end = false;  // the second `:` of `::`
    bool generic_open = false;
    bool generic_close = false;
    bool arrow_end = false;  // the `>` of `->` or `=>`
    bool prefix_operator = false;  // `&x`, `*const T`, `-1`, `!x`
    bool macro_bang = false;
};

// One per group being written, above a base frame for the whole text. `angle_depth` counts the `<`
// open in this group alone, so a nested group starts at 0 and the outer count is back when it
// closes.
struct Frame {
    bool block = false;
    int angle_depth = 0;
    bool in_where = false;
    bool attribute_line = false;  // the line holds an outer attribute so far
};

class Writer {
public:
    explicit Writer(const std::vector<Atom>& atoms) : atoms_(atoms) {}

    [[nodiscard]] std::string run() {
        frames_.push_back(Frame{true});
        for (next_ = 0; next_ < atoms_.size(); ++next_) write_atom(atoms_[next_]);
        end_line();
        return std::move(out_);
    }

private:
    [[nodiscard]] const Atom* lookahead(std::size_t distance) const {
        return next_ + distance < atoms_.size() ? &atoms_[next_ + distance] : nullptr;
    }

    [[nodiscard]] Frame& frame() { return frames_.back(); }

    // Starts at -1 so that the base frame counts as depth 0. In `impl X { fn f() { g(); } }` the
    // call has depth 2 and is indented by eight spaces; inline groups do not count.
    [[nodiscard]] int block_depth() const {
        int depth = -1;
        for (const Frame& f : frames_) depth += f.block ? 1 : 0;
        return depth;
    }

    void end_line() {
        if (!line_.empty()) out_ += std::string(static_cast<std::size_t>(line_indent_) * 4, ' ') + line_ + "\n";
        line_.clear();
        after_block_ = false;
    }

    // The indent is fixed by the first text of a line, so frames opened or closed later in the
    // line do not shift it. A space asked for at a line start is ignored.
    void put(std::string_view text, bool space) {
        if (line_.empty()) {
            line_indent_ = block_depth() + (frame().in_where ? 1 : 0);
        } else if (space) {
            line_ += ' ';
        }
        line_ += text;
    }

    // A closed block ends its line unless `else` or punctuation carries on.
    [[nodiscard]] static bool continues_after_block(const Atom& a) {
        if (a.kind == Atom::Kind::Ident) return a.text == "else";
        return a.kind == Atom::Kind::Punct &&
               (a.ch == ',' || a.ch == ';' || a.ch == '.' || a.ch == '?');
    }

    void write_atom(const Atom& a) {
        if (after_block_ && !continues_after_block(a)) end_line();
        after_block_ = false;
        if (a.kind == Atom::Kind::Open && a.block) return open_block(a);
        if (a.kind == Atom::Kind::Close && a.block) return close_block(a);
        if (is_ident(&a) && a.text == "where" && frame().block && frame().angle_depth == 0) {
            return start_where(a);
        }
        const Written w = classify(a);
        const bool at_line_start = line_.empty();
        put(text_of(a), space_before(w));
        if (a.kind == Atom::Kind::Open) frames_.push_back(Frame{false});
        if (a.kind == Atom::Kind::Close) close_inline_group(a);
        prev_ = w;
        if (frame().block) end_line_after(a, at_line_start);
    }

    [[nodiscard]] static std::string_view text_of(const Atom& a) {
        if (a.kind == Atom::Kind::Ident || a.kind == Atom::Kind::Literal) return a.text;
        static constexpr std::string_view kChars = "()[]{}!#$%&*+,-./:;<=>?@^|~'";
        const std::size_t at = kChars.find(a.ch);
        return at == std::string_view::npos ? std::string_view("?") : kChars.substr(at, 1);
    }

    // The frame is popped first, because the `#` marked the enclosing frame. In `#[a([x])]` the
    // inner `]` returns to an unmarked inline frame, and the line ends at the outer one.
    void close_inline_group(const Atom& a) {
        frames_.pop_back();
        if (a.ch == ']' && frame().attribute_line) {
            frame().attribute_line = false;
            end_line();
        }
    }

    void end_line_after(const Atom& a, bool at_line_start) {
        if (is_punct(&a, '#') && at_line_start) frame().attribute_line = true;
        // A comma within generics does not end a line: in `Map<K, Vec<V>>` the depth is 1 at the
        // comma, 2 after the inner `<`, and back to 0 after `>>`.
        if (frame().angle_depth != 0 || a.kind != Atom::Kind::Punct) return;
        if (a.ch == ';') {
            frame().in_where = false;
            end_line();
        } else if (a.ch == ',') {
            end_line();
        }
    }

    // `where` with predicates goes on a line of its own, each predicate on the
    // next lines one level in, and the body's brace on the line after them.
    void start_where(const Atom& a) {
        const Atom* following = lookahead(1);
        const bool empty = following == nullptr || (following->kind == Atom::Kind::Open && following->block) ||
                           is_punct(following, ';');
        const Written w = classify(a);
        if (empty) {
            put(a.text, space_before(w));
        } else {
            end_line();
            put(a.text, false);
            end_line();
            frame().in_where = true;
        }
        prev_ = w;
    }

    void open_block(const Atom& a) {
        if (frame().in_where) {
            // The last predicate may lack a comma and still be on the line. The mark must be off
            // before `put`, or the brace would be indented like a predicate.
            end_line();
            frame().in_where = false;
            put("{", false);
        } else {
            put("{", !line_.empty());
        }
        Written w;
        w.atom = &a;
        prev_ = w;
        if (a.empty) {
            // `empty` means that the next atom is the matching close, so `{}` is written whole and
            // no frame is pushed.
            ++next_;  // the matching close
            line_ += '}';
            after_block_ = true;
            return;
        }
        end_line();
        frames_.push_back(Frame{true});
    }

    void close_block(const Atom& a) {
        // The last expression may lack a `;`, so its line is ended first. Popping the frame before
        // `put` gives the brace the indent of the construct it closes, not that of the contents.
        end_line();
        frames_.pop_back();
        put("}", false);
        Written w;
        w.atom = &a;
        prev_ = w;
        after_block_ = true;
    }

    // Not a pure query: a generic `<` or `>` changes the frame's angle depth, so calling it twice
    // for one atom would upset the line breaks. It must run before `prev_` is replaced.
    [[nodiscard]] Written classify(const Atom& a) {
        Written w;
        w.atom = &a;
        const Atom* prev = prev_.atom;
        if (a.kind == Atom::Kind::Ident) w.lifetime_name = is_punct(prev, '\'') && prev->joint;
        if (a.kind != Atom::Kind::Punct) return w;
        // The second `&` of `&&` is prefix or infix as the first is.
        const bool continues_operator =
            prev != nullptr && prev->kind == Atom::Kind::Punct && prev->joint && prev->ch == a.ch;
        switch (a.ch) {
            case ':':
                w.path_separator_end = !a.joint && is_punct(prev, ':') && prev->joint;
                break;
            case '<':
                // After a literal or a closing `)` or `]`, as in `f(x) < y`, a `<` is taken for a
                // comparison; elsewhere it counts as opening generics.
                w.generic_open = !(prev != nullptr && (prev->kind == Atom::Kind::Literal ||
                                                       (is_any_close(prev) && prev->ch != '}')));
                if (w.generic_open) ++frame().angle_depth;
                break;
            case '>':
                // An arrow's `>` must not close a `<`: in `<F: Fn() -> T>` the depth stays 1 past
                // `->` and falls to 0 at the last `>`.
                w.arrow_end = (is_punct(prev, '-') || is_punct(prev, '=')) && prev->joint;
                if (!w.arrow_end && frame().angle_depth > 0) {
                    w.generic_close = true;
                    --frame().angle_depth;
                }
                break;
            case '!':
                w.macro_bang = prev_is_name() && is_any_open(lookahead(1));
                break;
            default: break;
        }
        // `?Sized` is a prefix `?`; `f()?` a postfix one.
        if (a.ch == '&' || a.ch == '*' || a.ch == '-' || a.ch == '?' ||
            (a.ch == '!' && !w.macro_bang)) {
            // In `a && b` the first `&` follows a name and is infix, so the second is too and gets
            // a space after it. Judged alone, the second would follow punctuation and count as
            // prefix, giving `a &&b`.
            w.prefix_operator = continues_operator ? prev_.prefix_operator : starts_operand(prev_);
        }
        return w;
    }

    // Whether an operator after `prev` is a prefix one: nothing that ends an
    // operand comes before it.
    [[nodiscard]] static bool starts_operand(const Written& prev) {
        const Atom* p = prev.atom;
        if (p == nullptr || is_any_open(p)) return true;
        if (p->kind == Atom::Kind::Literal) return false;
        // In `return -1` a keyword precedes the `-`, which makes it prefix; `self`, `true` and
        // `false` are operands, so `self - 1` stays infix.
        if (p->kind == Atom::Kind::Ident) return !is_name(p->text) && p->text != "true" && p->text != "false";
        if (p->kind == Atom::Kind::Close) return false;
        return !prev.generic_close;
    }

    [[nodiscard]] bool prev_is_name() const {
        return is_name_atom(prev_.atom) && !prev_.lifetime_name;
    }

    [[nodiscard]] bool path_separator_starts(const Atom& a) const {
        return is_punct(&a, ':') && a.joint && is_punct(lookahead(1), ':');
    }

    // The first rule that matches wins, and most of what the previous atom forbids comes before
    // the wishes of the current one: `&[u8]` gets no space after the prefix `&`, although `[`
    // after punctuation would ask for one.
    [[nodiscard]] bool space_before(const Written& w) const {
        const Atom& a = *w.atom;
        const Atom* p = prev_.atom;
        if (p == nullptr) return false;
        if (is_any_open(p)) return p->ch == '{' && !p->tight && !p->empty && !p->block;
        if (a.kind == Atom::Kind::Close) return a.ch == '}' && !a.tight && !a.empty;
        if (p->kind == Atom::Kind::Punct && p->joint) return false;
        if (prev_.path_separator_end || prev_.prefix_operator || prev_.generic_open) return false;
        if (is_punct(p, '#') || is_punct(p, '.')) return false;
        if (a.kind == Atom::Kind::Punct) return space_before_punct(w);
        if (a.kind == Atom::Kind::Open) return space_before_open(a);
        return true;
    }

    [[nodiscard]] bool space_before_punct(const Written& w) const {
        const Atom& a = *w.atom;
        const Atom* p = prev_.atom;
        if (a.ch == ',' || a.ch == ';' || a.ch == '.') return false;
        if (a.ch == '?') return w.prefix_operator;
        // A leading `::` gets a space in `impl ::core::fmt::Debug`, but none after a name, a
        // generic `>` or a closing delimiter, as in `Vec<T>::new`.
        if (path_separator_starts(a)) {
            return !(prev_is_name() || prev_.generic_close || is_any_close(p));
        }
        if (a.ch == ':' && !a.joint) return false;
        if (w.generic_open) {
            // `<` attaches to names and to the keywords in `impl<T>` and `for<'a>`; in `= <T as
            // X>::f` it gets a space.
            return !(prev_is_name() || (is_ident(p) && (p->text == "impl" || p->text == "for")));
        }
        if (w.generic_close || w.macro_bang) return false;
        return true;
    }

    [[nodiscard]] bool space_before_open(const Atom& a) const {
        const Atom* p = prev_.atom;
        if (a.ch == '{') return !a.tight;
        const bool attaches = prev_is_name() || prev_.generic_close || prev_.macro_bang ||
                              (is_any_close(p) && p->ch != '}');
        // `fn(A)` and `pub(crate)` attach although their words are keywords; `match (a, b)` keeps
        // its space.
        if (a.ch == '(') return !(attaches || (is_ident(p) && (p->text == "fn" || p->text == "pub")));
        return !attaches;
    }

    // Held by reference, and `Written::atom` points into it, so the list must not change while the
    // writer runs.
    const std::vector<Atom>& atoms_;
    std::size_t next_ = 0;
    std::vector<Frame> frames_;
    Written prev_;
    std::string out_;
    std::string line_;
    int line_indent_ = 0;
    // Set once a block's `}` is on the line; the line's end waits until the next atom shows
    // whether `else` or punctuation carries on.
    bool after_block_ = false;
};

}  // namespace velk::rust_layout_detail

namespace velk::expand {

std::string layout_rust(const TokenStream& code) {
    const std::vector<rust_layout_detail::Atom> atoms = rust_layout_detail::Flattener{}.run(code);
    return rust_layout_detail::Writer{atoms}.run();
}

}  // namespace velk::expand
