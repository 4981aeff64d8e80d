#include "ffi/ffi_detail.hpp"

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "derive/lib.hpp"
#include "ffi/text_runs.hpp"
#include "lexer/lexer.hpp"
#include "token/error.hpp"
#include "token/token_buffer.hpp"

namespace velk::ffi_detail {

// The output as allocated: velk_output_free turns the caller's VelkOutput*
// back into this. The VelkOutput fields point into the members.
struct OwnedOutput : VelkOutput {
    std::vector<VelkToken> token_storage;
    std::string arena;
    std::string run_text;
    std::string message_storage;
};

// Never freed, never written after start-up: what is left to return when even
// the message of an output cannot be allocated.
constinit const char kOutOfMemoryMessage[] = "the derive ran out of memory";
constinit VelkOutput out_of_memory{VELK_INTERNAL_ERROR, nullptr, 0, kOutOfMemoryMessage,
                                   sizeof kOutOfMemoryMessage - 1};

// The characters Rust's punctuation tokens are made of.
constexpr std::string_view kPunctuation = "=<>!~+-*/%^&|@.,;:#$?'";

[[nodiscard]] std::string token_fault(std::size_t index, std::string_view what) {
    return "input token " + std::to_string(index) + ": " + std::string(what);
}

[[nodiscard]] bool is_utf8(std::string_view text) {
    std::size_t k = 0;
    while (k < text.size()) {
        const auto lead = static_cast<unsigned char>(text[k]);
        std::size_t extra = 0;
        std::uint32_t min = 0;
        if (lead < 0x80) {
            ++k;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            min = 0x10000;
        } else {
            return false;
        }
        if (text.size() - k <= extra) return false;
        std::uint32_t scalar = lead & (0x3F >> extra);
        for (std::size_t j = 1; j <= extra; ++j) {
            const auto next = static_cast<unsigned char>(text[k + j]);
            if ((next & 0xC0) != 0x80) return false;
            scalar = (scalar << 6) | (next & 0x3F);
        }
        if (scalar < min || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) {
            return false;
        }
        k += extra + 1;
    }
    return true;
}

// The text of an ident or literal, or why it cannot be read.
[[nodiscard]] std::optional<std::string> word_fault(const VelkToken& token) {
    if (token.text == nullptr && token.text_len != 0) return "text is null";
    if (token.text_len == 0) return "text is empty";
    if (!is_utf8(std::string_view(token.text, token.text_len))) return "text is not UTF-8";
    return std::nullopt;
}

[[nodiscard]] std::optional<std::string> punct_fault(const VelkToken& token) {
    if (token.spacing != VELK_ALONE && token.spacing != VELK_JOINT) {
        return "unknown spacing " + std::to_string(token.spacing);
    }
    if (token.text == nullptr) return "text is null";
    if (token.text_len != 1 || kPunctuation.find(token.text[0]) == std::string_view::npos) {
        return "punct text is not one punctuation character";
    }
    return std::nullopt;
}

// Checks the whole array before anything is built, so that building may trust
// kinds, codes, texts and balance. Nesting past the limit is reported only for
// an otherwise valid array.
std::optional<ffi::ArrayFault> find_fault(const VelkToken* tokens, std::size_t count) {
    if (tokens == nullptr && count != 0) {
        return ffi::InvalidTokens{"null token array with " + std::to_string(count) + " tokens"};
    }
    std::size_t depth = 0;
    std::size_t leaves = 0;
    std::optional<std::size_t> first_too_deep;
    for (std::size_t k = 0; k < count; ++k) {
        const VelkToken& token = tokens[k];
        std::optional<std::string> fault;
        switch (token.kind) {
            case VELK_IDENT:
            case VELK_LITERAL:
                fault = word_fault(token);
                ++leaves;
                break;
            case VELK_PUNCT:
                fault = punct_fault(token);
                ++leaves;
                break;
            case VELK_GROUP:
                if (token.delimiter > VELK_NONE) {
                    fault = "unknown delimiter " + std::to_string(token.delimiter);
                }
                if (++depth > kMaxGroupDepth && !first_too_deep) first_too_deep = k;
                break;
            case VELK_GROUP_END:
                if (depth == 0) fault = "group end without an open group";
                else --depth;
                break;
            default:
                fault = "unknown kind " + std::to_string(token.kind);
        }
        if (fault) return ffi::InvalidTokens{token_fault(k, *fault)};
    }
    if (depth != 0) {
        return ffi::InvalidTokens{std::to_string(depth) + " groups are not closed"};
    }
    if (leaves >= kNoOrigin) return ffi::InvalidTokens{"too many tokens to index"};
    if (first_too_deep) return ffi::NestingTooDeep{Span::compiler(tokens[*first_too_deep].span)};
    return std::nullopt;
}

// The tokens of a validated array, flat as they came: the derive reads them
// in place of a tree of streams. Origins count the leaves.
[[nodiscard]] syntax::TokenBuffer build_buffer(const VelkToken* tokens, std::size_t count) {
    syntax::TokenBuffer out;
    std::size_t text_bytes = 0;
    for (std::size_t k = 0; k < count; ++k) text_bytes += tokens[k].text_len;
    out.reserve(count, text_bytes);
    std::vector<syntax::TokenIndex> open;
    std::uint32_t next_origin = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const VelkToken& token = tokens[k];
        const std::uint32_t span = out.add_span(Span::compiler(token.span));
        const std::string_view text(token.text, token.text_len);
        switch (token.kind) {
            case VELK_GROUP:
                open.push_back(out.open_group(static_cast<Delimiter>(token.delimiter), span));
                break;
            case VELK_GROUP_END:
                out.close_group(open.back());
                open.pop_back();
                break;
            case VELK_IDENT:
                out.push_ident(text, span, next_origin++);
                break;
            case VELK_LITERAL:
                out.push_literal(text, span, next_origin++);
                break;
            default:
                out.push_punct(text[0],
                               token.spacing == VELK_JOINT ? Spacing::Joint : Spacing::Alone, span,
                               next_origin++);
        }
    }
    return out;
}

void set_span(VelkToken& out, const Span& span) {
    if (span.origin == Span::Origin::Compiler) {
        out.span_kind = span.resolves_at_call_site ? VELK_SPAN_LOCATED_AT : VELK_SPAN_INPUT;
        out.span = span.handle;
    } else {
        // Text spans belong to the C++ tools' own lexer and cannot reach here
        // from the compiler; the call site is the only place left to point at.
        out.span_kind = VELK_SPAN_CALL_SITE;
        out.span = 0;
    }
}

[[nodiscard]] std::uint32_t text_length(std::size_t size) {
    if (size > UINT32_MAX) throw std::length_error("an output token's text exceeds 4 GiB");
    return static_cast<std::uint32_t>(size);
}

// Writes the derive's tokens into `out`. Text is counted first, so that it is
// allocated once at its final size and each token can point into it as it is
// written.
class Flattener {
public:
    explicit Flattener(OwnedOutput& out) : out_(out) {}

    // The derive's own output, flat already: one entry per token.
    void flatten(const syntax::TokenBuffer& tokens) {
        std::size_t text_bytes = 0;
        for (syntax::TokenIndex k = 0; k < tokens.size(); ++k) text_bytes += tokens.text(k).size();
        out_.token_storage.reserve(tokens.size());
        out_.arena.reserve(text_bytes);
        for (syntax::TokenIndex k = 0; k < tokens.size(); ++k) {
            const syntax::Token& t = tokens[k];
            switch (t.kind) {
                case syntax::TokenKind::Open: {
                    VelkToken token = blank(VELK_GROUP);
                    token.delimiter = static_cast<std::uint8_t>(t.delimiter);
                    set_span(token, tokens.span(k));
                    out_.token_storage.push_back(token);
                    break;
                }
                case syntax::TokenKind::Close:
                    push_group_end();
                    break;
                default: {
                    VelkToken token = blank(VELK_IDENT);
                    if (t.kind == syntax::TokenKind::Punct) {
                        token.kind = VELK_PUNCT;
                        token.spacing = t.spacing == Spacing::Joint ? VELK_JOINT : VELK_ALONE;
                    } else if (t.kind == syntax::TokenKind::Literal) {
                        token.kind = VELK_LITERAL;
                    }
                    token.origin = t.link;
                    set_span(token, tokens.span(k));
                    push_text(token, tokens.text(k));
                }
            }
        }
    }

private:
    void push_group_end() { out_.token_storage.push_back(blank(VELK_GROUP_END)); }

    void push_text(VelkToken& token, std::string_view text) {
        token.text_len = text_length(text.size());
        // The arena was reserved in full, so it never moves under `text`.
        token.text = text.empty() ? nullptr : out_.arena.data() + out_.arena.size();
        out_.arena += text;
        out_.token_storage.push_back(token);
    }

    [[nodiscard]] static VelkToken blank(std::uint8_t kind) {
        VelkToken token{};
        token.kind = kind;
        token.origin = VELK_NO_ORIGIN;
        return token;
    }

    OwnedOutput& out_;
};

struct Failure {
    VelkStatus status;
    std::string message;
};

// The derive's tokens, or the failure that ended it.
struct Outcome {
    Outcome(syntax::TokenBuffer output) : tokens(std::move(output)) {}
    Outcome(Failure f) : failure(std::move(f)), failed(true) {}

    syntax::TokenBuffer tokens;
    Failure failure{};
    bool failed = false;
};

// The array's faults, or nothing when it may be read.
[[nodiscard]] std::optional<Outcome> refusal(const VelkToken* tokens, std::size_t count) {
    std::optional<ffi::ArrayFault> fault = find_fault(tokens, count);
    if (!fault) return std::nullopt;
    if (const ffi::InvalidTokens* invalid = fault->invalid_tokens()) {
        return Failure{VELK_INTERNAL_ERROR, "invalid input from the bridge: " + invalid->message};
    }
    const ffi::NestingTooDeep& deep = *fault->nesting_too_deep();
    return compile_error_tokens(SpannedError::at(
        deep.group_span,
        "token nesting exceeds the limit of " + std::to_string(kMaxGroupDepth) + " levels"));
}

[[nodiscard]] Outcome read_and_derive(FlatDerive derive, const void* context,
                                      const VelkToken* tokens, std::size_t count) {
    if (std::optional<Outcome> refused = refusal(tokens, count)) return std::move(*refused);
    return derive(context, tokens, count);
}

// The derive itself, on the input's flat tokens.
[[nodiscard]] syntax::TokenBuffer derive_input(const void*, const VelkToken* tokens,
                                               std::size_t count) {
    return velkable_derive(build_buffer(tokens, count));
}

// Every exception becomes an outcome here; only a failure to allocate while
// making the outcome itself escapes (as std::bad_alloc).
[[nodiscard]] Outcome run_derive(FlatDerive derive, const void* context, const VelkToken* tokens,
                                 std::size_t count) {
    try {
        return read_and_derive(derive, context, tokens, count);
    } catch (const DerivePanic& panic) {
        return Failure{VELK_PANIC, panic.what()};
    } catch (const std::bad_alloc&) {
        return Failure{VELK_INTERNAL_ERROR, "the derive ran out of memory"};
    } catch (const std::exception& error) {
        return Failure{VELK_INTERNAL_ERROR, error.what()};
    } catch (...) {
        return Failure{VELK_INTERNAL_ERROR, "the derive threw an exception of unknown type"};
    }
}

// Where the output goes as text: the input its origins index, and VelkTextFlags.
struct TextRuns {
    const VelkToken* input;
    std::size_t input_count;
    std::uint32_t flags;
};

[[nodiscard]] std::unique_ptr<OwnedOutput> make_output(const Outcome& outcome,
                                                       const TextRuns* runs) {
    auto out = std::make_unique<OwnedOutput>();
    if (outcome.failed) {
        out->status = outcome.failure.status;
        out->message_storage = outcome.failure.message;
        out->message = out->message_storage.data();
        out->message_len = out->message_storage.size();
        return out;
    }
    Flattener(*out).flatten(outcome.tokens);
    if (runs != nullptr && (runs->flags & VELK_TEXT_OFF) == 0) {
        ffi::write_text_runs(out->token_storage, out->run_text, runs->input, runs->input_count);
    }
    out->status = VELK_OK;
    out->tokens = out->token_storage.empty() ? nullptr : out->token_storage.data();
    out->token_count = out->token_storage.size();
    return out;
}

VelkOutput* expand_flat(FlatDerive derive, const void* context, const VelkToken* tokens,
                        std::size_t count) noexcept {
    try {
        return make_output(run_derive(derive, context, tokens, count), nullptr).release();
    } catch (...) {
        // Only allocation can fail here: the outcome's message or the output.
        return &out_of_memory;
    }
}

VelkOutput* expand_flat_text(FlatDerive derive, const void* context, const VelkToken* tokens,
                             std::size_t count, std::uint32_t flags) noexcept {
    try {
        const TextRuns runs{tokens, count, flags};
        return make_output(run_derive(derive, context, tokens, count), &runs).release();
    } catch (...) {
        // Only allocation can fail here (or a run of text past 4 GiB).
        return &out_of_memory;
    }
}

VelkOutput* out_of_memory_output() noexcept { return &out_of_memory; }

}  // namespace velk::ffi_detail

extern "C" VelkOutput* velk_derive_expand(const VelkToken* tokens, size_t count) noexcept {
    return velk::ffi_detail::expand_flat(velk::ffi_detail::derive_input, nullptr, tokens, count);
}

extern "C" VelkOutput* velk_derive_expand_text(const VelkToken* tokens, size_t count,
                                               uint32_t flags) noexcept {
    return velk::ffi_detail::expand_flat_text(velk::ffi_detail::derive_input, nullptr, tokens,
                                              count, flags);
}

extern "C" void velk_output_free(VelkOutput* output) noexcept {
    if (output == nullptr || output == velk::ffi_detail::out_of_memory_output()) return;
    delete static_cast<velk::ffi_detail::OwnedOutput*>(output);
}
