#include "engine/bench/SweepCases.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/rules/Quantities.h"

namespace vemra::sweep {
namespace {

using rules::KindOf;
using rules::Quantity;
using rules::RuleFor;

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

std::uint64_t Bits(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The 64-bit finalizer of SplitMix64: every input bit reaches every output bit.
std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// The outputs a caller gets: %B and %S, or glucose, insulin, specific insulin and C-peptide.
constexpr int ForwardOutputs = 2;
constexpr int ReverseOutputs = 4;

}  // namespace

Cases::Cases(long randomCount) : randomCount_(static_cast<std::size_t>(std::max(0L, randomCount))) {
    for (const Unit& unit : GlucoseUnits) {
        const std::vector<double> values = Accepted(unit);
        glucose_.insert(glucose_.end(), values.begin(), values.end());
    }
    for (const Unit& unit : HormoneUnits) {
        hormones_.push_back({unit.kind, Accepted(unit)});
        gridCount_ += hormones_.back().values.size() * glucose_.size();
    }
}

Input Cases::At(std::size_t index) const {
    if (index < gridCount_) {
        for (const HormoneValues& hormone : hormones_) {
            const std::size_t block = hormone.values.size() * glucose_.size();
            if (index < block)
                return {false, hormone.kind, glucose_[index % glucose_.size()],
                        hormone.values[index / glucose_.size()]};
            index -= block;
        }
    }
    index -= gridCount_;
    if (index < randomCount_) {
        // Four-decimal values from a fixed-seed generator (SplitMix64), so
        // every run draws the same ones: the input's glucose is draw 2 k, its
        // hormone draw 2 k + 1.
        auto draw = [](std::uint64_t number, double lo, double hi) {
            constexpr std::uint64_t Seed = 0x5eed5eed5eedULL;
            constexpr std::uint64_t Step = 0x9e3779b97f4a7c15ULL;
            const auto steps = static_cast<std::uint64_t>(std::llround((hi - lo) * 10000));
            const std::uint64_t drawn = Mix(Seed + (number + 1) * Step) % (steps + 1);
            return (std::llround(lo * 10000) + static_cast<long long>(drawn)) / 10000.0;
        };
        const Unit& unit = HormoneUnits[2 * (index % 3)];
        return {false, unit.kind, draw(2 * index, 3, 25), draw(2 * index + 1, unit.lo, unit.hi)};
    }
    index -= randomCount_;
    auto percent = [](std::size_t step) { return 5.0 * static_cast<double>(step + 1); };
    return {true, HormoneKind::Insulin, percent(index / ReverseSteps), percent(index % ReverseSteps)};
}

Outcome Evaluate(EngineState& state, const Input& in) {
    Outcome out{};
    double* v = out.values;
    const std::uint64_t callsBefore = state.counters.steadyStateCalls;
    if (in.reverse) {
        out.code = CalcReverse(state, in.a, in.b, v[0], v[1], v[2], v[3]);
        v[4] = state.ModelGlucose;
        v[5] = state.ModelInsulin;
    } else {
        out.code = CalcForward(state, in.a, in.b, in.kind, v[0], v[1]);
        v[2] = state.ModelGlucose;
        v[3] = in.kind == HormoneKind::Insulin           ? state.ModelInsulin
               : in.kind == HormoneKind::SpecificInsulin ? state.ModelSpecificInsulin
                                                         : state.ModelCPeptide;
    }
    out.steadyStates = state.counters.steadyStateCalls - callsBefore;
    return out;
}

std::string Line(const Input& in, const Outcome& out) {
    char line[320];
    const double* v = out.values;
    if (in.reverse)
        std::snprintf(line, sizeof line, "R %.17g %.17g %d %.17g %.17g %.17g %.17g %.17g %.17g %" PRIu64 "\n", in.a,
                      in.b, out.code, v[0], v[1], v[2], v[3], v[4], v[5], out.steadyStates);
    else
        std::snprintf(line, sizeof line, "F %d %.17g %.17g %d %.17g %.17g %.17g %.17g %" PRIu64 "\n",
                      static_cast<int>(in.kind), in.a, in.b, out.code, v[0], v[1], v[2], v[3], out.steadyStates);
    return line;
}

void Digest::AddWord(std::uint64_t word) {
    value_ = Mix(value_ ^ word);
}

void Digest::Add(const Input& in, const Outcome& out) {
    AddWord(static_cast<std::uint64_t>(in.reverse) << 32 | static_cast<std::uint32_t>(in.kind));
    AddWord(Bits(in.a));
    AddWord(Bits(in.b));
    AddWord(static_cast<std::uint32_t>(out.code));
    for (int k = 0; k < (in.reverse ? ReverseOutputs : ForwardOutputs); ++k) AddWord(Bits(out.values[k]));
}

}  // namespace vemra::sweep
