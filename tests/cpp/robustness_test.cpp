// The derive runs inside the user's compiler: whatever the input, it must
// answer with tokens or a status, within bounded stack, without leaking, and
// the same way every time. Inputs here are the limits, the very long
// declarations, and the cases the fuzz targets in fuzz/ have turned up.

#include <gtest/gtest.h>

// MSVC's runtime has no POSIX threads: there the thread with a stack of a
// chosen size comes from _beginthreadex. MinGW-w64's posix threads run the
// destructors of the core's thread_local objects properly only on a thread of
// their own making, so MinGW keeps pthread.
#if defined(_WIN32) && !defined(__MINGW32__)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <process.h>
#include <windows.h>
#define VELK_ROBUSTNESS_WIN32_THREADS 1
#else
#include <pthread.h>
#endif
#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "../../fuzz/support/abi_array.hpp"
#include "../../fuzz/support/derive_items.hpp"
#include "../../fuzz/support/harness.hpp"
#include "../../fuzz/support/token_gen.hpp"
#include "core_values.hpp"
#include "derive/lib.hpp"
#include "lexer/lexer.hpp"
#include "token_tree/entries.hpp"

namespace velk::robustness_test_detail {

using fuzzing::AbiArray;

#if defined(__SANITIZE_ADDRESS__)
#define VELK_ROBUSTNESS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELK_ROBUSTNESS_ASAN 1
#endif
#endif

// The compiler runs a derive on a thread with 8 MiB of stack, some of it its
// own. The deepest input must fit in half of that; AddressSanitizer's frames
// are several times larger, so it gets all of it.
#ifdef VELK_ROBUSTNESS_ASAN
constexpr std::size_t kStackBudget = 8u << 20;
#else
constexpr std::size_t kStackBudget = 4u << 20;
#endif

struct ChildJob {
    const std::function<std::string()>* check;
    std::string problem;
};

#ifdef VELK_ROBUSTNESS_WIN32_THREADS

unsigned __stdcall run_child_job(void* arg) {
    auto* job = static_cast<ChildJob*>(arg);
    job->problem = (*job->check)();
    return 0;
}

// Runs the job on a thread with only kStackBudget of stack.
[[nodiscard]] bool run_on_small_stack(ChildJob& job) {
    const std::uintptr_t thread =
        _beginthreadex(nullptr, static_cast<unsigned>(kStackBudget), run_child_job, &job,
                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == 0) return false;
    const auto handle = reinterpret_cast<HANDLE>(thread);
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
    return true;
}

#else

void* run_child_job(void* arg) {
    auto* job = static_cast<ChildJob*>(arg);
    job->problem = (*job->check)();
    return nullptr;
}

// Runs the job on a thread with only kStackBudget of stack.
[[nodiscard]] bool run_on_small_stack(ChildJob& job) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStackBudget);
    pthread_t thread;
    const bool ran = pthread_create(&thread, &attr, run_child_job, &job) == 0 &&
                     pthread_join(thread, nullptr) == 0;
    pthread_attr_destroy(&attr);
    return ran;
}

#endif

#if defined(_WIN32)

// Runs `check` on a thread with only kStackBudget of stack, and returns what
// it found wrong ("" for nothing). Windows has no fork: the thread is this
// process's, so a recursion that the limits fail to bound ends the whole test
// program rather than one case, which fails the run all the same.
[[nodiscard]] std::string on_small_stack(const std::function<std::string()>& check) {
    ChildJob job{&check, {}};
    if (!run_on_small_stack(job)) return "no thread";
    return job.problem;
}

#else

// Runs `check` in a child process, on a thread with only kStackBudget of
// stack, and returns what it found wrong ("" for nothing). A recursion that
// the limits fail to bound crashes the child, and that is reported too,
// without taking the other cases down with it.
[[nodiscard]] std::string on_small_stack(const std::function<std::string()>& check) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        ChildJob job{&check, {}};
        if (!run_on_small_stack(job)) job.problem = "no thread";
        if (write(fds[1], job.problem.data(), job.problem.size()) < 0) _exit(3);
        _exit(0);
    }
    close(fds[1]);
    std::string problem;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) problem.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return "crashed with signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    }
    return problem;
}

#endif

[[nodiscard]] std::string repeat(std::string_view unit, std::size_t n) {
    std::string out;
    out.reserve(unit.size() * n);
    for (std::size_t k = 0; k < n; ++k) out += unit;
    return out;
}

[[nodiscard]] TokenStream lex_ok(std::string_view text) {
    Result<TokenStream> lexed = lex(text);
    if (const auto* error = lexed.error_if()) {
        ADD_FAILURE() << "lex error: " << error->messages.front().text;
        return {};
    }
    return std::move(lexed.value());
}

struct CompileError {
    std::string literal;  // the message as a string literal, quotes included
    Span span;            // where the path of the invocation points
};

// The invocations of an output made only of `::core::compile_error! { "..." }`;
// nothing when anything else is in it.
[[nodiscard]] std::optional<std::vector<CompileError>> compile_errors(const TokenStream& out) {
    std::vector<CompileError> errors;
    const auto& t = out.trees;
    if (t.empty() || t.size() % 8 != 0) return std::nullopt;
    for (std::size_t k = 0; k < t.size(); k += 8) {
        const Ident* name = t[k + 5].ident();
        const Group* body = t[k + 7].group();
        if (name == nullptr || name->text != "compile_error" || body == nullptr ||
            body->stream.size() != 1 || body->stream.trees[0].literal() == nullptr) {
            return std::nullopt;
        }
        errors.push_back({body->stream.trees[0].literal()->text, t[k].span()});
    }
    return errors;
}

[[nodiscard]] bool is_impl(const TokenStream& out) {
    return out.size() > 2 && out.trees[0].ident() && out.trees[0].ident()->text == "unsafe" &&
           out.trees[1].ident() && out.trees[1].ident()->text == "impl";
}

// Counts the identifiers with this text anywhere in the stream.
[[nodiscard]] std::size_t count_idents(const TokenStream& stream, std::string_view text) {
    std::size_t n = 0;
    for (const TokenTree& tree : stream.trees) {
        if (const Ident* ident = tree.ident()) n += ident->text == text;
        if (const Group* group = tree.group()) n += count_idents(group->stream, text);
    }
    return n;
}

// ---------------------------------------------------------------------------
// Nesting limits

// `prefix`, then `unit` n times, then `middle`, then `closer` n times, then `suffix`.
struct NestedCase {
    const char* what;
    std::string_view prefix;
    std::string_view unit;
    std::string_view middle;
    std::string_view closer;
    std::string_view suffix;

    [[nodiscard]] std::string text(std::size_t n) const {
        return std::string(prefix) + repeat(unit, n) + std::string(middle) + repeat(closer, n) +
               std::string(suffix);
    }
};

// Field types go through the manual strategy, the one path that folds, visits
// and prints them whole.
constexpr std::string_view kField = "#[velk(prove_covariance_manually)] struct S<'d> { f: &'d ";
constexpr std::string_view kLength = "#[velk(prove_covariance_manually)] struct S<'d> { f: &'d [u8; ";
constexpr std::string_view kConstArgument =
    "#[velk(prove_covariance_manually)] struct S<'d> { f: &'d A<{ ";

// Nesting that needs no delimiter group, so that only the parser can stop it:
// by recursion (prefixes) or by building a chain (infix and postfix operators,
// whose trees are as deep as the chain is long, and are printed, folded,
// visited and torn down recursively).
const NestedCase kUngroupedNesting[] = {
    {"references", kField, "&", "u8", "", " }"},
    {"raw pointers", kField, "*const ", "u8", "", " }"},
    {"generic arguments", kField, "Vec<", "u8", ">", " }"},
    {"generic arguments closed by >>", kField, "A<B<", "u8", ">>", " }"},
    {"qualified self types", kField, "<", "T", " as Tr>::X", " }"},
    {"fn pointer results", kField, "fn() -> ", "u8", "", " }"},
    {"trait object results", kField, "dyn Fn() -> ", "u8", "", " }"},
    {"bounds of type parameters", "struct S<T: ", "Fn() -> ", "u8", "", "> { f: T }"},
    {"default types", "struct S<T = ", "Option<", "u8", ">", "> { f: T }"},
    {"where clauses", "struct S<T> where T: ", "Fn() -> ", "u8", "", " { f: T }"},
    {"unary expressions", kLength, "-", "1", "", "] }"},
    {"negated expressions", kLength, "!", "1", "", "] }"},
    {"reference expressions", kLength, "&", "1", "", "] }"},
    {"closure bodies", kLength, "|x| ", "1", "", "] }"},
    {"assignments", kLength, "a = ", "1", "", "] }"},
    {"compound assignments", kLength, "a += ", "1", "", "] }"},
    {"binary operators", kLength, "1 + ", "1", "", "] }"},
    {"mixed precedence", kLength, "1 * 2 + ", "1", "", "] }"},
    {"casts", kLength, "", "1", " as u8", "] }"},
    {"field accesses", kLength, "", "x", ".f", "] }"},
    {"tuple fields", kLength, "", "x", ".0", "] }"},
    {"calls", kLength, "", "f", "()", "] }"},
    {"method calls", kLength, "", "x", ".m()", "] }"},
    {"indexing", kLength, "", "x", "[0]", "] }"},
    {"question marks", kLength, "", "x", "?", "] }"},
    {"awaits", kLength, "", "x", ".await", "] }"},
    {"const generic arguments", kConstArgument, "-", "1", "", " }> }"},
    {"discriminants", "enum E { A = ", "!", "1", "", " }"},
    {"tuple variant fields", "enum E { A(", "&", "u8", "", ") }"},
    {"union fields", "union U { f: ", "&", "u8", "", " }"},
};

// The error must name the limit and point into the nested run, not at the
// call site: that is where the user has to look.
[[nodiscard]] std::string depth_error_problem(const TokenStream& out, std::size_t first,
                                              std::size_t last) {
    const auto errors = compile_errors(out);
    if (!errors || errors->size() != 1) {
        return "not one compile error: " + to_string(out).substr(0, 160);
    }
    const CompileError& error = errors->front();
    if (error.literal.find("256") == std::string::npos) return "no limit named: " + error.literal;
    if (error.span.origin != Span::Origin::Text) return "no place in the text: " + error.literal;
    const std::size_t at = error.span.start.offset;
    if (at < first || at > last) {
        return "points at " + std::to_string(at) + ", outside " + std::to_string(first) + ".." +
               std::to_string(last);
    }
    return "";
}

TEST(NestingLimit, UngroupedNestingPastTheLimitIsASpannedErrorWithinTheStackBudget) {
    for (const NestedCase& c : kUngroupedNesting) {
        // Just past the limit, and so far past it that only a bound saves the stack.
        for (const std::size_t n : {std::size_t{300}, std::size_t{100000}}) {
            const std::string text = c.text(n);
            const TokenStream input = lex_ok(text);
            const std::size_t first = c.prefix.size();
            const std::size_t last = text.size() - c.suffix.size();
            EXPECT_EQ(on_small_stack([&] {
                          return depth_error_problem(velkable_derive(input), first, last);
                      }),
                      "")
                << c.what << " x" << n;
        }
    }
}

TEST(NestingLimit, RealisticNestingIsAccepted) {
    for (const NestedCase& c : kUngroupedNesting) {
        const TokenStream input = lex_ok(c.text(40));
        EXPECT_EQ(on_small_stack([&] {
                      const TokenStream out = velkable_derive(input);
                      return is_impl(out) ? std::string() : to_string(out).substr(0, 200);
                  }),
                  "")
            << c.what;
    }
}

// Every delimiter nests the same way; the lexer stops at the group past the limit.
TEST(NestingLimit, GroupsPastTheLimitAreRefusedAtTheFirstGroupTooDeep) {
    for (const char* open : {"(", "[", "{"}) {
        const std::string close = *open == '(' ? ")" : *open == '[' ? "]" : "}";
        EXPECT_TRUE(lex(repeat(open, kMaxGroupDepth) + repeat(close, kMaxGroupDepth)).ok());
        Result<TokenStream> lexed = lex(repeat(open, 300) + repeat(close, 300));
        ASSERT_TRUE(!lexed.ok()) << open;
        const ErrorMessage& message = lexed.error().messages.front();
        EXPECT_NE(std::string_view(message.text).find("256"), std::string_view::npos)
            << message.text;
        EXPECT_EQ(message.start.start.offset, kMaxGroupDepth) << open;
    }
}

// As deep as the lexer lets groups go, inside a declaration: the parser either
// takes it or refuses it with a spanned error, within the stack budget.
TEST(NestingLimit, GroupsAtTheLimitNeverOverrunTheParser) {
    const std::string prefix = "struct S { f: [u8; ";
    for (const auto& [open, close] : {std::pair{"(", ")"}, {"[", "]"}, {"{", "}"}}) {
        // `{` and `[` are the first two levels.
        const std::size_t n = kMaxGroupDepth - 2;
        const TokenStream input = lex_ok(prefix + repeat(open, n) + "1" + repeat(close, n) + "] }");
        EXPECT_EQ(on_small_stack([&] {
                      const TokenStream out = velkable_derive(input);
                      if (is_impl(out)) return std::string();
                      return depth_error_problem(out, prefix.size(), prefix.size() + n);
                  }),
                  "")
            << open;
    }
}

// ---------------------------------------------------------------------------
// Long inputs: they must finish and be right; how their time grows with their
// size is the benchmark's business.

// Emitters build their output by appending one piece per field and per
// variant: a stream that grew by exactly what each append brought would be
// copied whole every time (found as a 100,000-variant enum taking minutes).
TEST(LongInputs, AppendingToAStreamGrowsItGeometrically) {
    TokenStream stream;
    stream.push(Ident("start"));
    std::size_t moves = 0;
    const TokenTree* storage = stream.trees.data();
    for (int k = 0; k < 100000; ++k) {
        TokenStream piece;
        piece.push(Ident("x"));
        piece.push(Punct{','});
        stream.append(std::move(piece));
        if (stream.trees.data() != storage) ++moves, storage = stream.trees.data();
    }
    EXPECT_EQ(stream.size(), 200001u);
    EXPECT_LT(moves, 40u);
}

TEST(LongInputs, AMegabyteDeclarationIsExpandedWholeOnEveryPath) {
    std::string fields;
    std::size_t count = 0;
    while (fields.size() < (1u << 20)) fields += "field_" + std::to_string(count++) + ": &'d [u8; 3],\n";
    for (const char* head : {"struct Big<'d> {", "#[velk(prove_covariance_manually)] struct Big<'d> {"}) {
        const TokenStream out = velkable_derive(lex_ok(std::string(head) + fields + "}"));
        ASSERT_TRUE(is_impl(out)) << head;
        if (std::string_view(head).starts_with("#")) {
            // Each field is bound in the check arm and the owned arm, and rebuilt.
            EXPECT_EQ(count_idents(out, "field_" + std::to_string(count - 1)), 3u);
            EXPECT_EQ(count_idents(out, "transform_owned"), count + 1);
        }
    }
}

TEST(LongInputs, AnEnumOfAHundredThousandVariantsGetsEveryArm) {
    constexpr std::size_t kVariants = 100000;
    std::string body;
    for (std::size_t k = 0; k < kVariants; ++k) body += "V" + std::to_string(k) + "(&'d u8),";
    const TokenStream manual = velkable_derive(
        lex_ok("#[velk(prove_covariance_manually)] enum E<'d> {" + body + "}"));
    ASSERT_TRUE(is_impl(manual));
    // A check arm's pattern, an owned arm's pattern and its constructor.
    EXPECT_EQ(count_idents(manual, "V0"), 3u);
    EXPECT_EQ(count_idents(manual, "V99999"), 3u);
    // Bound in both patterns, converted in the check and in the constructor.
    EXPECT_EQ(count_idents(manual, "__binding_0"), 4 * kVariants);
    EXPECT_TRUE(is_impl(velkable_derive(lex_ok("enum E<'d> {" + body + "}"))));
}

TEST(LongInputs, TenThousandGenericArgumentsAreAllCarried) {
    constexpr std::size_t kArgs = 10000;
    std::string params, args;
    for (std::size_t k = 0; k < kArgs; ++k) {
        params += "T" + std::to_string(k) + ",";
        args += "T" + std::to_string(k) + ",";
    }
    // As parameters of the derived type: in the impl's generics, the self type,
    // the `'static` bounds, and the field's type in its field bound.
    const TokenStream out = velkable_derive(lex_ok(
        "#[velk(prove_covariance_manually)] struct S<'d, " + params + "> { f: Tuple<'d, " + args + "> }"));
    ASSERT_TRUE(is_impl(out));
    // impl generics, self type, `'static` bound, Output; field bound (2), check
    // arm (2), owned arm (1).
    EXPECT_EQ(count_idents(out, "T9999"), 4u + 2 + 2 + 1);
    // As arguments of a field type alone.
    const TokenStream plain = velkable_derive(lex_ok("struct S { f: Tuple<" + repeat("u8,", kArgs) + "> }"));
    EXPECT_TRUE(is_impl(plain));
}

// ---------------------------------------------------------------------------
// The C ABI boundary

[[nodiscard]] AbiArray array_of(std::string_view text) { return AbiArray(lex_ok(text)); }

// Every way an expansion can end, many times over: a leak of one path shows
// as hundreds of blocks under LeakSanitizer or valgrind.
TEST(AbiBoundary, EveryOutcomeFreesWhatItHandsOutInALoop) {
    struct Outcome {
        const char* what;
        AbiArray input;
        int status;
    };
    std::vector<Outcome> outcomes;
    outcomes.push_back({"lifetime-free", array_of("struct P<T> { t: T }"), VELK_OK});
    outcomes.push_back({"single lifetime", array_of("enum V<'d> { A(&'d str), B }"), VELK_OK});
    outcomes.push_back({"manual", array_of("#[velk(prove_covariance_manually)] struct H<'d, T> "
                                           "{ w: W<'d, T>, n: u8 }"), VELK_OK});
    outcomes.push_back({"parse error", array_of("struct { }"), VELK_OK});
    outcomes.push_back({"two lifetimes", array_of("struct T<'x, 'y>(&'x u8, &'y u8);"), VELK_OK});
    outcomes.push_back({"union panic", array_of("#[velk(prove_covariance_manually)] union U<'d> "
                                                "{ a: &'d u8 }"), VELK_PANIC});
    AbiArray cut = array_of("struct S { f: u8 }");
    cut.tokens().resize(cut.size() - 1);  // the count stops short of the group's end
    cut.tokens().shrink_to_fit();
    outcomes.push_back({"count cuts a group", std::move(cut), VELK_INTERNAL_ERROR});
    for (const Outcome& o : outcomes) {
        for (int k = 0; k < 300; ++k) {
            const fuzzing::OwnedOutput out = fuzzing::expand(o.input);
            ASSERT_EQ(out->status, o.status) << o.what << ": " << fuzzing::message_of(*out);
            ASSERT_FALSE(fuzzing::output_fault(out.get(), o.input).has_value()) << o.what;
        }
    }
}

[[nodiscard]] std::vector<TokenStream> fixture_declarations();

// A fixed sample of what the token-tree fuzz target feeds the core: the
// fixture declarations in the generator's encoding, each mutated a few bytes
// at a time, held to the same rules: a well-formed output, no internal error,
// no panic but the union's.
TEST(AbiBoundary, MutatedDeclarationsNeverFaultTheCore) {
    std::uint32_t state = 12345;
    const auto next = [&] { return (state = state * 1103515245u + 12345u) >> 8; };
    int expanded = 0;
    for (const TokenStream& declaration : fixture_declarations()) {
        const std::string encoded = fuzzing::encode_tokens(declaration);
        for (int mutant = 0; mutant < 150; ++mutant) {
            std::string bytes = encoded;
            for (std::uint32_t edits = 1 + next() % 4; edits-- > 0 && !bytes.empty();) {
                const std::size_t at = next() % bytes.size();
                if (next() % 3 == 0) {
                    bytes.insert(at, 1, static_cast<char>(next()));
                } else {
                    bytes[at] = static_cast<char>(next());
                }
            }
            const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
            const AbiArray input(fuzzing::generate_tokens(data, bytes.size()));
            const fuzzing::OwnedOutput out = fuzzing::expand(input);
            const auto fault = fuzzing::output_fault(out.get(), input);
            const std::string shown = to_string(fuzzing::generate_tokens(data, bytes.size()));
            ASSERT_FALSE(fault.has_value()) << *fault << "\n" << shown;
            ASSERT_NE(out->status, VELK_INTERNAL_ERROR) << fuzzing::message_of(*out) << "\n" << shown;
            if (out->status == VELK_PANIC) {
                ASSERT_NE(fuzzing::message_of(*out).find(fuzzing::kUnionPanic), std::string_view::npos)
                    << fuzzing::message_of(*out) << "\n" << shown;
            }
            ++expanded;
        }
    }
    EXPECT_GT(expanded, 1000);
}

// ---------------------------------------------------------------------------
// Determinism within one process (tests/determinism compares two processes)

[[nodiscard]] std::vector<TokenStream> fixture_declarations() {
    std::vector<TokenStream> all;
    for (const char* name : {"strategies.rs", "syntax.rs"}) {
        std::ifstream in(std::string(VELK_SOURCE_DIR) + "/tests/determinism/fixtures/" + name);
        std::ostringstream text;
        text << in.rdbuf();
        for (TokenStream& d : fuzzing::derive_inputs(lex_ok(text.str()))) all.push_back(std::move(d));
    }
    return all;
}

[[nodiscard]] std::vector<std::string> expand_each(const std::vector<TokenStream>& decls, bool reverse) {
    std::vector<std::string> out(decls.size());
    for (std::size_t n = 0; n < decls.size(); ++n) {
        const std::size_t k = reverse ? decls.size() - 1 - n : n;
        const AbiArray input(decls[k]);
        out[k] = fuzzing::serialize(*fuzzing::expand(input));
    }
    return out;
}

TEST(Determinism, RepeatedReorderedAndThreadedExpansionsAreByteIdentical) {
    const std::vector<TokenStream> decls = fixture_declarations();
    ASSERT_GE(decls.size(), 10u);
    const std::vector<std::string> first = expand_each(decls, false);
    EXPECT_EQ(expand_each(decls, true), first);
    std::vector<std::string> threaded;
    std::thread([&] { threaded = expand_each(decls, false); }).join();
    EXPECT_EQ(threaded, first);
}

}  // namespace velk::robustness_test_detail
