// Reverse then forward over a lattice of %B and %S, for each hormone: forward,
// given the steady state of the reverse calculation, finds the pair again, and
// where that steady state is one forward refuses, it says why.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "engine/Engine.h"

namespace {

using namespace vemra;

// %B and %S from 20 to 400 in steps of 9.5: whole and half values over the
// span of the pairs the calculator shows, both ends included.
constexpr double LatticeLow = 20.0;
constexpr double LatticeHigh = 400.0;
constexpr double LatticeStep = 9.5;
// Forward writes %B and %S to one decimal, and every value of the lattice has
// one decimal: the pair comes back to within half of that decimal.
constexpr double RecoveryTolerance = 0.05;
// Failures named in full; the rest are counted.
constexpr std::size_t NamedFailures = 10;

std::vector<double> Lattice() {
    std::vector<double> values;
    for (int step = 0; LatticeLow + step * LatticeStep <= LatticeHigh; ++step) {
        values.push_back(LatticeLow + step * LatticeStep);
    }
    return values;
}

// A hormone and where the reverse calculation leaves its own level, unrounded.
// The shown levels are rounded (glucose and insulin to 0.1), and forward of the
// rounded levels lands away from the pair: 100 and 100 show 4.9 and 53.8,
// which give 99.5 and 99.9.
struct HormoneCase {
    const char* name;
    HormoneKind kind;
    double EngineState::*steadyLevel;
};

struct RoundTrip {
    int reverseCode = 0;
    int forwardCode = 0;
    double percentB = 0.0;
    double percentS = 0.0;
};

RoundTrip ReverseThenForward(double percentB, double percentS, const HormoneCase& hormone) {
    EngineState reverse;
    double glucose = 0, insulin = 0, specificInsulin = 0, cPeptide = 0;
    RoundTrip trip;
    trip.reverseCode = CalcReverse(reverse, percentB, percentS, glucose, insulin, specificInsulin, cPeptide);
    EngineState forward;
    trip.forwardCode = CalcForward(forward, reverse.ModelGlucose, reverse.*hormone.steadyLevel, hormone.kind,
                                   trip.percentB, trip.percentS);
    return trip;
}

bool Recovers(const RoundTrip& trip, double percentB, double percentS) {
    return trip.forwardCode == ResultOk && std::fabs(trip.percentB - percentB) <= RecoveryTolerance &&
           std::fabs(trip.percentS - percentS) <= RecoveryTolerance;
}

bool FailsWithNoValue(const RoundTrip& trip, int code) {
    return trip.forwardCode == code && trip.percentB == EngineNoValue && trip.percentS == EngineNoValue;
}

// The pairs whose round trip broke the rule, the first of them in full.
class Failures {
public:
    void Add(double percentB, double percentS, const RoundTrip& trip) {
        if (count_++ < NamedFailures) {
            text_ << "\n  " << percentB << " and " << percentS << ": reverse code " << trip.reverseCode
                  << ", forward code " << trip.forwardCode << ", forward gives " << trip.percentB << " and "
                  << trip.percentS;
        }
    }
    bool None() const { return count_ == 0; }
    std::string Text() const { return std::to_string(count_) + " pairs" + text_.str(); }

private:
    std::size_t count_ = 0;
    std::ostringstream text_;
};

class RoundTripTest : public testing::TestWithParam<HormoneCase> {};

// Many of these steady states lie outside the ranges the calculator accepts
// (glucose below 3 mmol/l where %B and %S are both high): forward solves them
// all the same, and both calculations say so.
TEST_P(RoundTripTest, ForwardFindsEveryPairOfTheLatticeAgain) {
    Failures failures;
    for (double percentB : Lattice()) {
        for (double percentS : Lattice()) {
            const RoundTrip trip = ReverseThenForward(percentB, percentS, GetParam());
            if (trip.reverseCode != ResultOk || !Recovers(trip, percentB, percentS)) {
                failures.Add(percentB, percentS, trip);
            }
        }
    }
    EXPECT_TRUE(failures.None()) << failures.Text();
}

// No beta-cell function: a steady state with no hormone, which forward refuses
// as it refuses a zero that is typed.
TEST_P(RoundTripTest, NoBetaCellFunctionLeavesNoHormoneForForward) {
    Failures failures;
    for (double percentS : Lattice()) {
        const RoundTrip trip = ReverseThenForward(0.0, percentS, GetParam());
        if (trip.reverseCode != ResultOk || !FailsWithNoValue(trip, ResultInvalidInput)) {
            failures.Add(0.0, percentS, trip);
        }
    }
    EXPECT_TRUE(failures.None()) << failures.Text();
}

// No sensitivity: forward either finds %S of 0.0 again or says that the pair
// it converged to is not positive; it never answers with another pair.
TEST_P(RoundTripTest, NoSensitivityIsFoundAgainOrCalledNotPositive) {
    Failures failures;
    for (double percentB : Lattice()) {
        const RoundTrip trip = ReverseThenForward(percentB, 0.0, GetParam());
        if (trip.reverseCode != ResultOk ||
            !(Recovers(trip, percentB, 0.0) || FailsWithNoValue(trip, ResultNonPositiveSolution))) {
            failures.Add(percentB, 0.0, trip);
        }
    }
    EXPECT_TRUE(failures.None()) << failures.Text();
}

INSTANTIATE_TEST_SUITE_P(Hormones, RoundTripTest,
                         testing::Values(HormoneCase{"Insulin", HormoneKind::Insulin, &EngineState::ModelInsulin},
                                         HormoneCase{"SpecificInsulin", HormoneKind::SpecificInsulin,
                                                     &EngineState::ModelSpecificInsulin},
                                         HormoneCase{"CPeptide", HormoneKind::CPeptide, &EngineState::ModelCPeptide}),
                         vemra::test::CaseName());

}  // namespace
