/*
 * Tests the forward calculation, which takes glucose, a hormone value and its kind and gives a
 * code, %B and %S. One parameterised test runs through groups of rows: inputs solved directly,
 * inputs whose start point is moved, refused inputs and failed direct attempts. Plain tests add
 * the glucose limit, the blending of four corner answers, extreme hormone values and a caller's
 * own EngineState. The last group tests StartLookupPoint by itself, which decides where the moved
 * starts go.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "engine/Engine.h"
#include "engine/Forward.h"

namespace {

using namespace vemra;

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Expected wherever a refused or failed calculation has no value to give. It cannot be NaN, since
// the equality checks on the outputs would then fail.
constexpr double X = EngineNoValue;
constexpr HormoneKind Ins = HormoneKind::Insulin;
constexpr HormoneKind SpecIns = HormoneKind::SpecificInsulin;
constexpr HormoneKind CPep = HormoneKind::CPeptide;

struct ForwardCase {
    const char* name;
    double glucose, hormone;
    HormoneKind kind;
    int code;
    double percentB, percentS;
};
class CalcForwardTest : public testing::TestWithParam<ForwardCase> {};

TEST_P(CalcForwardTest, GivesTheCodeAndBothOutputs) {
    const ForwardCase& c = GetParam();
    // Both outputs start at 1, a number that no row writes out as expected, so an output left
    // unwritten shows up.
    double b = 1, s = 1;
    EXPECT_EQ(CalcForward(c.glucose, c.hormone, c.kind, b, s), c.code);
    // Compared exactly, not within a tolerance: the outputs are rounded to one decimal and must be
    // the very double that the row's literal gives.
    EXPECT_EQ(b, c.percentB);
    EXPECT_EQ(s, c.percentS);
}

// Rounding the inputs shows in the answer: 4.9 and 53.8 give 99.5 and 99.9, while the unrounded
// state gives 100.0 for both.
INSTANTIATE_TEST_SUITE_P(DirectSolutions, CalcForwardTest,
                         testing::Values(ForwardCase{"ReferenceInsulin", 4.9, 53.8, Ins, 0, 99.5, 99.9},
                                         ForwardCase{"TypicalInsulin", 5.0, 60, Ins, 0, 102.8, 89.2},
                                         ForwardCase{"SpecificInsulin", 8.6, 79.3, SpecIns, 0, 50.2, 50.0},
                                         ForwardCase{"CPeptide", 4.9, 0.46, CPep, 0, 99.8, 99.4},
                                         // the unrounded steady state of %B = %S = 100, given back
                                         ForwardCase{"UnroundedReferenceState", 4.886530408, 53.77937442, Ins, 0, 100.0,
                                                     100.0}),
                         vemra::test::CaseName());

// Inputs inside the wide insulin start-point window whose shown %S the moved
// start decides: from the unmoved start each would end one tenth away.
INSTANTIATE_TEST_SUITE_P(MovedStarts, CalcForwardTest,
                         testing::Values(ForwardCase{"Glucose23p5Insulin53p8", 23.5, 53.8, Ins, 0, 6.0, 15.0},
                                         ForwardCase{"Glucose23p6Insulin25p1", 23.6, 25.1, Ins, 0, 3.0, 30.0},
                                         ForwardCase{"Glucose23p7Insulin72p4", 23.7, 72.4, Ins, 0, 7.8, 10.0},
                                         ForwardCase{"Glucose24p0Insulin65p2", 24.0, 65.2, Ins, 0, 7.0, 8.9},
                                         ForwardCase{"Glucose24p2Insulin229p7", 24.2, 229.7, Ins, 0, 25.6, 2.2}),
                         vemra::test::CaseName());

// Glucose of 25.2 is already too high, and plus infinity counts as too high as well; both give -7
// with %B at 0 and no %S. Zero, negative and NaN inputs give -6 and neither value, and minus
// infinity belongs with them.
INSTANTIATE_TEST_SUITE_P(RefusedInputs, CalcForwardTest,
                         testing::Values(ForwardCase{"GlucoseAboveLimit", 25.2, 60, Ins, -7, 0.0, X},
                                         ForwardCase{"GlucoseAboveLimitWithCPeptide", 30, 0.5, CPep, -7, 0.0, X},
                                         ForwardCase{"InfiniteGlucose", Inf, 60, Ins, -7, 0.0, X},
                                         ForwardCase{"ZeroGlucose", 0, 60, Ins, -6, X, X},
                                         ForwardCase{"ZeroHormone", 5, 0, Ins, -6, X, X},
                                         ForwardCase{"NegativeSpecificInsulin", 5, -60, SpecIns, -6, X, X},
                                         ForwardCase{"NegativeGlucose", -5, 60, Ins, -6, X, X},
                                         ForwardCase{"NotANumberGlucose", NaN, 60, Ins, -6, X, X},
                                         ForwardCase{"NotANumberCPeptide", 5, NaN, CPep, -6, X, X},
                                         ForwardCase{"MinusInfinityGlucose", -Inf, 60, Ins, -6, X, X}),
                         vemra::test::CaseName());

// Direct attempts that fail: on the 0.1 lattice the first corner poses the
// same problem again and fails too; off it, all four corners may succeed and
// the blended answer comes with the direct attempt's code.
INSTANTIATE_TEST_SUITE_P(FailedDirectAttempts, CalcForwardTest,
                         testing::Values(ForwardCase{"OnTheLatticeNoAnswer", 25.1, 1000, Ins, -5, X, X},
                                         ForwardCase{"OffTheLatticeBlended", 21.25, 1609.05, Ins, -5, 229.8, 1.5},
                                         ForwardCase{"OffTheLatticeBlendedAfterAnotherFailure", 23.16, 1045.71, Ins, -4,
                                                     141.2, 1.2}),
                         vemra::test::CaseName());

// 25.19 lies just under the limit of 25.2. The outputs must be above zero, which sets them apart
// from the %B of 0 that a refusal gives.
TEST(CalcForward, GlucoseJustBelowTheLimitIsSolved) {
    double b, s;
    EXPECT_EQ(CalcForward(25.19, 20, Ins, b, s), 0);
    EXPECT_GT(b, 0);
    EXPECT_GT(s, 0);
}

TEST(CalcForward, BlendedAnswerLiesBetweenItsCorners) {
    double corners[4][2];
    // The four lattice points around 21.25 and 1609.05. Bit 0 of k picks the glucose and bit 1 the
    // hormone, an order that the weights below rely on.
    const double g[] = {21.2, 21.3, 21.2, 21.3}, h[] = {1609.0, 1609.0, 1609.1, 1609.1};
    for (int k = 0; k < 4; ++k) ASSERT_EQ(CalcForward(g[k], h[k], Ins, corners[k][0], corners[k][1]), 0) << k;
    const double wG = 0.5, wH = 0.5;  // 21.25 and 1609.05 lie halfway
    double blend = 0;
    // Bilinear weights: an odd k takes wG and a k of 2 or 3 takes wH. Halfway in both directions
    // each corner gets 0.5 * 0.5 = 0.25, so the blend is the plain mean of the four.
    for (int k = 0; k < 4; ++k) blend += corners[k][0] * (k % 2 ? wG : 1 - wG) * (k / 2 ? wH : 1 - wH);
    double b, s;
    ASSERT_EQ(CalcForward(21.25, 1609.05, Ins, b, s), -5);
    // The corners are read after rounding to one decimal, so the mean can differ a little from the
    // engine's own blend.
    EXPECT_NEAR(b, blend, 0.1);
}

TEST(CalcForward, ExtremeHormoneValuesEndWithACodeAndWrittenOutputs) {
    for (HormoneKind kind : {Ins, SpecIns, CPep})
        for (double hormone : {1e-300, 1e-3, 1e6, 1e300, Inf}) {
            // Both start as NaN so that an output the call does not write is caught below. Which
            // code and values come back is left open; a code of 0 is not allowed.
            double b = NaN, s = NaN;
            const int code = CalcForward(5.0, hormone, kind, b, s);
            EXPECT_NE(code, 0) << hormone;
            EXPECT_FALSE(std::isnan(b) || std::isnan(s)) << hormone;
        }
}

TEST(CalcForward, OwnWorkAreasGiveTheSameAnswersAsTheProcessOne) {
    // The overload without a state works on the one the process shares. Equal answers show that a
    // result does not depend on which of the two is used.
    EngineState mine;
    double b1, s1, b2, s2;
    EXPECT_EQ(CalcForward(mine, 7.3, 140.2, SpecIns, b1, s1), CalcForward(7.3, 140.2, SpecIns, b2, s2));
    EXPECT_EQ(b1, b2);
    EXPECT_EQ(s1, s2);
    // What the call leaves behind in the caller's state: RangeSet at -1 and the kind it was given.
    EXPECT_EQ(mine.RangeSet, -1);
    EXPECT_EQ(mine.Kind, SpecIns);
}

struct LookupCase {
    const char* name;
    HormoneKind kind;
    double glucose, hormone;
    double shift;  // expected move of the lookup point in both coordinates
};
class StartLookupTest : public testing::TestWithParam<LookupCase> {};

TEST_P(StartLookupTest, ShiftsOnlyInsideItsWindows) {
    const LookupCase& c = GetParam();
    const LookupPoint at = StartLookupPoint(c.kind, c.glucose, c.hormone);
    // The shift is added to the inputs as given, not to rounded ones, and the same sum is formed
    // here, so exact equality holds. Insulin at 23.6 and 75.0 is looked up at 23.3 and 74.7.
    EXPECT_EQ(at.glucose, c.glucose + c.shift);
    EXPECT_EQ(at.hormone, c.hormone + c.shift);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartLookupTest,
    testing::Values(LookupCase{"InsulinWindowMovesDown", Ins, 23.6, 75.0, -0.3},
                    LookupCase{"InsulinWindowMovesUp", Ins, 23.6, 76.0, +0.3},
                    LookupCase{"RoundedTargetsDecide", Ins, 23.62, 74.46, -0.3},  // rounded targets decide
                    LookupCase{"SpecificInsulinMovesDown", SpecIns, 23.7, 71.0, -0.3},
                    LookupCase{"CPeptideMovesDown", CPep, 23.7, 71.5, -0.3},
                    LookupCase{"InsulinLowHormoneMovesUp", Ins, 23.2, 20, +0.3},
                    LookupCase{"InsulinHighHormoneMovesUp", Ins, 24.3, 400, +0.3},
                    LookupCase{"InsulinGlucoseAboveWindowStays", Ins, 24.4, 400, 0.0},
                    LookupCase{"InsulinGlucoseBelowWindowStays", Ins, 23.1, 60, 0.0},
                    LookupCase{"CPeptideOutsideWindowStays", CPep, 24.0, 1.0, 0.0},
                    LookupCase{"SpecificInsulinTopOfWindowMovesUp", SpecIns, 24.0, 100, +0.3},
                    LookupCase{"SpecificInsulinInsideWindowMovesUp", SpecIns, 23.9, 100, +0.3},
                    LookupCase{"SpecificInsulinBelowWindowStays", SpecIns, 23.8, 100, 0.0},
                    LookupCase{"CPeptideLowGlucoseWindowMovesUp", CPep, 6.3, 283.8, +0.3},
                    LookupCase{"SpecificInsulinLowGlucoseWindowMovesUp", SpecIns, 6.3, 283.8, +0.3},
                    LookupCase{"CPeptideAboveLowGlucoseWindowStays", CPep, 6.3, 283.9, 0.0},
                    LookupCase{"TypicalInsulinStays", Ins, 5.0, 60, 0.0}),
    vemra::test::CaseName());

}  // namespace
