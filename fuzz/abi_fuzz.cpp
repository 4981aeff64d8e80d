// Bytes as the flat token array itself. The first byte picks how the array is
// made: from a well-formed token tree as the bridge builds it (which must
// expand without a fault of the core), the same with a few fields broken, the
// same cut short, or record by record with raw kind, spacing, delimiter and
// text bytes. Whatever comes in, the entry must answer with a well-formed
// output and read nothing past what it was given.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "support/harness.hpp"
#include "support/token_gen.hpp"

namespace velk::abi_fuzz_detail {

using fuzzing::AbiArray;
using fuzzing::ByteReader;

enum class Mode : std::uint8_t { Valid, Broken, Cut, Raw };

// A text for a raw record: from the tables by kind, or raw (possibly empty or
// malformed UTF-8) bytes.
[[nodiscard]] std::string_view record_text(ByteReader& in, std::uint8_t kind) {
    const std::uint8_t pick = in.byte();
    if (pick >= 200) return in.bytes(pick - 200u);
    switch (kind) {
        case VELK_PUNCT: return fuzzing::kPunctChars.substr(pick % fuzzing::kPunctChars.size(), 1);
        case VELK_LITERAL: return fuzzing::kLiterals[pick % std::size(fuzzing::kLiterals)];
        default: return fuzzing::kWords[pick % std::size(fuzzing::kWords)];
    }
}

[[nodiscard]] AbiArray raw_records(ByteReader& in) {
    AbiArray array;
    while (!in.empty()) {
        VelkToken token{};
        token.kind = in.byte() % 8;
        const std::uint8_t codes = in.byte();
        token.spacing = codes % 4;
        token.delimiter = (codes / 4) % 6;
        token.span = in.byte();
        token.span_kind = VELK_SPAN_INPUT;
        token.origin = VELK_NO_ORIGIN;
        const std::string_view text = record_text(in, token.kind);
        token.text_len = static_cast<std::uint32_t>(text.size());
        array.push(token, text);
    }
    return array;
}

// One field of one token set to what the bytes say, or the token dropped.
void break_token(ByteReader& in, AbiArray& array) {
    auto& tokens = array.tokens();
    if (tokens.empty()) return;
    const std::size_t k = (static_cast<std::size_t>(in.byte()) << 8 | in.byte()) % tokens.size();
    switch (in.byte() % 6) {
        case 0: tokens[k].kind = in.byte(); break;
        case 1: tokens[k].spacing = in.byte(); break;
        case 2: tokens[k].delimiter = in.byte(); break;
        case 3: tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(k)); break;
        case 4: tokens[k].text = nullptr; break;
        default: {
            // New text in a block of its own, of exactly the length announced.
            const std::string_view text = in.bytes(in.byte() % 8);
            VelkToken replacement = tokens[k];
            replacement.text = nullptr;
            replacement.text_len = static_cast<std::uint32_t>(text.size());
            array.push(replacement, text);
            tokens[k] = tokens.back();
            tokens.pop_back();
        }
    }
}

void cut(ByteReader& in, AbiArray& array) {
    auto& tokens = array.tokens();
    if (tokens.empty()) return;
    tokens.resize((static_cast<std::size_t>(in.byte()) << 8 | in.byte()) % tokens.size());
    tokens.shrink_to_fit();
}

}  // namespace velk::abi_fuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velk;
    using namespace velk::abi_fuzz_detail;
    ByteReader in(data, size);
    const auto mode = static_cast<Mode>(in.byte() % 4);
    if (mode == Mode::Raw) {
        const AbiArray array = raw_records(in);
        const fuzzing::OwnedOutput out = fuzzing::expand(array);
        fuzzing::check_output(out.get(), array, false);
        return 0;
    }
    // The damage is described by the bytes before the tree's program.
    const std::uint8_t damage = in.byte();
    const std::size_t program_start = mode == Mode::Valid ? 2 : 2 + 16;
    if (size < program_start) return 0;
    ByteReader program(data + program_start, size - program_start);
    AbiArray array(fuzzing::generate_tokens(program));
    ByteReader how(data + 2, program_start - 2);
    if (mode == Mode::Broken) {
        for (int k = 0; k < 1 + damage % 3; ++k) break_token(how, array);
    } else if (mode == Mode::Cut) {
        cut(how, array);
    }
    const fuzzing::OwnedOutput out = fuzzing::expand(array);
    fuzzing::check_output(out.get(), array, mode == Mode::Valid);
    return 0;
}
