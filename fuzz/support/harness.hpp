// What the fuzz targets hold every expansion to. A violation is reported and
// aborts the run, which libFuzzer records as a finding with its input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "abi_array.hpp"
#include "ffi/velk_ffi.h"
#include "lexer/lexer.hpp"
#include "syntax/verify.hpp"
#include "token_tree/token_tree.hpp"
#include "token_tree/entries.hpp"

namespace velk::fuzzing {

// The one panic the derive may raise: a union with the manual-covariance marker.
inline constexpr std::string_view kUnionPanic = "unexpected unsupported untagged union";

[[noreturn]] inline void finding(std::string_view what, std::string_view detail = {}) {
    std::fprintf(stderr, "\n*** velk fuzz finding: %.*s\n%.*s\n", static_cast<int>(what.size()),
                 what.data(), static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// Output shape, and for an array the bridge could have built, no fault of the
// core: an internal error or an unexpected panic there is a bug.
inline void check_output(const VelkOutput* out, const AbiArray& input, bool input_is_valid) {
    if (auto fault = output_fault(out, input)) finding("malformed output", *fault);
    if (!input_is_valid) return;
    if (out->status == VELK_INTERNAL_ERROR) finding("internal error", message_of(*out));
    if (out->status == VELK_PANIC && message_of(*out).find(kUnionPanic) == std::string_view::npos) {
        finding("unexpected panic", message_of(*out));
    }
}

// One output entry as the bridge reads it, spans included.
[[nodiscard]] inline std::string entry(const VelkToken& t) {
    return std::to_string(t.kind) + ' ' + std::to_string(t.spacing) + ' ' +
           std::to_string(t.delimiter) + ' ' + std::to_string(t.span_kind) + ' ' +
           std::to_string(t.span) + ' ' + std::string(abi_array_detail::text_of(t));
}

// A lexed stream as call-site entries, in the output array's order.
inline void append_entries(const TokenStream& stream, std::vector<std::string>& out) {
    for (const TokenTree& tree : stream.trees) {
        VelkToken t{};
        t.span_kind = VELK_SPAN_CALL_SITE;
        std::string text;
        if (const Group* group = tree.group()) {
            t.kind = VELK_GROUP;
            t.delimiter = static_cast<std::uint8_t>(group->delimiter);
            out.push_back(entry(t));
            append_entries(group->stream, out);
            out.push_back(entry(VelkToken{VELK_GROUP_END, 0, 0, VELK_SPAN_CALL_SITE, 0, 0, 0, nullptr}));
            continue;
        }
        if (const Ident* ident = tree.ident()) {
            text = ident->text;
        } else if (const Punct* punct = tree.punct()) {
            t.kind = VELK_PUNCT;
            t.spacing = punct->spacing == Spacing::Joint ? VELK_JOINT : VELK_ALONE;
            text = std::string(1, punct->ch);
        } else {
            t.kind = VELK_LITERAL;
            text = tree.literal()->text;
        }
        out.push_back(entry(t) + text);
    }
}

// The output with runs as text holds the plain output's very tokens, and
// each run must read back as the tokens it stands for: the compiler reads the
// run's text and gives every token in it the call-site span.
inline void check_text_runs(const VelkOutput& plain, const AbiArray& input) {
    const OwnedOutput runs(velk_derive_expand_text(input.data(), input.size(), 0));
    if (runs->status != plain.status) finding("text runs changed the status", message_of(*runs));
    if (plain.status != VELK_OK) return;
    if (serialize(*runs) != serialize(plain)) {
        finding("text runs changed the tokens", serialize(*runs));
    }
    if (runs->run_count != 0 && (runs->runs == nullptr || runs->run_text == nullptr)) {
        finding("runs missing");
    }
    std::size_t done = 0;  // the tokens before this are behind the last run
    for (std::size_t r = 0; r < runs->run_count; ++r) {
        const VelkTextRun run = runs->runs[r];
        const std::string where = "run " + std::to_string(r);
        if (run.first < done || run.end <= run.first || run.end > runs->token_count) {
            finding("a run out of order or past the tokens", where);
        }
        if (run.text_offset > runs->run_text_len ||
            run.text_len > runs->run_text_len - run.text_offset) {
            finding("a run's text lies outside the output's run text", where);
        }
        const std::string_view text(runs->run_text + run.text_offset, run.text_len);
        Result<TokenStream> lexed = lex(text);
        if (const auto* error = lexed.error_if()) {
            finding("a text run does not lex",
                    std::string(text) + "\n" + error->messages.front().text);
        }
        std::vector<std::string> read_back;
        append_entries(lexed.value(), read_back);
        std::vector<std::string> expected;
        for (std::size_t k = run.first; k < run.end; ++k) {
            expected.push_back(entry(ffi::output_entry(*runs, k)));
        }
        if (read_back != expected) {
            std::string detail = std::string(text) + "\n";
            for (const std::string& e : expected) detail += e + "\n";
            finding("a text run does not read back as its tokens", detail);
        }
        done = run.end;
    }
}

// The tree that parsing `tokens` as a declaration builds keeps every rule a
// tree keeps (syntax::verify); a refused declaration builds none.
inline void check_tree(const TokenStream& tokens) {
    const Result<syntax::Syntax> parsed = syntax::parse_declaration(tokens);
    const syntax::Syntax* syntax = parsed.value_if();
    if (syntax == nullptr) return;
    const Text fault = syntax::verify(*syntax);
    if (!fault.empty()) finding("a parse's tree breaks a rule", fault.view());
}

enum class Repeat { Once, Twice };

// Expands `tokens` through the C ABI like the bridge does and checks the
// result; Twice also demands that a second expansion gives the same bytes.
inline void expand_and_check(const TokenStream& tokens, Repeat repeat) {
    check_tree(tokens);
    const AbiArray input(tokens);
    const OwnedOutput first = expand(input);
    check_output(first.get(), input, true);
    check_text_runs(*first, input);
    if (repeat == Repeat::Once) return;
    const OwnedOutput second = expand(input);
    if (serialize(*first) != serialize(*second)) {
        finding("two expansions of one input differ", serialize(*first) + "----\n" + serialize(*second));
    }
}

}  // namespace velk::fuzzing
