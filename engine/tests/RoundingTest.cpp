/*
 * Pins down how RoundTo treats exact halves, which go towards minus infinity: 4.25 gives 4.2, but
 * -4.25 gives -4.3.
 */
#include <gtest/gtest.h>

#include "CaseName.h"
#include "engine/Engine.h"

namespace {

struct RoundCase {
    const char* name;
    double x;
    // A negative count acts as 0 and does not round to tens or hundreds: 3.7 with -2 gives 4.0.
    int decimals;
    double expected;
};

class RoundToTest : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundToTest, ExactHalvesOfTheScaledDoubleGoDown) {
    const RoundCase& c = GetParam();
    EXPECT_EQ(vemra::RoundTo(c.x, c.decimals), c.expected) << c.x << " to " << c.decimals;
}

// 2.45 is stored slightly above its decimal value, yet times 10 it rounds to exactly 24.5, so it
// counts as a half and gives 2.4.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundToTest,
    testing::Values(RoundCase{"HalfAtOneDecimalGoesDown", 4.25, 1, 4.2},
                    RoundCase{"NegativeHalfGoesDown", -4.25, 1, -4.3}, RoundCase{"AnotherHalfGoesDown", 2.45, 1, 2.4},
                    RoundCase{"AboveHalfGoesUp", 4.26, 1, 4.3}, RoundCase{"WholeHalfGoesDown", 42.5, 0, 42.0},
                    RoundCase{"NegativeWholeHalfGoesDown", -42.5, 0, -43.0}, RoundCase{"NoDecimals", 3.7, 0, 4.0},
                    RoundCase{"NegativeDecimalsActAsNone", 3.7, -2, 4.0},
                    RoundCase{"NoValueKeptAtOneDecimal", -999.0, 1, -999.0},
                    RoundCase{"NoValueKeptAtTwoDecimals", -999.0, 2, -999.0},
                    RoundCase{"CPeptideToTwoDecimals", 0.4577182351, 2, 0.46},
                    RoundCase{"InsulinToOneDecimal", 53.77937442, 1, 53.8}),
    vemra::test::CaseName());

}  // namespace
