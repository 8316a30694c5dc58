// Every input the calculator accepts, through the engine, with the outputs
// printed to 17 significant digits so that two builds of the engine can be
// compared digit for digit.
//
//   engine_sweep OUT.txt [--random N] [--jobs N]
//
// Forward inputs: glucose 3.0-25.0 mmol/l by 0.1 and 55-450 mg/dl by 1 (times
// 0.0555), crossed with insulin 20-400 and specific insulin 20-300 pmol/l by 0.1,
// the same in µU/ml by 0.1 (times 6.945 and 6.85), C-peptide 0.2-3.5 nmol/l and
// 0.61-10.51 ng/ml (times 0.333) by 0.01; then N (default 300,000) random inputs
// with four decimals over the accepted ranges. Reverse inputs: %B and %S from 5 to
// 400 by 5. Each line holds the inputs, the result code, the rounded outputs, the
// last steady state's raw glucose and hormone (a fingerprint of the solver's last
// step) and the number of steady-state solves the call took.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/rules/Quantities.h"

namespace {

using vemra::HormoneKind;
using vemra::rules::KindOf;
using vemra::rules::Quantity;
using vemra::rules::RuleFor;

struct Unit {
    HormoneKind kind;
    double lo, hi;  // accepted range in the engine's unit
    double factor;  // engine unit per entered unit
    int perUnit;    // entered steps per unit: 10 for tenths, 100 for hundredths
};
// A quantity's unit as the calculator accepts it: the first (factor 1) or the
// second (its default factor), with the range from the calculator's rules.
constexpr Unit UnitOf(Quantity quantity, bool secondUnit, int perUnit) {
    const auto& rule = RuleFor(quantity);
    const HormoneKind kind = quantity == Quantity::Glucose ? HormoneKind::Insulin : KindOf(quantity);
    return {kind, rule.lower, rule.upper, secondUnit ? rule.defaultFactor : 1.0, perUnit};
}
constexpr Unit HormoneUnits[] = {
    UnitOf(Quantity::Insulin, false, 10),         UnitOf(Quantity::Insulin, true, 10),
    UnitOf(Quantity::SpecificInsulin, false, 10), UnitOf(Quantity::SpecificInsulin, true, 10),
    UnitOf(Quantity::CPeptide, false, 100),       UnitOf(Quantity::CPeptide, true, 100),
};
// Glucose's kind is not read.
constexpr Unit GlucoseUnits[] = {
    UnitOf(Quantity::Glucose, false, 10),
    UnitOf(Quantity::Glucose, true, 1),
};

struct Input {
    bool reverse;
    HormoneKind kind;
    double a, b;  // glucose and hormone, or %B and %S
};

// The entered values of one unit whose converted value lies in the accepted range,
// converted as the calculator converts them.
std::vector<double> Accepted(const Unit& unit) {
    std::vector<double> values;
    const long first = static_cast<long>(std::floor(unit.lo / unit.factor * unit.perUnit)) - 1;
    const long last = static_cast<long>(std::ceil(unit.hi / unit.factor * unit.perUnit)) + 1;
    for (long k = first; k <= last; ++k) {
        const double entered = static_cast<double>(k) / unit.perUnit;
        const double value = unit.factor == 1 ? entered : entered * unit.factor;
        if (value >= unit.lo && value <= unit.hi) values.push_back(value);
    }
    return values;
}

std::vector<Input> SweepInputs(long randomCount) {
    std::vector<Input> inputs;
    std::vector<double> glucose;
    for (const Unit& unit : GlucoseUnits) {
        const std::vector<double> values = Accepted(unit);
        glucose.insert(glucose.end(), values.begin(), values.end());
    }
    for (const Unit& unit : HormoneUnits)
        for (double h : Accepted(unit))
            for (double g : glucose) inputs.push_back({false, unit.kind, g, h});

    // Four-decimal random inputs from a fixed-seed generator (SplitMix64), so
    // every run draws the same ones.
    std::uint64_t seed = 0x5eed5eed5eedULL;
    auto next = [&seed](std::uint64_t n) {
        std::uint64_t z = (seed += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return (z ^ (z >> 31)) % n;
    };
    auto draw = [&next](double lo, double hi) {
        const auto steps = static_cast<std::uint64_t>(std::llround((hi - lo) * 10000));
        return (std::llround(lo * 10000) + static_cast<long long>(next(steps + 1))) / 10000.0;
    };
    for (long k = 0; k < randomCount; ++k) {
        const Unit& unit = HormoneUnits[2 * (k % 3)];
        const double g = draw(3, 25);
        inputs.push_back({false, unit.kind, g, draw(unit.lo, unit.hi)});
    }

    for (int b = 5; b <= 400; b += 5)
        for (int s = 5; s <= 400; s += 5) inputs.push_back({true, HormoneKind::Insulin, double(b), double(s)});
    return inputs;
}

std::string Evaluate(vemra::EngineState& state, const Input& in) {
    char line[320];
    const std::uint64_t callsBefore = state.counters.steadyStateCalls;
    if (in.reverse) {
        double g, i, si, c;
        const int code = vemra::CalcReverse(state, in.a, in.b, g, i, si, c);
        std::snprintf(line, sizeof line, "R %.17g %.17g %d %.17g %.17g %.17g %.17g %.17g %.17g %" PRIu64 "\n", in.a,
                      in.b, code, g, i, si, c, state.ModelGlucose, state.ModelInsulin,
                      state.counters.steadyStateCalls - callsBefore);
    } else {
        double b, s;
        const int code = vemra::CalcForward(state, in.a, in.b, in.kind, b, s);
        const double hormone = in.kind == HormoneKind::Insulin           ? state.ModelInsulin
                               : in.kind == HormoneKind::SpecificInsulin ? state.ModelSpecificInsulin
                                                                         : state.ModelCPeptide;
        std::snprintf(line, sizeof line, "F %d %.17g %.17g %d %.17g %.17g %.17g %.17g %" PRIu64 "\n",
                      static_cast<int>(in.kind), in.a, in.b, code, b, s, state.ModelGlucose, hormone,
                      state.counters.steadyStateCalls - callsBefore);
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: engine_sweep OUT.txt [--random N] [--jobs N]\n");
        return 2;
    }
    long randomCount = 300000;
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    for (int k = 2; k + 1 < argc; k += 2) {
        if (std::strcmp(argv[k], "--random") == 0) randomCount = std::atol(argv[k + 1]);
        if (std::strcmp(argv[k], "--jobs") == 0) jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[k + 1])));
    }
    const std::vector<Input> inputs = SweepInputs(randomCount);
    std::vector<std::string> lines(inputs.size());
    std::atomic<size_t> cursor{0};
    constexpr size_t Chunk = 1024;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    std::vector<std::uint64_t> calls(jobs);
    for (unsigned w = 0; w < jobs; ++w)
        threads.emplace_back([&, w] {
            vemra::EngineState state;
            for (size_t first; (first = cursor.fetch_add(Chunk)) < inputs.size();)
                for (size_t k = first; k < std::min(first + Chunk, inputs.size()); ++k)
                    lines[k] = Evaluate(state, inputs[k]);
            calls[w] = state.counters.steadyStateCalls;
        });
    for (std::thread& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "engine_sweep: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    for (const std::string& line : lines) std::fputs(line.c_str(), out);
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "engine_sweep: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::uint64_t total = 0;
    for (std::uint64_t c : calls) total += c;
    std::printf("%zu inputs, %u workers, %.1f s, %.4f steady states per call\n", inputs.size(), jobs, seconds,
                static_cast<double>(total) / static_cast<double>(inputs.size()));
    return 0;
}
