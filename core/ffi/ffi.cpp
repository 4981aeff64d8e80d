#include "ffi/ffi_detail.hpp"

#include <cstddef>
#include <cstdint>
#include <new>

#include "derive/lib.hpp"
#include "ffi/text_runs.hpp"
#include "ffi/velk_ffi_layout.c"
#include "token/error.hpp"
#include "token/plain_array.hpp"
#include "token/str.hpp"
#include "token/text.hpp"
#include "token/token_buffer.hpp"
#include "token/utility.hpp"

namespace velk::ffi_detail {

// The derive's own token records are the output's: VelkOutputToken is their
// layout (ffi/velk_ffi_layout.c checks it as the Rust bridge reads it).
using syntax::Token;
static_assert(__is_standard_layout(Token) && __is_trivially_copyable(Token));
static_assert(sizeof(Token) == sizeof(VelkOutputToken));
static_assert(offsetof(VelkOutputToken, kind) == offsetof(Token, kind) &&
              offsetof(VelkOutputToken, spacing) == offsetof(Token, spacing) &&
              offsetof(VelkOutputToken, delimiter) == offsetof(Token, delimiter) &&
              offsetof(VelkOutputToken, span_kind) == offsetof(Token, span_kind) &&
              offsetof(VelkOutputToken, text_offset) == offsetof(Token, text_offset) &&
              offsetof(VelkOutputToken, text_len) == offsetof(Token, text_length) &&
              offsetof(VelkOutputToken, span) == offsetof(Token, span) &&
              offsetof(VelkOutputToken, link) == offsetof(Token, link));
static_assert(static_cast<int>(syntax::TokenKind::Ident) == VELK_IDENT &&
              static_cast<int>(syntax::TokenKind::Punct) == VELK_PUNCT &&
              static_cast<int>(syntax::TokenKind::Literal) == VELK_LITERAL &&
              static_cast<int>(syntax::TokenKind::Open) == VELK_GROUP &&
              static_cast<int>(syntax::TokenKind::Close) == VELK_GROUP_END);
static_assert(static_cast<int>(Spacing::Alone) == VELK_ALONE &&
              static_cast<int>(Spacing::Joint) == VELK_JOINT);
static_assert(static_cast<int>(Delimiter::Parenthesis) == VELK_PARENTHESIS &&
              static_cast<int>(Delimiter::Brace) == VELK_BRACE &&
              static_cast<int>(Delimiter::Bracket) == VELK_BRACKET &&
              static_cast<int>(Delimiter::None) == VELK_NONE);

// The output as allocated: velk_output_free turns the caller's VelkOutput*
// back into this. The VelkOutput fields point into the members.
struct OwnedOutput : VelkOutput {
    PlainArray<Token> token_storage;  // the derive's own, moved in
    Text text_storage;                // the derive's own, moved in
    PlainArray<VelkTextRun> run_storage;
    Text run_text_storage;
    Text message_storage;
};

// Never freed, never written after start-up: what is left to return when even
// the message of an output cannot be allocated.
constinit const char kOutOfMemoryMessage[] = "the derive ran out of memory";
constinit VelkOutput out_of_memory{.status = VELK_INTERNAL_ERROR,
                                   .tokens = nullptr,
                                   .token_count = 0,
                                   .message = kOutOfMemoryMessage,
                                   .message_len = sizeof kOutOfMemoryMessage - 1,
                                   .text = nullptr,
                                   .text_len = 0,
                                   .runs = nullptr,
                                   .run_count = 0,
                                   .run_text = nullptr,
                                   .run_text_len = 0};

// What is wrong with one token: a fixed text, and a code to print after it
// (or kNoCode). Built only on the way out, so the common case makes no string.
struct TokenFault {
    static constexpr unsigned kNoCode = 0x100;
    const char* what = nullptr;
    unsigned code = kNoCode;
};

void append_number(Text& out, std::size_t number) {
    out += decimal_text(number).view();
}

[[nodiscard]] Text token_fault(std::size_t index, TokenFault fault) {
    Text message = "input token ";
    append_number(message, index);
    message += ": ";
    message += fault.what;
    if (fault.code != TokenFault::kNoCode) {
        message += ' ';
        append_number(message, fault.code);
    }
    return message;
}

// The full check, from the first byte that is not ASCII.
[[nodiscard]] bool is_utf8_from(const unsigned char* text, std::size_t size, std::size_t k) {
    while (k < size) {
        const unsigned lead = text[k];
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
        if (size - k <= extra) return false;
        std::uint32_t scalar = lead & (0x3Fu >> extra);
        for (std::size_t j = 1; j <= extra; ++j) {
            const unsigned next = text[k + j];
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

// Almost every token is ASCII: one test a byte until the first that is not.
[[nodiscard]] bool is_utf8(const char* chars, std::size_t size) {
    const auto* const text = reinterpret_cast<const unsigned char*>(chars);
    for (std::size_t k = 0; k < size; ++k) {
        if (text[k] >= 0x80) return is_utf8_from(text, size, k);
    }
    return true;
}

// The characters Rust's punctuation tokens are made of, as a table.
struct PunctuationTable {
    bool is[256] = {};
    constexpr PunctuationTable() {
        for (const char c : Str("=<>!~+-*/%^&|@.,;:#$?'")) {
            is[static_cast<unsigned char>(c)] = true;
        }
    }
};
constexpr PunctuationTable kPunctuation;

[[nodiscard]] TokenFault leaf_fault(const VelkToken& token) {
    if (token.kind == VELK_PUNCT) {
        if (token.spacing > VELK_JOINT) return {"unknown spacing", token.spacing};
        if (token.text == nullptr) return {"text is null"};
        if (token.text_len != 1 || !kPunctuation.is[static_cast<unsigned char>(token.text[0])]) {
            return {"punct text is not one punctuation character"};
        }
        return {};
    }
    if (token.text_len == 0) return {"text is empty"};
    if (token.text == nullptr) return {"text is null"};
    if (!is_utf8(token.text, token.text_len)) return {"text is not UTF-8"};
    return {};
}

// Checks the whole array before anything is built, so that building may trust
// kinds, codes, texts and balance. Nesting past the limit is reported only for
// an otherwise valid array.
ffi::ArrayFault find_fault(const VelkToken* tokens, std::size_t count) {
    if (tokens == nullptr && count != 0) {
        Text message = "null token array with ";
        append_number(message, count);
        return ffi::InvalidTokens{message + " tokens"};
    }
    std::size_t depth = 0;
    std::size_t leaves = 0;
    std::size_t first_too_deep = count;
    for (std::size_t k = 0; k < count; ++k) {
        const VelkToken& token = tokens[k];
        TokenFault fault;
        switch (token.kind) {
            case VELK_IDENT:
            case VELK_LITERAL:
            case VELK_PUNCT:
                fault = leaf_fault(token);
                ++leaves;
                break;
            case VELK_GROUP:
                if (token.delimiter > VELK_NONE) fault = {"unknown delimiter", token.delimiter};
                if (++depth > kMaxGroupDepth && first_too_deep == count) first_too_deep = k;
                break;
            case VELK_GROUP_END:
                if (depth == 0)
                    fault = {"group end without an open group"};
                else
                    --depth;
                break;
            default:
                fault = {"unknown kind", token.kind};
        }
        if (fault.what != nullptr) return ffi::InvalidTokens{token_fault(k, fault)};
    }
    if (depth != 0) {
        Text message;
        append_number(message, depth);
        return ffi::InvalidTokens{message + " groups are not closed"};
    }
    if (leaves >= kNoOrigin) return ffi::InvalidTokens{"too many tokens to index"};
    if (first_too_deep != count) {
        return ffi::NestingTooDeep{Span::compiler(tokens[first_too_deep].span)};
    }
    return {};
}

// The tokens of a validated array, flat as they came: the derive reads them
// in place of a tree of streams. Origins count the leaves.
[[nodiscard]] syntax::TokenBuffer build_buffer(const VelkToken* tokens, std::size_t count) {
    syntax::TokenBuffer out;
    std::size_t text_bytes = 0;
    for (std::size_t k = 0; k < count; ++k) text_bytes += tokens[k].text_len;
    out.reserve(count, text_bytes);
    PlainArray<syntax::TokenIndex> open;
    std::uint32_t next_origin = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const VelkToken& token = tokens[k];
        const std::uint32_t span = out.add_compiler_span(token.span);
        const Str text(token.text, token.text_len);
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

struct Failure {
    VelkStatus status;
    Text message;
};

// The derive's tokens, or the failure that ended it.
struct Outcome {
    Outcome(syntax::TokenBuffer output) : tokens(velk::move(output)) {}
    Outcome(Failure f) : failure(velk::move(f)), failed(true) {}

    syntax::TokenBuffer tokens;
    Failure failure{};
    bool failed = false;
};

// What a fault found in the array gives instead of a derive.
[[nodiscard]] Outcome refusal(const ffi::ArrayFault& fault) {
    if (const ffi::InvalidTokens* invalid = fault.invalid_tokens()) {
        return Failure{VELK_INTERNAL_ERROR, "invalid input from the bridge: " + invalid->message};
    }
    const ffi::NestingTooDeep& deep = *fault.nesting_too_deep();
    Text message = "token nesting exceeds the limit of ";
    append_number(message, kMaxGroupDepth);
    return compile_error_tokens(SpannedError::at(deep.group_span, message + " levels"));
}

[[nodiscard]] Outcome read_and_derive(FlatDerive derive, const void* context,
                                      const VelkToken* tokens, std::size_t count) {
    const ffi::ArrayFault fault = find_fault(tokens, count);
    if (fault.found()) return refusal(fault);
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

void set_failure(OwnedOutput& out, VelkStatus status, Text message) {
    out.status = status;
    out.message_storage = velk::move(message);
    out.message = out.message_storage.data();
    out.message_len = out.message_storage.size();
}

// An output until it is handed to the caller, who frees it with
// velk_output_free.
class OutputOwner {
  public:
    OutputOwner() : output_(new OwnedOutput()) {}
    OutputOwner(OutputOwner&& other) noexcept : output_(other.output_) { other.output_ = nullptr; }
    OutputOwner(const OutputOwner&) = delete;
    OutputOwner& operator=(const OutputOwner&) = delete;
    OutputOwner& operator=(OutputOwner&&) = delete;
    ~OutputOwner() { delete output_; }

    [[nodiscard]] OwnedOutput& operator*() const { return *output_; }
    [[nodiscard]] OwnedOutput* operator->() const { return output_; }
    [[nodiscard]] OwnedOutput* release() {
        OwnedOutput* const output = output_;
        output_ = nullptr;
        return output;
    }

  private:
    OwnedOutput* output_;
};

template <typename T>
[[nodiscard]] const T* data_or_null(const T* data, std::size_t size) {
    return size == 0 ? nullptr : data;
}

// Hands the derive's tokens over as they are: only the runs' text is new.
[[nodiscard]] OutputOwner make_output(Outcome outcome, const TextRuns* runs) {
    OutputOwner out;
    if (outcome.failed) {
        set_failure(*out, outcome.failure.status, velk::move(outcome.failure.message));
        return out;
    }
    syntax::TokenBuffer& tokens = outcome.tokens;
    if (runs == nullptr || (runs->flags & VELK_TEXT_OFF) != 0) {
        ffi::resolve_spans(tokens);
    } else if (!ffi::write_runs(tokens, runs->input, runs->input_count, out->run_storage,
                                out->run_text_storage)) {
        set_failure(*out, VELK_INTERNAL_ERROR, "the output's runs of text exceed 4 GiB");
        return out;
    }
    out->token_storage = tokens.release_tokens();
    out->text_storage = tokens.release_text();
    out->status = VELK_OK;
    // Only the Rust bridge reads the records through this type; C++ reads
    // them back as the Token objects they are (ffi/output_records.hpp).
    out->tokens = reinterpret_cast<const VelkOutputToken*>(
        data_or_null(out->token_storage.data(), out->token_storage.size()));
    out->token_count = out->token_storage.size();
    out->text = data_or_null(out->text_storage.data(), out->text_storage.size());
    out->text_len = out->text_storage.size();
    out->runs = data_or_null(out->run_storage.data(), out->run_storage.size());
    out->run_count = out->run_storage.size();
    out->run_text = data_or_null(out->run_text_storage.data(), out->run_text_storage.size());
    out->run_text_len = out->run_text_storage.size();
    return out;
}

// The output of `derive` on the array, with runs of text when `runs` says so.
[[nodiscard]] VelkOutput* expand_into_output(FlatDerive derive, const void* context,
                                             const VelkToken* tokens, std::size_t count,
                                             const TextRuns* runs) noexcept {
    try {
        return make_output(run_derive(derive, context, tokens, count), runs).release();
    } catch (...) {
        // Only allocation can fail here: the outcome's message or the output.
        return &out_of_memory;
    }
}

VelkOutput* expand_flat(FlatDerive derive, const void* context, const VelkToken* tokens,
                        std::size_t count) noexcept {
    return expand_into_output(derive, context, tokens, count, nullptr);
}

VelkOutput* expand_flat_text(FlatDerive derive, const void* context, const VelkToken* tokens,
                             std::size_t count, std::uint32_t flags) noexcept {
    const TextRuns runs{tokens, count, flags};
    return expand_into_output(derive, context, tokens, count, &runs);
}

VelkOutput* out_of_memory_output() noexcept {
    return &out_of_memory;
}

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
