/*
 * Flattens a nested token stream into one array in source order: a group becomes an opening entry,
 * its contents, then an end entry. During the walk an entry's text is known only by an arena
 * offset, kept at the same index in a parallel array, because the arena may still reallocate as it
 * grows. One pass after the walk turns offsets into pointers, so nothing may be added to the arena
 * after it.
 */
#include "flat_tokens.hpp"

#include <stdexcept>
#include <variant>

#include "lexer/lexer.hpp"
#include "token_tree/entries.hpp"

namespace velk::bench {

FlatTokens::FlatTokens(const TokenStream& stream) {
    push_stream(stream);
    point_into_arena();
}

FlatTokens FlatTokens::lex(std::string_view source) {
    Result<TokenStream> lexed = velk::lex(source);
    if (const auto* error = lexed.error_if()) {
        throw std::invalid_argument("benchmark input does not lex: " +
                                    std::string(error->messages.front().text.view()));
    }
    // The texts are copied into the arena, so the result does not depend on the lexed stream,
    // which dies on return.
    return FlatTokens(lexed.value());
}

// Recursion is bounded: the lexer refuses nesting deeper than kMaxGroupDepth.
void FlatTokens::push_stream(const TokenStream& stream) {
    for (const TokenTree& tree : stream.trees) {
        const Group* group = tree.group();
        if (group == nullptr) {
            push_leaf(tree);
            continue;
        }
        VelkToken open{};
        open.kind = VELK_GROUP;
        open.delimiter = static_cast<std::uint8_t>(group->delimiter);
        // The offset is a filler: with text_len 0 it is never turned into a pointer.
        push(open, 0);
        push_stream(group->stream);
        push_group_end();
    }
}

void FlatTokens::push_leaf(const TokenTree& tree) {
    VelkToken token{};
    const std::size_t start = arena_.size();
    if (const Ident* ident = tree.ident()) {
        token.kind = VELK_IDENT;
        const std::string_view text = ident->text.view();
        arena_.insert(arena_.end(), text.begin(), text.end());
    } else if (const Punct* punct = tree.punct()) {
        token.kind = VELK_PUNCT;
        token.spacing = punct->spacing == Spacing::Joint ? VELK_JOINT : VELK_ALONE;
        arena_.push_back(punct->ch);
    } else {
        token.kind = VELK_LITERAL;
        const std::string& text = tree.literal()->text;
        arena_.insert(arena_.end(), text.begin(), text.end());
    }
    // With `ab` already stored, `+` starts at 2 and leaves the arena at 3, so its length is 1.
    token.text_len = static_cast<std::uint32_t>(arena_.size() - start);
    push(token, start);
}

// Like the bridge: every ident, punct, literal and group gets the next handle.
void FlatTokens::push(VelkToken token, std::size_t text_start) {
    token.span_kind = VELK_SPAN_INPUT;
    token.span = next_span_++;
    token.origin = VELK_NO_ORIGIN;
    tokens_.push_back(token);
    text_starts_.push_back(text_start);
}

// Group ends have no span of their own, as from the bridge.
void FlatTokens::push_group_end() {
    // In `a (b) c` the handles run 0, 1, 2, 3: the end entry does not advance the counter, but it
    // still needs its filler offset to keep both arrays aligned.
    VelkToken token{};
    token.kind = VELK_GROUP_END;
    token.span_kind = VELK_SPAN_INPUT;
    token.origin = VELK_NO_ORIGIN;
    tokens_.push_back(token);
    text_starts_.push_back(0);
}

void FlatTokens::point_into_arena() {
    for (std::size_t k = 0; k < tokens_.size(); ++k) {
        if (tokens_[k].text_len != 0) tokens_[k].text = arena_.data() + text_starts_[k];
    }
}

}  // namespace velk::bench
