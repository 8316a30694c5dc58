/*
 * Checks the flux formulas one by one, then the glucose balance built on them and the Newton
 * solver for the insulin levels. The tests call free functions with literal arguments and keep no
 * state between them, so their order does not matter. K1 and K2 are shared constants, handed in
 * that order to the balance and the solver.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "engine/OrganFlux.h"

namespace {

using namespace vemra;

constexpr double K1 = 10839.016269269705;
constexpr double K2 = 143890.97450136047;

TEST(SecretionCurve, IsZeroAtZeroAndHalfMaximumAtTen) {
    EXPECT_EQ(SecretionCurve(0.0), 0.0);
    // 627.3195 is half of 1254.639, the upper bound below. That bound allows equality because a
    // value very near the limit can round to it.
    EXPECT_NEAR(SecretionCurve(10.0), 627.3195, 1e-9);
    EXPECT_LE(SecretionCurve(1e6), 1254.639);
}

TEST(ThresholdLoss, BreakpointsAreTheirOwnDecimalValues) {
    for (int k = 0; k < ThresholdLossPoints; ++k) {
        char text[16];
        // Integer arithmetic spells each point exactly: k = 4 gives 100 and so "10.0". A table
        // filled by adding 0.2 repeatedly would gather rounding error and fail the exact
        // comparison.
        std::snprintf(text, sizeof text, "%d.%d", (92 + 2 * k) / 10, (92 + 2 * k) % 10);
        EXPECT_EQ(ThresholdLossGlucose[k], std::strtod(text, nullptr)) << text;
    }
}

struct LossCase {
    const char* name;
    double G;
    double expected;
};
class ThresholdLossTest : public testing::TestWithParam<LossCase> {};

TEST_P(ThresholdLossTest, InterpolatesAndExtendsTheLastSegment) {
    EXPECT_NEAR(ThresholdLoss(GetParam().G), GetParam().expected, 1e-12) << GetParam().G;
}

// The last two points rise by 0.0070 over 0.2, a slope of 0.035, so 40.0 must give 0.5665 + 10 *
// 0.035 = 0.9165.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThresholdLossTest,
    testing::Values(LossCase{"ZeroGlucose", 0.0, 0.0}, LossCase{"WellBelowThreshold", 5.0, 0.0},
                    LossCase{"AtThreshold", 9.2, 0.0}, LossCase{"BetweenFirstTwoPoints", 9.3, 0.00005},
                    LossCase{"OnAnEarlyPoint", 10.2, 0.0004}, LossCase{"OnALatePoint", 29.8, 0.5595},
                    LossCase{"BetweenLatePoints", 29.9, 0.5630}, LossCase{"AtThirty", 30.0, 0.5665},
                    LossCase{"ExtendsTheLastSegment", 40.0, 0.9165}),
    vemra::test::CaseName());

TEST(GlucoseOnlyRemoval, TendsToOneHalf) {
    EXPECT_EQ(TanhRemoval(0.0), 0.0);
    EXPECT_EQ(SaturatingRemoval(0.0), 0.0);
    EXPECT_EQ(TanhRemoval(100.0), 0.5);
    EXPECT_NEAR(SaturatingRemoval(1e9), 0.5, 1e-8);
}

TEST(GlucoseBalance, AtZeroGlucoseIsProductionMinusInsulinDependentRemoval) {
    EXPECT_NEAR(ProductionTerm(4.85, 0.0), 1.48128, 1e-5);
    EXPECT_NEAR(InsulinDependentRemoval(4.85, 0.0), 0.200491, 1e-6);
    // Production less removal from the two lines above: 1.48128 - 0.200491 = 1.280789.
    EXPECT_NEAR(GlucoseBalance(0.0, 4.85, 0, 0, 0, K1, K2, 1.0), 1.2808, 1e-4);
}

TEST(SolveSpecificInsulin, WithoutSecretionTheRootIsZero) {
    // Starting from 1 makes the zeros below proof that the solver wrote all four levels.
    InsulinLevels levels{1, 1, 1, 1};
    EXPECT_EQ(SolveSpecificInsulin(0.0, K1, K2, 0.0, levels), NewtonConverged);
    EXPECT_EQ(levels.X, 0.0);
    EXPECT_EQ(levels.n, 0.0);
    EXPECT_EQ(levels.m, 0.0);
    EXPECT_EQ(levels.q, 0.0);
}

TEST(SolveSpecificInsulin, FindsTheReferenceSteadyStateRoot) {
    InsulinLevels levels;
    EXPECT_EQ(SolveSpecificInsulin(118.622, K1, K2, 6.8765, levels), NewtonConverged);
    EXPECT_NEAR(levels.X, 46.903, 2e-3);
    EXPECT_NEAR(levels.m, 75.04, 1e-2);
    EXPECT_NEAR(levels.n, 104.46, 1e-2);
    EXPECT_NEAR(levels.q, 2199.8, 0.1);
}

TEST(SolveSpecificInsulin, ReportsNonConvergenceAndStillWritesItsOutputs) {
    // A root so large (about 6.7e11) that the doubles around it lie further
    // apart than the step tolerance: Newton's method cannot stop in time.
    InsulinLevels levels{-1, -1, -1, -1};
    EXPECT_EQ(SolveSpecificInsulin(1e11, K1, K2, 0.0, levels), NewtonNotConverged);
    // Only the sign is checked, since the value depends on where the iteration stopped; the -1 set
    // above would fail.
    EXPECT_GT(levels.X, 0.0);
    EXPECT_GT(levels.q, 0.0);
}

}  // namespace
