// The flat token array the Rust bridge hands to the core, built from a token
// stream the way the bridge builds it, and the checks every output must pass.
//
// Each text lives in a heap block of exactly its length and the array is
// exactly `count` long, so that AddressSanitizer and valgrind see any read the
// core makes past what it was given.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ffi/output_records.hpp"
#include "ffi/velk_ffi.h"
#include "token_tree/token_tree.hpp"

namespace velk::fuzzing {

class AbiArray {
public:
    AbiArray() = default;
    explicit AbiArray(const TokenStream& stream) { append_stream(stream); }

    [[nodiscard]] const VelkToken* data() const { return tokens_.empty() ? nullptr : tokens_.data(); }
    [[nodiscard]] std::size_t size() const { return tokens_.size(); }
    [[nodiscard]] std::vector<VelkToken>& tokens() { return tokens_; }
    [[nodiscard]] const std::vector<VelkToken>& tokens() const { return tokens_; }

    // A token of the caller's choice, its text copied into a block of its own.
    void push(VelkToken token, std::string_view text) {
        if (!text.empty()) {
            auto block = std::make_unique<char[]>(text.size());
            text.copy(block.get(), text.size());
            token.text = block.get();
            texts_.push_back(std::move(block));
        }
        tokens_.push_back(token);
    }

    // Every span handle the input gave, sorted: the only ones an output may use.
    [[nodiscard]] std::vector<std::uint32_t> span_handles() const {
        std::vector<std::uint32_t> out;
        for (const VelkToken& t : tokens_) out.push_back(t.span);
        std::sort(out.begin(), out.end());
        return out;
    }

    // The ident, punct and literal entries in order: what an output's `origin` counts.
    [[nodiscard]] std::vector<const VelkToken*> leaves() const {
        std::vector<const VelkToken*> out;
        for (const VelkToken& t : tokens_) {
            if (t.kind == VELK_IDENT || t.kind == VELK_PUNCT || t.kind == VELK_LITERAL) {
                out.push_back(&t);
            }
        }
        return out;
    }

private:
    void append_stream(const TokenStream& stream) {
        for (const TokenTree& tree : stream.trees) append_tree(tree);
    }

    void append_tree(const TokenTree& tree) {
        VelkToken token{};
        token.span_kind = VELK_SPAN_INPUT;
        token.origin = VELK_NO_ORIGIN;
        // The bridge gives every token its own span handle: its place in the array.
        token.span = static_cast<std::uint32_t>(tokens_.size());
        if (const Ident* ident = tree.ident()) {
            token.kind = VELK_IDENT;
            token.text_len = static_cast<std::uint32_t>(ident->text.size());
            push(token, ident->text);
        } else if (const Punct* punct = tree.punct()) {
            token.kind = VELK_PUNCT;
            token.spacing = punct->spacing == Spacing::Joint ? VELK_JOINT : VELK_ALONE;
            token.text_len = 1;
            push(token, std::string_view(&punct->ch, 1));
        } else if (const Literal* literal = tree.literal()) {
            token.kind = VELK_LITERAL;
            token.text_len = static_cast<std::uint32_t>(literal->text.size());
            push(token, literal->text);
        } else {
            const Group& group = *tree.group();
            token.kind = VELK_GROUP;
            token.delimiter = static_cast<std::uint8_t>(group.delimiter);
            push(token, {});
            append_stream(group.stream);
            VelkToken end{};
            end.kind = VELK_GROUP_END;
            end.span_kind = VELK_SPAN_INPUT;
            end.origin = VELK_NO_ORIGIN;
            push(end, {});
        }
    }

    std::vector<VelkToken> tokens_;
    std::vector<std::unique_ptr<char[]>> texts_;
};

// Frees an output however the scope is left.
struct OutputDeleter {
    void operator()(VelkOutput* out) const { velk_output_free(out); }
};
using OwnedOutput = std::unique_ptr<VelkOutput, OutputDeleter>;

[[nodiscard]] inline OwnedOutput expand(const AbiArray& input) {
    return OwnedOutput(velk_derive_expand(input.data(), input.size()));
}

namespace abi_array_detail {

[[nodiscard]] inline bool is_utf8(std::string_view text) {
    std::size_t k = 0;
    while (k < text.size()) {
        const auto lead = static_cast<unsigned char>(text[k]);
        const std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3
                                : (lead >> 3) == 30 ? 4 : 0;
        if (len == 0 || k + len > text.size()) return false;
        for (std::size_t j = 1; j < len; ++j) {
            if ((static_cast<unsigned char>(text[k + j]) & 0xC0) != 0x80) return false;
        }
        k += len;
    }
    return true;
}

[[nodiscard]] inline std::string_view text_of(const VelkToken& t) {
    return t.text == nullptr ? std::string_view() : std::string_view(t.text, t.text_len);
}

[[nodiscard]] inline std::optional<std::string> leaf_fault(const VelkToken& t) {
    if (t.text == nullptr || t.text_len == 0) return "a leaf without text";
    if (!is_utf8(text_of(t))) return "text that is not UTF-8";
    if (t.kind == VELK_PUNCT) {
        if (t.text_len != 1 || std::string_view("=<>!~+-*/%^&|@.,;:#$?'").find(t.text[0]) ==
                                   std::string_view::npos) {
            return "a punct that is not one punctuation character";
        }
        if (t.spacing > VELK_JOINT) return "an unknown spacing";
    }
    return std::nullopt;
}

// A token marked as a copy of input leaf `origin` must be that leaf: the bridge
// hands back the compiler's token in its place, whatever the core wrote.
[[nodiscard]] inline std::optional<std::string> origin_fault(
    const VelkToken& t, const std::vector<const VelkToken*>& input_leaves) {
    if (t.origin == VELK_NO_ORIGIN) return std::nullopt;
    if (t.origin >= input_leaves.size()) return "an origin past the input's leaves";
    const VelkToken& source = *input_leaves[t.origin];
    if (source.kind != t.kind || text_of(source) != text_of(t)) {
        return "an origin whose input token has another kind or text";
    }
    if (t.kind == VELK_PUNCT && source.spacing != t.spacing) {
        return "an origin whose input punct has another spacing";
    }
    return std::nullopt;
}

[[nodiscard]] inline std::optional<std::string> token_fault(
    const VelkToken& t, const std::vector<std::uint32_t>& handles,
    const std::vector<const VelkToken*>& leaves) {
    if (t.span_kind > VELK_SPAN_LOCATED_AT) return "an unknown span kind";
    if (t.span_kind != VELK_SPAN_CALL_SITE &&
        !std::binary_search(handles.begin(), handles.end(), t.span)) {
        return "a span handle the input never gave";
    }
    switch (t.kind) {
        case VELK_IDENT:
        case VELK_PUNCT:
        case VELK_LITERAL:
            if (auto fault = leaf_fault(t)) return fault;
            return origin_fault(t, leaves);
        case VELK_GROUP:
            if (t.delimiter > VELK_NONE) return "an unknown delimiter";
            [[fallthrough]];
        case VELK_GROUP_END:
            if (t.origin != VELK_NO_ORIGIN) return "a group with an origin";
            return std::nullopt;
        default:
            return "an unknown kind";
    }
}

// The bridge finds every token's text within the output's one text.
[[nodiscard]] inline bool text_within(const VelkOutput& out, const VelkOutputToken& t) {
    if (t.text_len == 0) return true;
    return out.text != nullptr && t.text_offset <= out.text_len &&
           t.text_len <= out.text_len - t.text_offset;
}

[[nodiscard]] inline std::optional<std::string> tokens_fault(const VelkOutput& out,
                                                             const AbiArray& input) {
    if (out.token_count != 0 && out.tokens == nullptr) return "tokens missing";
    const std::vector<const VelkToken*> leaves = input.leaves();
    const std::vector<std::uint32_t> handles = input.span_handles();
    std::vector<std::size_t> open;
    for (std::size_t k = 0; k < out.token_count; ++k) {
        const VelkOutputToken record = ffi::output_token(out, k);
        const std::string at = "output token " + std::to_string(k) + ": ";
        if (!text_within(out, record)) return at + "text outside the output's text";
        if (auto fault = token_fault(ffi::output_entry(out, k), handles, leaves)) {
            return at + *fault;
        }
        // Groups and their ends name each other: runs are cut by them.
        if (record.kind == VELK_GROUP) open.push_back(k);
        if (record.kind == VELK_GROUP_END) {
            if (open.empty()) return at + "a group end without a group";
            if (record.link != open.back() || ffi::output_token(out, open.back()).link != k) {
                return at + "a group and its end that do not name each other";
            }
            open.pop_back();
        }
    }
    if (!open.empty()) return "groups left open";
    return std::nullopt;
}

}  // namespace abi_array_detail

// What is wrong with an output of velk_derive_expand for `input`, if anything.
[[nodiscard]] inline std::optional<std::string> output_fault(const VelkOutput* out,
                                                             const AbiArray& input) {
    if (out == nullptr) return "null output";
    if (out->status == VELK_OK) return abi_array_detail::tokens_fault(*out, input);
    if (out->status != VELK_PANIC && out->status != VELK_INTERNAL_ERROR) return "unknown status";
    if (out->message == nullptr || out->message_len == 0) return "a failure without a message";
    if (!abi_array_detail::is_utf8(std::string_view(out->message, out->message_len))) {
        return "a message that is not UTF-8";
    }
    return std::nullopt;
}

[[nodiscard]] inline std::string_view message_of(const VelkOutput& out) {
    return out.message == nullptr ? std::string_view() : std::string_view(out.message, out.message_len);
}

// Every field of an output that the bridge reads, as text: equal outputs give
// equal text, byte for byte.
[[nodiscard]] inline std::string serialize(const VelkOutput& out) {
    std::string s = "status " + std::to_string(out.status) + "\n";
    if (out.status != VELK_OK) {
        s += "message ";
        s += message_of(out);
        return s += "\n";
    }
    for (std::size_t k = 0; k < out.token_count; ++k) {
        const VelkToken t = ffi::output_entry(out, k);
        s += std::to_string(t.kind) + ' ' + std::to_string(t.spacing) + ' ' +
             std::to_string(t.delimiter) + ' ' + std::to_string(t.span_kind) + ' ' +
             std::to_string(t.span) + ' ' + std::to_string(t.origin) + ' ';
        s += abi_array_detail::text_of(t);
        s += '\n';
    }
    return s;
}

}  // namespace velk::fuzzing
