#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "engine/Engine.h"
#include "engine/SteadyState.h"

namespace {

using namespace vemra;

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The expected steady states below are the model's, written to four or five
// significant digits. Each tolerance is one unit in the coarsest last digit
// written for that quantity: the rounding of the written values passes, and a
// change in the model that moves a level past that digit fails.
constexpr double GlucoseTolerance = 1e-3;          // mmol/l
constexpr double InsulinTolerance = 1e-3;          // pmol/l
constexpr double SpecificInsulinTolerance = 1e-2;  // pmol/l
constexpr double CPeptideTolerance = 1e-4;         // nmol/l
constexpr double BalanceTolerance = 1e-4;          // the excess fraction R
// The process work area keeps the reverse calculation's unrounded levels,
// written here to six decimals.
constexpr double UnroundedTolerance = 1e-6;

class SteadyStateTest : public testing::Test {
protected:
    SteadyStateTest() { InitConstants(state); }
    int Solve(double b, double s) { return SolveSteadyState(state, 0, b, s, state.K1, state.K2); }
    EngineState state;
};

struct SteadyCase {
    const char* name;
    double b, s;
    double glucose, specificInsulin;  // NaN: not checked
};

class SteadyStateCases : public SteadyStateTest, public testing::WithParamInterface<SteadyCase> {};

TEST_P(SteadyStateCases, ConvergesToTheModelsSteadyState) {
    const SteadyCase& c = GetParam();
    ASSERT_EQ(Solve(c.b, c.s), SteadyConverged);
    EXPECT_NEAR(state.ModelGlucose, c.glucose, GlucoseTolerance);
    if (!std::isnan(c.specificInsulin)) {
        EXPECT_NEAR(state.ModelSpecificInsulin, c.specificInsulin, SpecificInsulinTolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SteadyStateCases,
                         testing::Values(SteadyCase{"ReferenceState", 1.0, 1.0, 4.8865, 46.903},
                                         SteadyCase{"HalfFunctionAndSensitivity", 0.5, 0.5, 8.617, 79.30},
                                         SteadyCase{"ThreefoldFunctionAndSensitivity", 3.0, 3.0, 2.162, NaN},
                                         SteadyCase{"NoBetaCells", 0.0, 1.0, 25.196, 0.0},
                                         SteadyCase{"NoBetaCellsNoSensitivity", 0.0, 0.0, 25.196, 0.0},
                                         SteadyCase{"NoSensitivity", 2.0, 0.0, 25.196, NaN}),
                         vemra::test::CaseName());

TEST_F(SteadyStateTest, ReferenceStateHasAllFourOutputs) {
    ASSERT_EQ(Solve(1.0, 1.0), SteadyConverged);
    EXPECT_NEAR(state.ModelInsulin, 53.779, InsulinTolerance);
    EXPECT_NEAR(state.ModelCPeptide, 0.4577, CPeptideTolerance);
    EXPECT_EQ(state.counters.bisectionPasses, 0u);
}

TEST_F(SteadyStateTest, WithoutBetaCellsThereIsNoInsulin) {
    ASSERT_EQ(Solve(0.0, 1.0), SteadyConverged);
    EXPECT_EQ(state.ModelInsulin, 0.0);
    EXPECT_EQ(state.ModelCPeptide, 0.0);
}

TEST_F(SteadyStateTest, ExcessFractionAtTheBracketEnds) {
    // Y is 0 at 0 mmol/l whatever B, so T, X and the residual are fixed there.
    TrialEvaluation low;
    ASSERT_TRUE(EvaluateTrialGlucose(state, 0.0, 1.0, 1.0, 1.0, state.K1, state.K2, low));
    EXPECT_EQ(low.Y, 0.0);
    EXPECT_EQ(low.T, 0.0);
    EXPECT_NEAR(low.R, 1.2808, BalanceTolerance);
    TrialEvaluation high;
    ASSERT_TRUE(EvaluateTrialGlucose(state, 80.0, 1.0, 1.0, 1.0, state.K1, state.K2, high));
    const double expectedT = 0.08509358118317518 * high.Y / (state.ModelFactor * state.ModelRate);
    EXPECT_DOUBLE_EQ(high.T, expectedT);
    EXPECT_LT(high.R, -1.99);
}

struct FailureCase {
    const char* name;
    double b, s;
    int code;
};
class SteadyStateFailures : public SteadyStateTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(SteadyStateFailures, LeaveEveryOutputWithoutValueEvenAfterAnEarlierResult) {
    ASSERT_EQ(Solve(1.0, 1.0), SteadyConverged);
    EXPECT_EQ(Solve(GetParam().b, GetParam().s), GetParam().code);
    EXPECT_EQ(state.ModelGlucose, EngineNoValue);
    EXPECT_EQ(state.ModelInsulin, EngineNoValue);
    EXPECT_EQ(state.ModelSpecificInsulin, EngineNoValue);
    EXPECT_EQ(state.ModelCPeptide, EngineNoValue);
}

// An infinite S makes the balance at 0 mmol/l not a number (no sign change);
// a huge B sends Newton's method too far above its root.
INSTANTIATE_TEST_SUITE_P(Cases, SteadyStateFailures,
                         testing::Values(FailureCase{"InfiniteSensitivity", 1.0, Inf, SteadyNoSignChange},
                                         FailureCase{"InfiniteBetaCellFunction", Inf, 1.0, SteadyNoSignChange},
                                         FailureCase{"HugeBetaCellFunction", 1e12, 1.0, SteadyInsulinNotSolved},
                                         // so large that the balance inside the bracket is not a number
                                         FailureCase{"BalanceNotANumberFromBetaCells", 1e198, 1.0, SteadyNoSignChange},
                                         FailureCase{"BalanceNotANumberFromSensitivity", 1.0, 1e306,
                                                     SteadyNoSignChange}),
                         vemra::test::CaseName());

// ---- CalcReverse ---------------------------------------------------------

struct ReverseCase {
    const char* name;
    double percentB, percentS;
    int code;
    double glucose, insulin, specificInsulin, cPeptide;
};
class CalcReverseTest : public testing::TestWithParam<ReverseCase> {};

TEST_P(CalcReverseTest, WritesEveryOutputOnEveryPath) {
    const ReverseCase& c = GetParam();
    double g = 1, i = 1, si = 1, cp = 1;
    EXPECT_EQ(CalcReverse(c.percentB, c.percentS, g, i, si, cp), c.code);
    EXPECT_EQ(g, c.glucose);
    EXPECT_EQ(i, c.insulin);
    EXPECT_EQ(si, c.specificInsulin);
    EXPECT_EQ(cp, c.cPeptide);
}

constexpr double X = EngineNoValue;
INSTANTIATE_TEST_SUITE_P(Cases, CalcReverseTest,
                         testing::Values(ReverseCase{"ReferenceValues", 100, 100, 0, 4.9, 53.8, 46.9, 0.46},
                                         ReverseCase{"HalfValues", 50, 50, 0, 8.6, 95.7, 79.3, 0.76},
                                         ReverseCase{"ZeroBetaCellFunction", 0, 100, 0, 25.2, 0, 0,
                                                     0},  // zero passes the sign test
                                         ReverseCase{"NegativeBetaCellFunction", -0.1, 100, -6, X, X, X, X},
                                         ReverseCase{"NegativeSensitivity", 100, -0.1, -6, X, X, X, X},
                                         ReverseCase{"NotANumberSensitivity", 100, NaN, -6, X, X, X, X},
                                         ReverseCase{"NotANumberBetaCellFunction", NaN, 100, -6, X, X, X, X},
                                         ReverseCase{"MinusInfinityBetaCellFunction", -Inf, 100, -6, X, X, X, X},
                                         ReverseCase{"InfiniteSensitivity", 100, Inf, -11, X, X, X, X},
                                         ReverseCase{"HugeBetaCellFunction", 1e14, 100, -12, X, X, X, X},
                                         // an extreme sensitivity: both passes run out of trials, and the
                                         // outputs are still written, rounded, from the last state
                                         ReverseCase{"ExtremeSensitivityRunsOutOfTrials", 0.0049153047653741058,
                                                     86859993.300048023, -21, 8.6, 0, 0, 0}),
                         vemra::test::CaseName());

// Inputs for which the model's state is not a finite number: a failure with
// no value in every output, never success with a number that is not one.
struct NonFiniteCase {
    const char* name;
    double percentB, percentS;
};
class CalcReverseNonFinite : public testing::TestWithParam<NonFiniteCase> {};

TEST_P(CalcReverseNonFinite, FailsAsNoSteadyState) {
    double g = 1, i = 1, si = 1, cp = 1;
    EXPECT_EQ(CalcReverse(GetParam().percentB, GetParam().percentS, g, i, si, cp), -SteadyNoSignChange);
    for (const double output : {g, i, si, cp}) EXPECT_EQ(output, EngineNoValue);
}

INSTANTIATE_TEST_SUITE_P(Cases, CalcReverseNonFinite,
                         testing::Values(NonFiniteCase{"HugeBetaCellFunction", 1e200, 100},
                                         NonFiniteCase{"HugerBetaCellFunction", 1e250, 100},
                                         NonFiniteCase{"LargestSensitivity", 100, 1e308},
                                         NonFiniteCase{"BothHuge", 1e308, 1e308}),
                         vemra::test::CaseName());

TEST(CalcReverseIterationLimit, ComesAfterTheBisectionPass) {
    double g, i, si, cp;
    EngineState state;
    ASSERT_EQ(CalcReverse(state, 0.0049153047653741058, 86859993.300048023, g, i, si, cp), -21);
    EXPECT_EQ(state.counters.bisectionPasses, 1u);
    EXPECT_EQ(state.counters.searchTrials, 500u);
    EXPECT_NE(state.ModelGlucose, EngineNoValue);
}

TEST(CalcReverseState, UsesTheProcessWorkAreaAndLeavesUnroundedOutputsThere) {
    double g, i, si, cp;
    ASSERT_EQ(CalcReverse(100, 100, g, i, si, cp), 0);
    const EngineState& state = ProcessEngineState();
    EXPECT_EQ(state.RangeSet, -1);
    EXPECT_NEAR(state.ModelGlucose, 4.886530, UnroundedTolerance);
    EXPECT_NEAR(state.ModelInsulin, 53.779374, UnroundedTolerance);
}

}  // namespace
