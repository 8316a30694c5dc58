// Every input the calculator accepts, and the engine's outputs for each, as
// the sweep prints them and as the page's sweep comparison digests them: the
// same code compiled natively and to WebAssembly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace vemra::sweep {

struct Input {
    bool reverse;
    HormoneKind kind;
    double a, b;  // glucose and hormone, or %B and %S
};

// Everything one calculation gives that a change of the engine could move.
// Forward: %B, %S, then the last steady state's raw glucose and hormone (a
// fingerprint of the solver's last step). Reverse: glucose, insulin, specific
// insulin, C-peptide, then the raw glucose and insulin.
struct Outcome {
    int code;
    double values[6];
    std::uint64_t steadyStates;  // steady-state solves the call took
};

constexpr long DefaultRandomCount = 300000;

// Forward inputs: glucose 3.0-25.0 mmol/l by 0.1 and 55-450 mg/dl by 1 (times
// 0.0555), crossed with insulin 20-400 and specific insulin 20-300 pmol/l by
// 0.1, the same in µU/ml by 0.1 (times 6.945 and 6.85), C-peptide 0.2-3.5 nmol/l
// and 0.61-10.51 ng/ml (times 0.333) by 0.01; then `randomCount` random inputs
// with four decimals over the accepted ranges. Reverse inputs: %B and %S from 5
// to 400 by 5. Each input is made when asked for, so that a part of the sweep
// takes no memory for the rest.
class Cases {
public:
    explicit Cases(long randomCount);
    std::size_t Size() const { return gridCount_ + randomCount_ + ReverseCount; }
    Input At(std::size_t index) const;

private:
    static constexpr std::size_t ReverseSteps = 80;  // %B and %S: 5 to 400 by 5
    static constexpr std::size_t ReverseCount = ReverseSteps * ReverseSteps;
    struct HormoneValues {
        HormoneKind kind;
        std::vector<double> values;
    };
    std::vector<double> glucose_;
    std::vector<HormoneValues> hormones_;
    std::size_t gridCount_ = 0;
    std::size_t randomCount_;
};

Outcome Evaluate(EngineState& state, const Input& input);

// One line: the inputs, the code, the outputs to 17 significant digits (each
// double exactly) and the number of steady-state solves.
std::string Line(const Input& input, const Outcome& outcome);

// A 64-bit digest of the inputs and of what a caller of the engine gets back,
// the code and the outputs, bit for bit and in order: equal digests mean equal
// answers, beyond a chance of 2^-64. The solver's raw last step and its count of
// steady states are left out: they carry the last bits of the system's math
// library, whose pow, exp and tanh are not correctly rounded and round some
// arguments differently from one library to another.
class Digest {
public:
    void Add(const Input& input, const Outcome& outcome);
    std::uint64_t Value() const { return value_; }

private:
    void AddWord(std::uint64_t word);
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

}  // namespace vemra::sweep
