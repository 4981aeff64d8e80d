// The C ABI entry driven with hand-built token arrays and stand-in derives, so
// that every outcome is reached whatever the real derive emits.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "derive/lib.hpp"
#include "ffi/output_records.hpp"
#include "lexer/lexer.hpp"
#include "token_tree/ffi.hpp"
#include "token_tree/entries.hpp"

namespace ffi_test_detail {

// While set, every allocation fails: the only way to reach the output that
// velk_derive_expand keeps for when memory has run out.
bool fail_allocations = false;

}  // namespace ffi_test_detail

// Replaces the global allocator for the whole test program. A request for zero bytes is raised to
// one because malloc(0) may return null, which would be taken here for exhausted memory, while
// operator new must return a usable pointer or throw.
void* operator new(std::size_t size) {
    if (ffi_test_detail::fail_allocations) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// g++ pairs these with its own operator new, not the replacement above, and
// would warn that malloc'ed memory is freed by the wrong function.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
// Both delete forms end in free because the memory came from malloc. The sized form exists for
// callers that pass the size, which free does not need.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace velk::ffi_test_detail {

// Hands every owned output back to the library that made it, so a test that stops at a failed
// ASSERT still releases it.
struct OutputDeleter {
    void operator()(VelkOutput* out) const { velk_output_free(out); }
};
using Output = std::unique_ptr<VelkOutput, OutputDeleter>;

// Token arrays as the bridge builds them; every entry gets the next span handle.
class Tokens {
public:
    // The entry keeps the pointer and makes no copy of the text, so the text must outlive the
    // array. The tests pass string literals, which do.
    Tokens& ident(const char* text) { return leaf(VELK_IDENT, text); }
    Tokens& literal(const char* text) { return leaf(VELK_LITERAL, text); }
    // The text is not checked, so a test can build a punct the reader has to refuse, such as "::"
    // or "a".
    Tokens& punct(const char* text, VelkSpacing spacing = VELK_ALONE) {
        leaf(VELK_PUNCT, text);
        tokens_.back().spacing = static_cast<std::uint8_t>(spacing);
        return *this;
    }
    // Groups are flat: an opening entry, the contents, then an end entry.
    // `open(VELK_PARENTHESIS).ident("x").close()` gives three entries, with spans 100, 101 and
    // 102.
    Tokens& open(VelkDelimiter delimiter) {
        VelkToken& t = push(VELK_GROUP);
        t.delimiter = static_cast<std::uint8_t>(delimiter);
        return *this;
    }
    // Does not look for an open group, which lets a test write a stray end.
    Tokens& close() {
        push(VELK_GROUP_END);
        return *this;
    }
    // Appends the entry exactly as given: its span stays what the caller set, and no span handle
    // is used up.
    Tokens& raw(VelkToken token) {
        tokens_.push_back(token);
        return *this;
    }
    // The reference is good only until the next entry is added, since the vector may move its
    // storage. There must be at least one entry.
    VelkToken& back() { return tokens_.back(); }

    [[nodiscard]] const VelkToken* data() const { return tokens_.data(); }
    [[nodiscard]] std::size_t size() const { return tokens_.size(); }

private:
    // The length is counted up to the first zero byte, so a text with a zero byte inside would be
    // cut there.
    Tokens& leaf(std::uint8_t kind, const char* text) {
        VelkToken& t = push(kind);
        t.text = text;
        t.text_len = static_cast<std::uint32_t>(std::string_view(text).size());
        return *this;
    }
    // Value-initialised, so groups and group ends carry a null text of length 0. As with `back`,
    // the returned reference must be used before the next push.
    VelkToken& push(std::uint8_t kind) {
        VelkToken t{};
        t.kind = kind;
        t.span_kind = VELK_SPAN_INPUT;
        t.span = next_span_++;
        t.origin = VELK_NO_ORIGIN;
        tokens_.push_back(t);
        return tokens_.back();
    }

    std::vector<VelkToken> tokens_;
    // Starting at 100 keeps handles apart from indexes in the short arrays: entry 2 has span 102,
    // so a span mixed up with a position shows as a mismatch.
    std::uint32_t next_span_ = 100;
};

// Set by the stand-in derives, so that tests can tell whether one ran.
bool derive_ran = false;

TokenStream echo(const TokenStream& input) {
    derive_ran = true;
    return input;
}

// Clears the flag first, so that `derive_ran` speaks of this call alone and not of an earlier one
// in the same test.
[[nodiscard]] Output expand(const Tokens& tokens, ffi::DeriveFn derive = &echo) {
    derive_ran = false;
    return Output(ffi::expand_with(derive, tokens.data(), tokens.size()));
}

[[nodiscard]] std::string message(const VelkOutput& out) {
    return std::string(out.message, out.message_len);
}

// The output array read back as a stream: it must obey the input's rules too.
[[nodiscard]] std::string text_of(const VelkOutput& out) {
    // The entries are gathered into input form and go through the same reader that checks input
    // arrays, which makes this a check as well as a conversion.
    const std::vector<VelkToken> entries = ffi::output_entries(out);
    ffi::ReadResult read = ffi::read_tokens(entries.data(), entries.size());
    const auto* stream = std::get_if<TokenStream>(&read);
    // A marker text instead of a failure here lets the caller's comparison report the problem; no
    // expected text equals it.
    if (stream == nullptr) return "<output breaks the ABI's rules>";
    return to_string(*stream);
}

// Gives 2 * depth + 1 entries: the groups come first, so entry k is group k for k below depth,
// then `x`, then the ends. Depth 2 is `( ( x ) )`, five entries.
[[nodiscard]] Tokens nested_groups(std::size_t depth) {
    Tokens tokens;
    for (std::size_t k = 0; k < depth; ++k) tokens.open(VELK_PARENTHESIS);
    tokens.ident("x");
    for (std::size_t k = 0; k < depth; ++k) tokens.close();
    return tokens;
}

TEST(FfiInput, MalformedArraysAreInternalErrorsAndNeverReachTheDerive) {
    struct Case {
        const char* name;
        Tokens tokens;
        const char* expected;
    };
    VelkToken unknown_kind{};
    unknown_kind.kind = 9;
    VelkToken null_text{};
    null_text.kind = VELK_IDENT;
    // A length of 3 claims a text that the null pointer does not supply.
    null_text.text_len = 3;
    std::vector<Case> cases;
    cases.push_back({"unknown kind", Tokens().ident("a").raw(unknown_kind), "token 1: unknown kind 9"});
    cases.push_back({"group end alone", Tokens().ident("a").close(), "token 1: group end without"});
    // The single end closes the inner bracket, which leaves the brace open: hence a count of 1,
    // not 2.
    cases.push_back({"group left open", Tokens().open(VELK_BRACE).open(VELK_BRACKET).close(),
                     "1 groups are not closed"});
    cases.push_back({"null text", Tokens().raw(null_text), "token 0: text is null"});
    cases.push_back({"empty ident", Tokens().ident(""), "token 0: text is empty"});
    cases.push_back({"literal not UTF-8", Tokens().literal("\"\xff\""), "not UTF-8"});
    // The byte C3 announces a second byte that never comes. The next three rows have the right
    // number of bytes but forbidden values: C0 80 is zero in two bytes, ED A0 80 would be U+D800,
    // and F4 90 80 80 would be U+110000, one past the last scalar value.
    cases.push_back({"cut after ASCII", Tokens().ident("ab\xc3"), "not UTF-8"});
    cases.push_back({"overlong", Tokens().ident("a\xc0\x80"), "not UTF-8"});
    cases.push_back({"surrogate", Tokens().literal("\"\xed\xa0\x80\""), "not UTF-8"});
    cases.push_back(
        {"past the last scalar", Tokens().literal("\"\xf4\x90\x80\x80\""), "not UTF-8"});
    cases.push_back({"two-character punct", Tokens().punct("::"), "not one punctuation"});
    cases.push_back({"letter as punct", Tokens().punct("a"), "not one punctuation"});
    {
        Tokens t;
        // The bad value is written into the entry afterwards, because `punct` takes only a
        // VelkSpacing. `back` returns the entry and not the builder, so the array needs a variable
        // of its own.
        t.punct(":").back().spacing = 7;
        cases.push_back({"unknown spacing", t, "unknown spacing 7"});
    }
    {
        Tokens t;
        t.open(VELK_PARENTHESIS).back().delimiter = 4;
        // Closed properly, so that the delimiter is the only rule broken.
        t.close();
        cases.push_back({"unknown delimiter", t, "unknown delimiter 4"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Output out = expand(c.tokens);
        ASSERT_EQ(out->status, VELK_INTERNAL_ERROR);
        EXPECT_NE(message(*out).find(c.expected), std::string::npos) << message(*out);
        EXPECT_EQ(out->token_count, 0u);
        // The whole array has to be read and accepted before the derive is called.
        EXPECT_FALSE(derive_ran);
    }
}

// Calls `expand_with` directly because `Tokens` cannot pair a null pointer with a count of 3. Null
// with a count of 0 has to work: an empty vector may return null from `data()`, and other tests
// pass an empty `Tokens`.
TEST(FfiInput, NullArrayIsAcceptedOnlyWhenEmpty) {
    Output empty(ffi::expand_with(&echo, nullptr, 0));
    EXPECT_EQ(empty->status, VELK_OK);
    EXPECT_EQ(empty->token_count, 0u);

    Output missing(ffi::expand_with(&echo, nullptr, 3));
    EXPECT_EQ(missing->status, VELK_INTERNAL_ERROR);
    EXPECT_NE(message(*missing).find("null token array with 3 tokens"), std::string::npos);
}

TEST(FfiRoundTrip, EchoKeepsEveryTokenItsSpanAndItsOrigin) {
    Tokens in;
    in.ident("r#type").punct(":", VELK_JOINT).punct(":").ident("Vec");
    in.open(VELK_BRACE).literal("b\"\\x00\"").open(VELK_NONE).punct("'", VELK_JOINT).ident("a");
    in.close().open(VELK_BRACKET).close().close().literal("1u8").ident("été");

    Output out = expand(in);
    ASSERT_EQ(out->status, VELK_OK) << message(*out);
    // Equal counts allow the comparison below to go entry by entry at the same index.
    ASSERT_EQ(out->token_count, in.size());
    std::uint32_t leaf = 0;
    for (std::size_t k = 0; k < in.size(); ++k) {
        SCOPED_TRACE(k);
        const VelkToken& a = in.data()[k];
        const VelkToken b = ffi::output_entry(*out, k);
        EXPECT_EQ(b.kind, a.kind);
        EXPECT_EQ(std::string_view(b.text, b.text_len), std::string_view(a.text, a.text_len));
        const bool is_leaf = a.kind == VELK_IDENT || a.kind == VELK_PUNCT || a.kind == VELK_LITERAL;
        // Origins count leaves only, passing over groups and their ends. The byte string is entry
        // 5 of the array, but its origin is 4 because the brace before it takes no number.
        EXPECT_EQ(b.origin, is_leaf ? leaf++ : VELK_NO_ORIGIN);
        if (a.kind == VELK_PUNCT) {
            EXPECT_EQ(b.spacing, a.spacing);
        }
        if (a.kind == VELK_GROUP) {
            EXPECT_EQ(b.delimiter, a.delimiter);
        }
        // The span of a group end is left out of the comparison.
        if (a.kind != VELK_GROUP_END) {
            EXPECT_EQ(b.span_kind, VELK_SPAN_INPUT);
            EXPECT_EQ(b.span, a.span);
        }
        if (b.text_len == 0) {
            EXPECT_EQ(b.text, nullptr);
        } else {
            // The bridge finds each text within the output's one text.
            EXPECT_GE(b.text, out->text);
            EXPECT_LE(b.text + b.text_len, out->text + out->text_len);
        }
    }
    // The group with no delimiter leaves no mark in the text: only its content `'a` is seen
    // between the byte string and `[]`.
    EXPECT_EQ(text_of(*out), "r#type :: Vec { b\"\\x00\" 'a [] } 1u8 été");
}

// Ignores its input and makes one token for each way a span can be formed, with a further one
// inside a group, so that the conversion is seen to reach nested tokens.
TokenStream spans_of_every_kind(const TokenStream&) {
    TokenStream out;
    out.push(Ident("call_site"));
    out.push(Ident("input", Span::compiler(7)));
    out.push(Ident("located", Span::call_site_located_at(Span::compiler(9))));
    // A place in lexed text is not a compiler span handle; the test expects such a token to come
    // out at the call site with span 0.
    out.push(Ident("lexed", Span::text(0, TextPos{}, 4)));
    Group group{Delimiter::Brace, {}, Span::compiler(11)};
    group.stream.push(Punct{'+', Spacing::Alone, Span::call_site_located_at(Span::compiler(12))});
    out.push(std::move(group));
    return out;
}

TEST(FfiOutput, SpansBecomeTheKindTheBridgeRebuilds) {
    Output out = expand(Tokens(), &spans_of_every_kind);
    ASSERT_EQ(out->status, VELK_OK);
    struct Expected {
        std::uint8_t span_kind;
        std::uint32_t span;
    };
    const Expected expected[] = {
        {VELK_SPAN_CALL_SITE, 0}, {VELK_SPAN_INPUT, 7},       {VELK_SPAN_LOCATED_AT, 9},
        {VELK_SPAN_CALL_SITE, 0}, {VELK_SPAN_INPUT, 11},      {VELK_SPAN_LOCATED_AT, 12},
    };
    ASSERT_EQ(out->token_count, std::size(expected) + 1);  // and the group's end
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ffi::output_entry(*out, k).span_kind, expected[k].span_kind);
        EXPECT_EQ(ffi::output_entry(*out, k).span, expected[k].span);
        // The derive made these tokens itself from an empty input, so none of them can name an
        // input token.
        EXPECT_EQ(ffi::output_entry(*out, k).origin, VELK_NO_ORIGIN);
    }
    EXPECT_EQ(ffi::output_entry(*out, 6).kind, VELK_GROUP_END);
    EXPECT_EQ(text_of(*out), "call_site input located lexed { + }");
}

// Call-site tokens around one with an input span: a run before it, and a
// group of call-site tokens after it as a run of its own.
TokenStream call_site_runs(const TokenStream&) {
    // The array becomes `x` 0, `:` 1, `:` 2, `input` 3, the brace 4, `p` 5 and the group end 6,
    // the positions that the expected runs refer to.
    TokenStream out;
    out.push(Ident("x"));
    out.push(Punct{':', Spacing::Joint});
    out.push(Punct{':'});
    out.push(Ident("input", Span::compiler(3)));
    Group group{Delimiter::Brace, {}, Span::call_site()};
    group.stream.push(Ident("p"));
    out.push(std::move(group));
    return out;
}

TEST(FfiTextRuns, RunsStandForTokensThatStayInTheOutputAsTheyAre) {
    const Tokens in;
    Output plain(ffi::expand_with(&call_site_runs, in.data(), in.size()));
    // A flag value of 0 asks for runs, and VELK_TEXT_OFF gives none, just like `expand_with`.
    Output runs(ffi::expand_text_with(&call_site_runs, in.data(), in.size(), 0));
    Output off(ffi::expand_text_with(&call_site_runs, in.data(), in.size(), VELK_TEXT_OFF));
    ASSERT_EQ(runs->status, VELK_OK) << message(*runs);
    EXPECT_EQ(text_of(*runs), text_of(*plain));
    EXPECT_EQ(plain->run_count, 0u);
    EXPECT_EQ(off->run_count, 0u);
    EXPECT_EQ(off->run_text, nullptr);

    struct Expected {
        // `first` is included and `end` is not: {0, 3} covers `x`, `:` and `:`. Entry 3 belongs to
        // neither run, since it has an input span and text alone carries no span.
        std::uint32_t first, end;
        std::string_view text;
    };
    const Expected expected[] = {{0, 3, " x ::"}, {4, 7, " { p }"}};
    ASSERT_EQ(runs->run_count, std::size(expected));
    for (std::size_t r = 0; r < std::size(expected); ++r) {
        SCOPED_TRACE(r);
        const VelkTextRun& run = runs->runs[r];
        EXPECT_EQ(run.first, expected[r].first);
        EXPECT_EQ(run.end, expected[r].end);
        // Must hold before the view below reads those bytes. The offset is widened first, so the
        // sum is formed in size_t.
        ASSERT_LE(std::size_t{run.text_offset} + run.text_len, runs->run_text_len);
        EXPECT_EQ(std::string_view(runs->run_text + run.text_offset, run.text_len),
                  expected[r].text);
    }
    // A group and its end name each other, for the runs that hold whole groups.
    EXPECT_EQ(ffi::output_token(*runs, 4).link, 6u);
    EXPECT_EQ(ffi::output_token(*runs, 6).link, 4u);
}

TEST(FfiNesting, DeepestAllowedNestingReachesTheDerive) {
    Output out = expand(nested_groups(kMaxGroupDepth));
    ASSERT_EQ(out->status, VELK_OK);
    EXPECT_TRUE(derive_ran);
    EXPECT_EQ(out->token_count, 2 * kMaxGroupDepth + 1);
}

TEST(FfiNesting, OneLevelMoreIsACompileErrorAtTheFirstGroupPastTheLimit) {
    const Tokens tokens = nested_groups(kMaxGroupDepth + 1);
    // The groups fill the front of the array, so index kMaxGroupDepth is the first group past the
    // limit: with 256 levels, entry 256 and span 356.
    const std::uint32_t refused_group = tokens.data()[kMaxGroupDepth].span;
    Output out = expand(tokens);
    // The status is OK because the refusal travels as ordinary output tokens, a `compile_error!`
    // call that the compiler then reports.
    ASSERT_EQ(out->status, VELK_OK);
    EXPECT_FALSE(derive_ran);
    EXPECT_EQ(text_of(*out),
              ":: core :: compile_error ! { \"token nesting exceeds the limit of 256 levels\" }");
    for (std::size_t k = 0; k < out->token_count; ++k) {
        if (ffi::output_entry(*out, k).kind == VELK_GROUP_END) continue;
        EXPECT_EQ(ffi::output_entry(*out, k).span_kind, VELK_SPAN_INPUT);
        EXPECT_EQ(ffi::output_entry(*out, k).span, refused_group);
    }
}

// The stray end is the last entry, far behind the group that breaks the limit. Reading therefore
// has to go on past that group, and the broken array takes precedence over the nesting error.
TEST(FfiNesting, AMalformedArrayIsReportedEvenWhenTooDeep) {
    Tokens tokens = nested_groups(kMaxGroupDepth + 1);
    tokens.close();
    Output out = expand(tokens);
    EXPECT_EQ(out->status, VELK_INTERNAL_ERROR);
}

TokenStream panics(const TokenStream&) { throw DerivePanic("Cannot derive: Error(\"x\")\n  at line 1"); }
TokenStream throws_runtime_error(const TokenStream&) { throw std::runtime_error("index out of range"); }
TokenStream throws_bad_alloc(const TokenStream&) { throw std::bad_alloc(); }
// An int is no std::exception, so only a catch-all handler can stop it at the C boundary.
TokenStream throws_int(const TokenStream&) { throw 42; }

TEST(FfiOutcome, EveryExceptionBecomesAStatusWithItsMessage) {
    struct Case {
        ffi::DeriveFn derive;
        VelkStatus status;
        const char* message;
    };
    const Case cases[] = {
        {&panics, VELK_PANIC, "Cannot derive: Error(\"x\")\n  at line 1"},
        {&throws_runtime_error, VELK_INTERNAL_ERROR, "index out of range"},
        {&throws_bad_alloc, VELK_INTERNAL_ERROR, "the derive ran out of memory"},
        {&throws_int, VELK_INTERNAL_ERROR, "the derive threw an exception of unknown type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Output out = expand(Tokens().ident("struct"), c.derive);
        EXPECT_EQ(out->status, c.status);
        EXPECT_EQ(message(*out), c.message);
        EXPECT_EQ(out->token_count, 0u);
        // A derive that throws bad_alloc while memory is still to be had gets an ordinary output;
        // the static one is left for when none can be built.
        EXPECT_NE(out.get(), ffi::out_of_memory_output());
    }
}

// The flag is raised just before the throw, so building an output for this exception fails as
// well.
TokenStream exhausts_memory(const TokenStream&) {
    ::ffi_test_detail::fail_allocations = true;
    throw std::bad_alloc();
}

TEST(FfiOutcome, WithNoMemoryLeftTheStaticOutputIsReturnedAndNeverFreed) {
    const Tokens tokens = Tokens().ident("struct");
    // The tokens are built before memory runs out, and the flag is lowered right after the call,
    // because the assertions that follow may allocate.
    VelkOutput* out = ffi::expand_with(&exhausts_memory, tokens.data(), tokens.size());
    ::ffi_test_detail::fail_allocations = false;
    ASSERT_EQ(out, ffi::out_of_memory_output());
    EXPECT_EQ(out->status, VELK_INTERNAL_ERROR);
    EXPECT_EQ(message(*out), "the derive ran out of memory");
    // Freeing an allocated output twice would be undefined behaviour. The static one has to
    // survive both calls with its message intact, and null has to be accepted too.
    velk_output_free(out);
    velk_output_free(out);
    EXPECT_EQ(message(*ffi::out_of_memory_output()), "the derive ran out of memory");
    velk_output_free(nullptr);
}

TEST(FfiEntry, TheCEntryRunsTheRealDeriveAndAlwaysAnswers) {
    // `struct S;` as the compiler hands it over; what the derive makes of it
    // is its own business, but the answer must be a well-formed output.
    const Tokens tokens = Tokens().ident("struct").ident("S").punct(";");
    Output out(velk_derive_expand(tokens.data(), tokens.size()));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->status, VELK_OK) << message(*out);
    EXPECT_NE(text_of(*out), "<output breaks the ABI's rules>");
}

}  // namespace velk::ffi_test_detail
