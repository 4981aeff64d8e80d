// The compiler reads every token of a text given to `TokenStream::from_str`
// with the call-site span, so a token may go into a run only when reading the
// run back gives that very token. Tokens are separated by a space except
// after a joint punct, and the compiler makes a punct joint exactly when
// another punct follows it unspaced. So, in a run:
//  - a joint punct is followed by a punct other than `'` (a lifetime is no
//    punct to the compiler: `&'a` reads `&` as alone);
//  - `'` is joint and followed by a plain identifier: a lifetime (any other
//    `'` would start a character literal);
//  - `/` is never joined to `/` or `*`, which would start a comment;
//  - an identifier is ASCII (the compiler checks and normalises others, as
//    it does for `Ident::new`);
//  - a literal is an unchanged copy of one the compiler handed over (its text
//    reads back as itself) and not negative (`-1` reads as two tokens);
//  - a group has a visible delimiter, the call-site span and only such tokens
//    inside.
// Runs of one or two tokens stay tokens: for so few, the compiler reads a
// text at about the cost of taking them one by one.
#include "ffi/text_runs.hpp"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace velk::text_runs_detail {

[[nodiscard]] std::string_view text_of(const VelkToken& token) {
    return token.text_len == 0 ? std::string_view() : std::string_view(token.text, token.text_len);
}

[[nodiscard]] bool is_ascii_identifier(std::string_view text) {
    if (text.empty()) return false;
    const char* const chars = text.data();
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = chars[k];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(k > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

// The names `Ident::new_raw` refuses.
[[nodiscard]] bool is_raw_identifier(std::string_view text) {
    if (!text.starts_with("r#")) return false;
    const std::string_view name = text.substr(2);
    return is_ascii_identifier(name) && name != "_" && name != "crate" && name != "self" &&
           name != "Self" && name != "super";
}

// The input's idents, puncts and literals in order: what `origin` counts.
class InputLeaves {
  public:
    InputLeaves(const VelkToken* input, std::size_t count) : input_(input), count_(count) {}

    // Whether `token` is a literal that copies its origin's text unchanged.
    [[nodiscard]] bool is_copy(const VelkToken& token) {
        if (token.origin == VELK_NO_ORIGIN) return false;
        if (leaves_.empty()) index();
        if (token.origin >= leaves_.size()) return false;
        const VelkToken& original = *leaves_[token.origin];
        return original.kind == token.kind && text_of(original) == text_of(token);
    }

  private:
    void index() {
        for (std::size_t k = 0; k < count_; ++k) {
            const std::uint8_t kind = input_[k].kind;
            if (kind == VELK_IDENT || kind == VELK_PUNCT || kind == VELK_LITERAL) {
                leaves_.push_back(&input_[k]);
            }
        }
    }

    const VelkToken* input_;
    std::size_t count_;
    std::vector<const VelkToken*> leaves_;
};

// How a token that goes into text looks to the token before it.
struct Next {
    enum Kind : std::uint8_t { Other, PlainIdent, Punct };
    Kind kind = Other;
    char ch = 0;
};

// Whether a leaf with the call-site span may go into text, given what follows it.
[[nodiscard]] bool leaf_in_text(const VelkToken& token, Next after, InputLeaves& input) {
    const std::string_view text = text_of(token);
    switch (token.kind) {
        case VELK_IDENT:
            return is_ascii_identifier(text) || is_raw_identifier(text);
        case VELK_LITERAL:
            return !text.starts_with('-') && input.is_copy(token);
        default:
            break;
    }
    if (text.size() != 1) return false;
    const char ch = text[0];
    if (token.spacing == VELK_ALONE) return ch != '\'';
    if (ch == '\'') return after.kind == Next::PlainIdent;
    return after.kind == Next::Punct && after.ch != '\'' &&
           !(ch == '/' && (after.ch == '/' || after.ch == '*'));
}

// For every entry whether it goes into text (a group: the whole group). Walks
// from the back: a token's place depends on the token after it, and a
// group's on everything inside it. Raw pointers over plain arrays: the core
// is built at -Og for a proc macro, where even `vector::operator[]` stays a call.
[[nodiscard]] std::vector<std::uint8_t> plan(const std::vector<VelkToken>& tokens,
                                             InputLeaves& input) {
    struct Contents {
        bool all_in_text = true;
        Next next;
    };
    std::vector<std::uint8_t> in_text(tokens.size(), 0);
    std::vector<Contents> groups(1);
    const VelkToken* const first = tokens.data();
    std::uint8_t* const flags = in_text.data();
    std::size_t depth = 0;  // index of the innermost group in `groups`
    for (std::size_t k = tokens.size(); k-- > 0;) {
        const VelkToken& token = first[k];
        if (token.kind == VELK_GROUP_END) {
            if (++depth == groups.size()) groups.emplace_back();
            groups.data()[depth] = Contents{};
            continue;
        }
        const bool call_site = token.span_kind == VELK_SPAN_CALL_SITE;
        bool yes = false;
        Next next;
        if (token.kind == VELK_GROUP) {
            if (depth > 0) {  // else unbalanced: left to the bridge to report
                yes = groups.data()[depth].all_in_text && call_site && token.delimiter != VELK_NONE;
                --depth;
            }
        } else if (call_site && leaf_in_text(token, groups.data()[depth].next, input)) {
            yes = true;
            if (token.kind == VELK_PUNCT) {
                next = {Next::Punct, token.text[0]};
            } else if (token.kind == VELK_IDENT &&
                       !(token.text[0] == 'r' && token.text_len > 1 && token.text[1] == '#')) {
                next = {Next::PlainIdent};
            }
        }
        flags[k] = yes;
        Contents& around = groups.data()[depth];
        around.all_in_text = around.all_in_text && yes;
        around.next = next;
    }
    return in_text;
}

// Writes runs of entries into a buffer sized for the worst case, a space
// between tokens except after a joint punct. Every run starts with a space,
// so that a leading `#!` is never read as a shebang line.
class RunWriter {
  public:
    explicit RunWriter(char* out) : out_(out) {}

    [[nodiscard]] char* position() const { return out_; }
    void start_run() { joint_before_ = false; }

    // Writes the entry at `k`, or the whole group it opens; returns the index after it.
    [[nodiscard]] std::size_t write(const VelkToken* tokens, std::size_t k) {
        std::size_t depth = 0;
        do {
            const VelkToken& token = tokens[k++];
            if (!joint_before_) *out_++ = ' ';
            joint_before_ = false;
            if (token.kind == VELK_GROUP) {
                *out_++ = kOpen[token.delimiter];
                closers_.push_back(kClose[token.delimiter]);
                ++depth;
            } else if (token.kind == VELK_GROUP_END) {
                *out_++ = closers_.back();
                closers_.pop_back();
                --depth;
            } else {
                std::memcpy(out_, token.text, token.text_len);
                out_ += token.text_len;
                joint_before_ = token.kind == VELK_PUNCT && token.spacing == VELK_JOINT;
            }
        } while (depth != 0);
        return k;
    }

  private:
    static constexpr std::string_view kOpen = "({[";  // indexed by VelkDelimiter
    static constexpr std::string_view kClose = ")}]";

    char* out_;
    std::vector<char> closers_;
    bool joint_before_ = false;
};

// Whether the run at `k` is a few plain tokens: to the compiler, reading a
// text costs about as much as taking two or three tokens one by one.
[[nodiscard]] bool is_short_run(const VelkToken* entries, const std::uint8_t* flags, std::size_t k,
                                std::size_t count) {
    constexpr std::size_t kShortest = 3;
    for (std::size_t j = k; j < k + kShortest; ++j) {
        if (j == count || flags[j] == 0) return true;
        if (entries[j].kind == VELK_GROUP) return false;
    }
    return false;
}

}  // namespace velk::text_runs_detail

namespace velk::ffi {

void write_text_runs(std::vector<VelkToken>& tokens, std::string& run_text, const VelkToken* input,
                     std::size_t input_count) {
    text_runs_detail::InputLeaves leaves(input, input_count);
    const std::vector<std::uint8_t> in_text = text_runs_detail::plan(tokens, leaves);

    // A separator and a delimiter at most per entry: sized in full, so the
    // text never moves under the entries that point into it.
    std::size_t bytes = 0;
    for (const VelkToken& token : tokens) bytes += token.text_len + 2;
    run_text.resize(bytes);

    text_runs_detail::RunWriter writer(run_text.data());
    // Runs shrink the array, so it is rewritten in place from the front.
    VelkToken* const entries = tokens.data();
    const std::uint8_t* const flags = in_text.data();
    const std::size_t count = tokens.size();
    std::size_t out = 0;
    std::size_t k = 0;
    while (k < count) {
        if (flags[k] == 0 || text_runs_detail::is_short_run(entries, flags, k, count)) {
            entries[out++] = entries[k++];
            continue;
        }
        char* const start = writer.position();
        writer.start_run();
        while (k < count && flags[k] != 0) k = writer.write(entries, k);
        const auto length = static_cast<std::size_t>(writer.position() - start);
        if (length > UINT32_MAX) throw std::length_error("a run of output text exceeds 4 GiB");
        VelkToken run{};
        run.kind = VELK_TEXT;
        run.span_kind = VELK_SPAN_CALL_SITE;
        run.origin = VELK_NO_ORIGIN;
        run.text = start;
        run.text_len = static_cast<std::uint32_t>(length);
        entries[out++] = run;
    }
    tokens.resize(out);
    run_text.resize(static_cast<std::size_t>(writer.position() - run_text.data()));
}

}  // namespace velk::ffi
