/*
 * Pins how a double becomes text, with a fixed number of decimals or as the shortest text that
 * reads back as the same double. Neither way writes an exponent for the sizes tried here, and a
 * NaN gives an empty text in both. The two are tested independently and share no state.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "engine/rules/FormatNumber.h"

namespace {

struct FormatCase {
    const char* name;
    double x;
    int decimals;
    const char* expected;
};

class FormatFixedTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatFixedTest, RoundsHalfAwayFromZeroOnTheDecimalValue) {
    EXPECT_EQ(vemra::format::FormatFixed(GetParam().x, GetParam().decimals), GetParam().expected);
}

// Rounding works on the decimal digits, not the stored binary value: 0.15 is stored slightly below
// the half and still gives 0.2. A negative value that rounds to zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFixedTest,
    testing::Values(FormatCase{"DecimalHalfGoesUp", 1.25, 1, "1.3"},
                    FormatCase{"DecimalHalfStoredBelowGoesUp", 0.15, 1, "0.2"},
                    FormatCase{"NegativeHalfGoesAwayFromZero", -1.25, 1, "-1.3"},
                    FormatCase{"ExactDigitsKept", 102.8, 1, "102.8"}, FormatCase{"CarryAddsADigit", 9.96, 1, "10.0"},
                    FormatCase{"CarryWithoutDecimals", 99.5, 0, "100"}, FormatCase{"SmallRoundsToZero", 0.04, 1, "0.0"},
                    FormatCase{"SmallNegativeHasNoSign", -0.04, 1, "0.0"},
                    FormatCase{"ZeroWithTwoDecimals", 0.0, 2, "0.00"}, FormatCase{"WholeNumber", 1121.0, 0, "1121"},
                    FormatCase{"TinyRoundsToZero", 1e-20, 1, "0.0"}, FormatCase{"NotANumberGivesNoText", NAN, 1, ""},
                    FormatCase{"InfinityGivesNoText", INFINITY, 1, ""}),
    vemra::test::CaseName());

TEST(FormatShortestTest, WritesTheShortestRoundTripWithoutExponent) {
    using vemra::format::FormatShortest;
    EXPECT_EQ(FormatShortest(100.0 / 89.2), "1.1210762331838564");
    EXPECT_EQ(FormatShortest(1e-7), "0.0000001");
    EXPECT_EQ(FormatShortest(1e21), "1000000000000000000000");
    EXPECT_EQ(FormatShortest(NAN), "");
}

}  // namespace
