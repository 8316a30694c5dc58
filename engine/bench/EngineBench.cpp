// Engine benchmarks and measurements.
//
//   engine_bench [google-benchmark flags]   timings of the steady state and both calculations
//   engine_bench stats                      CalcForward over a fixed set of inputs of all three
//                                           kinds: median and 99th-percentile time, steady-state
//                                           calls per call, share needing the corner passes
//   engine_bench sweep                      CalcForward over every input the calculator accepts at
//                                           display precision, on every core; prints failures
//   engine_bench nodes                      how far the grid's nodes lie from the model's
//                                           forward solutions
//   engine_bench windows                    inputs whose grid lookup the start-point windows
//                                           move, solved from the moved and the unmoved start
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/Forward.h"
#include "engine/ReferenceGrid.h"
#include "engine/SteadyState.h"
#include "engine/UsableCores.h"
#include "engine/rules/Quantities.h"

namespace {

using vemra::HormoneKind;

// ---- Google Benchmark timings ------------------------------------------------

const double SteadyPairs[][2] = {{1.0, 1.0}, {0.5, 0.5}, {3.0, 3.0}, {0.2, 2.0}, {5.0, 0.1}};

void BM_SolveSteadyState(benchmark::State& st) {
    vemra::EngineState state;
    vemra::InitConstants(state);
    const double* pair = SteadyPairs[st.range(0)];
    for (auto _ : st) benchmark::DoNotOptimize(vemra::SolveSteadyState(state, 0, pair[0], pair[1], state.K1, state.K2));
    st.SetLabel("B=" + std::to_string(pair[0]) + " S=" + std::to_string(pair[1]));
    st.counters["trials/call"] =
        static_cast<double>(state.counters.searchTrials) / static_cast<double>(state.counters.steadyStateCalls);
}
BENCHMARK(BM_SolveSteadyState)->DenseRange(0, 4);

void BM_CalcReverse(benchmark::State& st) {
    double g, i, si, c;
    for (auto _ : st) benchmark::DoNotOptimize(vemra::CalcReverse(100, 100, g, i, si, c));
}
BENCHMARK(BM_CalcReverse);

void BM_CalcForward(benchmark::State& st) {
    const HormoneKind kind = static_cast<HormoneKind>(st.range(0));
    const double hormone = kind == HormoneKind::CPeptide ? 0.6 : 60.0;
    double b, s;
    for (auto _ : st) benchmark::DoNotOptimize(vemra::CalcForward(5.0, hormone, kind, b, s));
}
BENCHMARK(BM_CalcForward)->DenseRange(-1, 1);

// ---- Inputs ------------------------------------------------------------------

// A quantity's accepted range (the calculator's) in whole steps.
struct KindRange {
    HormoneKind kind;
    int lo, hi;      // accepted range in steps
    double perUnit;  // steps per unit: 10 for tenths, 100 for hundredths
};

KindRange InSteps(vemra::rules::Quantity quantity, double perUnit) {
    const vemra::rules::QuantityRule& rule = vemra::rules::RuleFor(quantity);
    return {vemra::rules::KindOf(quantity), static_cast<int>(std::lround(rule.lower * perUnit)),
            static_cast<int>(std::lround(rule.upper * perUnit)), perUnit};
}

const KindRange Ranges[] = {
    InSteps(vemra::rules::Quantity::Insulin, 10),
    InSteps(vemra::rules::Quantity::SpecificInsulin, 10),
    InSteps(vemra::rules::Quantity::CPeptide, 100),
};
const KindRange GlucoseRange = InSteps(vemra::rules::Quantity::Glucose, 10);
const int GlucoseLo = GlucoseRange.lo, GlucoseHi = GlucoseRange.hi;  // tenths of mmol/l

struct Input {
    double glucose;
    double hormone;
    HormoneKind kind;
};

// A fixed spread of inputs: an evenly spaced 12 x 28 lattice per kind, off the grid nodes.
std::vector<Input> StatsInputs() {
    std::vector<Input> inputs;
    for (const KindRange& range : Ranges)
        for (int a = 0; a < 12; ++a)
            for (int b = 0; b < 28; ++b) {
                const int g = GlucoseLo + (GlucoseHi - GlucoseLo) * (2 * a + 1) / 24;
                const int h = range.lo + (range.hi - range.lo) * (2 * b + 1) / 56;
                inputs.push_back({g / 10.0, h / range.perUnit, range.kind});
            }
    return inputs;
}

// The same direct solves from starts as far off as an earlier grid's: its
// values lay off the model's solutions by median relative errors of about 12 %
// (%B) and 22 % (%S) for insulin, 1 % and 6.5 % for specific insulin, 0.1 % and
// 6.5 % for C-peptide. The error's sign alternates from input to input. This
// shows how much the solver depends on starting near the solution.
void ReportEarlierGridStarts(const std::vector<Input>& inputs) {
    struct StartError {
        HormoneKind kind;
        double b, s;
    };
    constexpr StartError Errors[] = {{HormoneKind::Insulin, 0.12, 0.22},
                                     {HormoneKind::SpecificInsulin, 0.01, 0.065},
                                     {HormoneKind::CPeptide, 0.001, 0.065}};
    vemra::EngineState state;
    vemra::InitConstants(state);
    state.RangeSet = -1;
    int failed = 0;
    for (size_t k = 0; k < inputs.size(); ++k) {
        const Input& in = inputs[k];
        double b, s;
        vemra::GridEstimate(-1, in.kind, in.glucose, in.hormone, b, s);
        const StartError& e =
            *std::find_if(std::begin(Errors), std::end(Errors), [&](const StartError& x) { return x.kind == in.kind; });
        const double sign = k % 2 ? 1.0 : -1.0;
        b *= 1 + sign * e.b;
        s *= 1 + sign * e.s;
        const vemra::SolverRun run =
            vemra::SolveForTargets(state, in.kind, in.glucose, in.hormone, b, s, vemra::SolverTolerance(b, s));
        if (run.info != 1 || run.solveStatus != 0 || !(run.b > 0) || !(run.s > 0)) ++failed;
    }
    std::printf("with starts off like the earlier grid's (median errors):\n");
    std::printf("  SolveSteadyState calls per solve  %.3f\n",
                static_cast<double>(state.counters.steadyStateCalls) / static_cast<double>(inputs.size()));
    std::printf("  direct solves failing             %d\n", failed);
}

int RunStats() {
    const std::vector<Input> inputs = StatsInputs();
    vemra::EngineState state;
    std::vector<double> micros;
    int failures = 0;
    for (const Input& in : inputs) {
        double b, s;
        const auto start = std::chrono::steady_clock::now();
        const int code = vemra::CalcForward(state, in.glucose, in.hormone, in.kind, b, s);
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        if (code != vemra::ResultOk) ++failures;
    }
    std::sort(micros.begin(), micros.end());
    const double n = static_cast<double>(inputs.size());
    std::printf("inputs                              %zu (three kinds over the accepted ranges)\n", inputs.size());
    std::printf("median time per CalcForward         %.1f us\n", micros[micros.size() / 2]);
    std::printf("99th percentile                     %.1f us\n", micros[micros.size() * 99 / 100]);
    std::printf("SolveSteadyState calls per call     %.3f\n", static_cast<double>(state.counters.steadyStateCalls) / n);
    std::printf("search trials per steady state      %.2f\n", static_cast<double>(state.counters.searchTrials) /
                                                                  static_cast<double>(state.counters.steadyStateCalls));
    std::printf("bisection passes                    %llu\n",
                static_cast<unsigned long long>(state.counters.bisectionPasses));
    std::printf("share needing the corner passes     %.4f %%\n",
                100.0 * static_cast<double>(state.counters.cornerFallbacks) / n);
    std::printf("nonzero result codes                %d\n", failures);
    ReportEarlierGridStarts(inputs);
    return 0;
}

// ---- Sweep -------------------------------------------------------------------

int RunSweep() {
    std::vector<Input> inputs;
    for (const KindRange& range : Ranges)
        for (int g = GlucoseLo; g <= GlucoseHi; ++g)
            for (int h = range.lo; h <= range.hi; ++h) inputs.push_back({g / 10.0, h / range.perUnit, range.kind});

    const auto workers = static_cast<unsigned>(vemra::UsableCores());
    std::mutex report;
    std::vector<std::pair<Input, int>> failures;
    std::vector<vemra::EngineCounters> counters(workers);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            vemra::EngineState state;
            for (size_t k = w; k < inputs.size(); k += workers) {
                double b, s;
                const int code = vemra::CalcForward(state, inputs[k].glucose, inputs[k].hormone, inputs[k].kind, b, s);
                if (code != vemra::ResultOk) {
                    std::lock_guard lock(report);
                    failures.push_back({inputs[k], code});
                }
            }
            counters[w] = state.counters;
        });
    for (std::thread& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::sort(failures.begin(), failures.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.kind, a.first.glucose, a.first.hormone) <
               std::tie(b.first.kind, b.first.glucose, b.first.hormone);
    });
    for (const auto& [in, code] : failures)
        std::printf("failure: kind %d glucose %.1f hormone %g -> code %d\n", static_cast<int>(in.kind), in.glucose,
                    in.hormone, code);
    std::uint64_t calls = 0, fallbacks = 0;
    for (const auto& c : counters) {
        calls += c.steadyStateCalls;
        fallbacks += c.cornerFallbacks;
    }
    std::printf("inputs %zu, failures %zu, %u workers, %.1f s, %.3f steady states per call, %llu corner fallbacks\n",
                inputs.size(), failures.size(), workers, seconds,
                static_cast<double>(calls) / static_cast<double>(inputs.size()),
                static_cast<unsigned long long>(fallbacks));
    return failures.empty() ? 0 : 1;
}

// ---- Start-point windows -----------------------------------------------------

// What the forward calculation's start-point windows do with the committed
// grid: every input the calculator accepts, at display steps, for which the
// grid is read at moved targets is solved directly from that start and from
// the unmoved one. Printed per kind, glucose row and shift: the inputs, those
// without a result from either start, and those whose shown %B or %S differ.
struct DirectOutcome {
    bool ok;
    double percentB, percentS;
};

DirectOutcome SolveFrom(vemra::EngineState& state, const Input& in, double lookupGlucose, double lookupHormone) {
    constexpr double ResidualLimit = 0.05;  // the forward calculation's, in the unit of each target
    double b = 0, s = 0;
    vemra::GridEstimate(-1, in.kind, lookupGlucose, lookupHormone, b, s);
    const vemra::SolverRun run =
        vemra::SolveForTargets(state, in.kind, in.glucose, in.hormone, b, s, vemra::SolverTolerance(b, s));
    const bool ok = run.info == 1 && run.solveStatus == 0 && run.b > 0 && run.s > 0 &&
                    std::fabs(run.glucoseResidual) <= ResidualLimit && std::fabs(run.hormoneResidual) <= ResidualLimit;
    return {ok, vemra::RoundTo(vemra::FractionToPercent * run.b, 1),
            vemra::RoundTo(vemra::FractionToPercent * run.s, 1)};
}

struct WindowCounts {
    int inputs = 0, noResult = 0, noResultUnmoved = 0, digitsDiffer = 0;
};

int RunWindows() {
    vemra::EngineState state;
    vemra::InitConstants(state);
    state.RangeSet = -1;
    for (const KindRange& range : Ranges)
        for (int g = GlucoseLo; g <= GlucoseHi; ++g) {
            std::map<double, WindowCounts> byShift;
            for (int h = range.lo; h <= range.hi; ++h) {
                const Input in{g / 10.0, h / range.perUnit, range.kind};
                const vemra::LookupPoint at = vemra::StartLookupPoint(in.kind, in.glucose, in.hormone);
                if (at.glucose == in.glucose && at.hormone == in.hormone) continue;
                WindowCounts& counts = byShift[vemra::RoundTo(at.glucose - in.glucose, 1)];
                ++counts.inputs;
                const DirectOutcome moved = SolveFrom(state, in, at.glucose, at.hormone);
                const DirectOutcome unmoved = SolveFrom(state, in, in.glucose, in.hormone);
                counts.noResult += !moved.ok;
                counts.noResultUnmoved += !unmoved.ok;
                if (moved.ok && unmoved.ok &&
                    (moved.percentB != unmoved.percentB || moved.percentS != unmoved.percentS)) {
                    ++counts.digitsDiffer;
                    std::printf(
                        "  kind %d glucose %.1f hormone %g: %%B %.1f %%S %.1f, from the unmoved start %.1f %.1f\n",
                        static_cast<int>(in.kind), in.glucose, in.hormone, moved.percentB, moved.percentS,
                        unmoved.percentB, unmoved.percentS);
                }
            }
            for (const auto& [shift, c] : byShift)
                std::printf(
                    "kind %d glucose %.1f shift %+.1f: %d inputs, no result %d (from the unmoved start %d), "
                    "shown digits differ %d\n",
                    static_cast<int>(range.kind), g / 10.0, shift, c.inputs, c.noResult, c.noResultUnmoved,
                    c.digitsDiffer);
        }
    return 0;
}

// ---- Node distance -----------------------------------------------------------

// The model's forward solution at a node, for comparing stored node values.
bool SolveAtNode(vemra::EngineState& state, HormoneKind kind, double glucose, double hormone, double& b, double& s) {
    const double starts[][2] = {{1, 1}, {0.3, 0.3}, {3, 3}, {10, 1}, {0.1, 0.5}};
    for (const auto& start : starts) {
        const vemra::SolverRun run = vemra::SolveForTargets(state, kind, glucose, hormone, start[0], start[1], 1e-12);
        if (run.info == 1 && run.b > 0 && run.s > 0 && std::fabs(run.glucoseResidual) < 1e-7 &&
            std::fabs(run.hormoneResidual) < 1e-7) {
            b = run.b * 1000;
            s = run.s * 1000;
            return true;
        }
    }
    return false;
}

int RunNodes() {
    // An earlier grid's values at ten nodes, which lie near but not on the
    // model's solutions: kind, node (i, j), %B and %S in tenths.
    struct Sample {
        HormoneKind kind;
        int i, j, b, s;
    };
    const Sample samples[] = {
        {HormoneKind::Insulin, 1, 1, 1435, 2832},        {HormoneKind::Insulin, 1, 41, 10129, 155},
        {HormoneKind::Insulin, 4, 5, 1165, 910},         {HormoneKind::Insulin, 11, 11, 559, 455},
        {HormoneKind::Insulin, 41, 1, 17, 80},           {HormoneKind::Insulin, 41, 41, 340, 0},
        {HormoneKind::SpecificInsulin, 4, 5, 1120, 965}, {HormoneKind::SpecificInsulin, 21, 21, 424, 218},
        {HormoneKind::CPeptide, 4, 5, 1218, 855},        {HormoneKind::CPeptide, 1, 41, 10425, 148},
    };
    vemra::EngineState state;
    vemra::InitConstants(state);
    state.RangeSet = -1;
    std::printf("%-17s %-8s %20s %20s %20s\n", "kind", "node", "model %B, %S", "ours (rel. diff)",
                "earlier (rel. diff)");
    for (const Sample& sample : samples) {
        const int block = vemra::GridBlock(-1, sample.kind);
        const double gmin = vemra::GridGlucoseMin[0], gmax = vemra::GridGlucoseMax[0];
        const double hmin = vemra::GridHormoneMin[block], hmax = vemra::GridHormoneMax[block];
        const double glucose = gmin + (sample.i - 1) * (gmax - gmin) * vemra::GridStepFraction;
        const double hormone = hmin + (sample.j - 1) * (hmax - hmin) * vemra::GridStepFraction;
        double b = 0, s = 0;
        const bool ok = SolveAtNode(state, sample.kind, glucose, hormone, b, s);
        const int entry = vemra::GridEntry(block, sample.i, sample.j);
        const int ourB = vemra::GridPercentBS[entry], ourS = vemra::GridPercentBS[vemra::GridTableSize + entry];
        auto rel = [](double stored, double model) {
            return model > 0 ? 100.0 * std::fabs(stored - model) / model : 0.0;
        };
        std::printf("%-17d (%2d,%2d) %9.1f %9.1f   %5d %5d (%4.1f%% %4.1f%%)   %5d %5d (%5.1f%% %5.1f%%)%s\n",
                    static_cast<int>(sample.kind), sample.i, sample.j, b, s, ourB, ourS, rel(ourB, b), rel(ourS, s),
                    sample.b, sample.s, rel(sample.b, b), rel(sample.s, s), ok ? "" : "  (no model solution)");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "stats") == 0) return RunStats();
    if (argc > 1 && std::strcmp(argv[1], "sweep") == 0) return RunSweep();
    if (argc > 1 && std::strcmp(argv[1], "nodes") == 0) return RunNodes();
    if (argc > 1 && std::strcmp(argv[1], "windows") == 0) return RunWindows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
