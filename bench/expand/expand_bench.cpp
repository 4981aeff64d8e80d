// Expansion speed of the core through its C ABI entry, on inputs shaped as the
// Rust bridge sends them: time per derive and per input token, allocations per
// derive, and peak heap per input byte. The scaling family runs two shapes at
// 1x, 10x and 100x their size; a summary after the table says how far each
// stays from linear time.
//
//   velk_bench [--benchmark_filter=REGEX] [other Google Benchmark flags]
//   VELK_BENCH_ITERATIONS=N velk_bench ...   (a fixed count, for profilers)
//
// Figures only: nothing here passes or fails.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "alloc_probe.hpp"
#include "ffi/output_records.hpp"
#include "ffi/velk_ffi.h"
#include "flat_tokens.hpp"
#include "inputs.hpp"

namespace velk::bench::expand_bench_detail {

// One input, made the first time a benchmark needs it: the largest take a
// while to generate and lex, and a filter may skip them.
class LazyInput {
  public:
    explicit LazyInput(std::function<std::string()> make) : make_(std::move(make)) {}

    struct Prepared {
        std::string source;
        FlatTokens tokens;
    };

    [[nodiscard]] const Prepared& get() {
        if (!prepared_) {
            std::string source = make_();
            FlatTokens tokens = FlatTokens::lex(source);
            prepared_.emplace(Prepared{std::move(source), std::move(tokens)});
        }
        return *prepared_;
    }

  private:
    std::function<std::string()> make_;
    std::optional<Prepared> prepared_;
};

// Why an output is no implementation, or nothing when it is one.
[[nodiscard]] std::optional<std::string> refusal(const VelkOutput& out) {
    if (out.status != VELK_OK) {
        return "status " + std::to_string(out.status) + ": " +
               std::string(out.message, out.message_len);
    }
    const VelkToken first = out.token_count == 0 ? VelkToken{} : velk::ffi::output_entry(out, 0);
    if (first.text == nullptr || std::string_view(first.text, first.text_len) != "unsafe") {
        return "the derive gave no implementation (a compile error?)";
    }
    return std::nullopt;
}

struct CheckedRun {
    AllocStats allocations;
    std::optional<std::string> refusal;
};

// One untimed derive: checks that it yields an implementation and counts its
// heap traffic. The count stops while the output is still held, so that the
// output's own memory (all that is live then) is told apart from the
// derive's working memory. It is the entry and output the bridge uses.
[[nodiscard]] CheckedRun checked_run(const FlatTokens& tokens) {
    AllocProbe probe;
    VelkOutput* out = velk_derive_expand_text(tokens.data(), tokens.size(), 0);
    const AllocStats stats = probe.stop();
    std::optional<std::string> why = refusal(*out);
    velk_output_free(out);
    return CheckedRun{stats, std::move(why)};
}

// User and system CPU seconds of the process so far.
struct CpuSeconds {
    double user = 0;
    double system = 0;
};

[[nodiscard]] CpuSeconds cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return CpuSeconds{seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

void expand(benchmark::State& state, const std::shared_ptr<LazyInput>& lazy) {
    const LazyInput::Prepared& input = lazy->get();
    const CheckedRun check = checked_run(input.tokens);
    if (check.refusal) {
        state.SkipWithError(check.refusal->c_str());
        return;
    }
    const CpuSeconds before = cpu_seconds();
    for (auto _ : state) {
        VelkOutput* out = velk_derive_expand_text(input.tokens.data(), input.tokens.size(), 0);
        benchmark::DoNotOptimize(out);
        velk_output_free(out);
    }
    const CpuSeconds after = cpu_seconds();
    const auto tokens = static_cast<double>(input.tokens.size());
    const auto bytes = static_cast<double>(input.source.size());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.source.size()));
    state.counters["tokens"] = tokens;
    state.counters["per_token"] = benchmark::Counter(
        tokens, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs"] = static_cast<double>(check.allocations.allocations);
    state.counters["peak_B/in_B"] = static_cast<double>(check.allocations.peak_bytes) / bytes;
    // The same peak without the output array handed back, and that array.
    state.counters["work_B/in_B"] =
        static_cast<double>(check.allocations.peak_without_kept) / bytes;
    state.counters["out_B/in_B"] = static_cast<double>(check.allocations.kept_bytes) / bytes;
    // The kernel's share of the CPU time: mostly the first touch of memory
    // the allocator has just mapped, which a large output pays page by page.
    const double user = after.user - before.user;
    const double system = after.system - before.system;
    state.counters["sys_share"] = user + system > 0 ? system / (user + system) : 0.0;
}

// VELK_BENCH_ITERATIONS=N runs every benchmark exactly N times, so that a
// profiler's counts (callgrind's instructions) compare between two builds.
[[nodiscard]] std::optional<benchmark::IterationCount> fixed_iterations() {
    const char* text = std::getenv("VELK_BENCH_ITERATIONS");
    if (text == nullptr || *text == '\0') return std::nullopt;
    return std::strtoll(text, nullptr, 10);
}

void register_expansion(const std::string& name, std::function<std::string()> make) {
    auto lazy = std::make_shared<LazyInput>(std::move(make));
    benchmark::internal::Benchmark* bench = benchmark::RegisterBenchmark(
        name.c_str(), [lazy](benchmark::State& state) { expand(state, lazy); });
    bench->Unit(benchmark::kMicrosecond);
    if (const auto iterations = fixed_iterations()) bench->Iterations(*iterations);
}

struct ScalingShape {
    std::string name;
    std::size_t base;  // the size at 1x, in the shape's own unit
    std::function<std::string(std::size_t)> make;
};

constexpr std::size_t kScales[] = {1, 10, 100};

[[nodiscard]] std::vector<ScalingShape> scaling_shapes() {
    return {
        {"struct_fields", 50, marked_struct},
        {"plain_fields", 50, plain_struct},
        {"enum_variants", 1000, marked_enum},
    };
}

[[nodiscard]] std::string scaling_name(const ScalingShape& shape, std::size_t scale) {
    return "scaling/" + shape.name + "/" + std::to_string(scale) + "x";
}

void register_all() {
    register_expansion("expand/small_lifetime_free", lifetime_free_struct);
    register_expansion("expand/small_single_lifetime", single_lifetime_struct);
    register_expansion("expand/small_manual", manual_struct);
    register_expansion("expand/struct_50_fields", [] { return marked_struct(50); });
    register_expansion("expand/enum_1000_variants", [] { return marked_enum(1000); });
    register_expansion("expand/decl_1MB", [] { return marked_enum_of_size(1 << 20); });
    for (const ScalingShape& shape : scaling_shapes()) {
        for (std::size_t scale : kScales) {
            const std::size_t size = shape.base * scale;
            register_expansion(scaling_name(shape, scale),
                               [make = shape.make, size] { return make(size); });
        }
    }
}

struct Figures {
    double seconds_per_derive = 0;
    double tokens = 0;
    double peak_per_input_byte = 0;
    double work_per_input_byte = 0;
    double output_per_input_byte = 0;
    double system_share = 0;
};

// The console table as usual, and the figures kept for the summary. With
// repetitions, the median stands for a benchmark.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, so that a saved table stays readable.
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            const std::string name = run.run_name.str();
            if (!median && medians_.count(name) != 0) continue;
            if (median) medians_[name] = true;
            figures_[name] =
                Figures{run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit),
                        counter(run, "tokens"),
                        counter(run, "peak_B/in_B"),
                        counter(run, "work_B/in_B"),
                        counter(run, "out_B/in_B"),
                        counter(run, "sys_share")};
        }
    }

    [[nodiscard]] const std::map<std::string, Figures>& figures() const { return figures_; }

  private:
    [[nodiscard]] static double counter(const Run& run, const std::string& name) {
        const auto found = run.counters.find(name);
        return found == run.counters.end() ? 0.0 : found->second.value;
    }

    std::map<std::string, Figures> figures_;
    std::map<std::string, bool> medians_;
};

void print_scaling(const std::map<std::string, Figures>& figures) {
    std::printf(
        "\nScaling: time per input token against the 1x input (linear = 1.00, goal <= 1.20),"
        " the kernel's share of the time, and the ratio without it\n");
    for (const ScalingShape& shape : scaling_shapes()) {
        const auto base = figures.find(scaling_name(shape, 1));
        if (base == figures.end()) continue;
        const double base_per_token = base->second.seconds_per_derive / base->second.tokens;
        const double base_user_per_token = base_per_token * (1 - base->second.system_share);
        for (std::size_t scale : kScales) {
            const auto found = figures.find(scaling_name(shape, scale));
            if (found == figures.end()) continue;
            const Figures& f = found->second;
            const double per_token = f.seconds_per_derive / f.tokens;
            const double user_per_token = per_token * (1 - f.system_share);
            std::printf(
                "  %-14s %4zux %9.0f tokens %12.1f us/derive %8.1f ns/token  %5.2f   kernel "
                "%3.0f%%  %5.2f\n",
                shape.name.c_str(), scale, f.tokens, f.seconds_per_derive * 1e6, per_token * 1e9,
                per_token / base_per_token, f.system_share * 100,
                base_user_per_token > 0 ? user_per_token / base_user_per_token : 0.0);
        }
    }
}

void print_peak_memory(const std::map<std::string, Figures>& figures) {
    std::printf(
        "\nPeak heap of one derive per input byte: in all, without the output array handed"
        " back (goal <= 20), and that array\n");
    std::printf("  %-32s %8s %8s %8s\n", "", "all", "work", "output");
    for (const auto& [name, f] : figures) {
        std::printf("  %-32s %8.1f %8.1f %8.1f\n", name.c_str(), f.peak_per_input_byte,
                    f.work_per_input_byte, f.output_per_input_byte);
    }
}

}  // namespace velk::bench::expand_bench_detail

int main(int argc, char** argv) {
    namespace detail = velk::bench::expand_bench_detail;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    detail::register_all();
    detail::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    detail::print_scaling(reporter.figures());
    detail::print_peak_memory(reporter.figures());
    benchmark::Shutdown();
    return 0;
}
