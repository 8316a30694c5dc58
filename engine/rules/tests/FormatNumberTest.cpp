#include <cmath>

#include <gtest/gtest.h>

#include "engine/rules/FormatNumber.h"

namespace {

struct FormatCase {
    double x;
    int decimals;
    const char* expected;
};

class FormatFixedTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatFixedTest, RoundsHalfAwayFromZeroOnTheDecimalValue) {
    EXPECT_EQ(vemra::format::FormatFixed(GetParam().x, GetParam().decimals), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatFixedTest,
                         testing::Values(FormatCase{1.25, 1, "1.3"}, FormatCase{0.15, 1, "0.2"},
                                         FormatCase{-1.25, 1, "-1.3"}, FormatCase{102.8, 1, "102.8"},
                                         FormatCase{9.96, 1, "10.0"}, FormatCase{99.5, 0, "100"},
                                         FormatCase{0.04, 1, "0.0"}, FormatCase{-0.04, 1, "0.0"},
                                         FormatCase{0.0, 2, "0.00"}, FormatCase{1121.0, 0, "1121"},
                                         FormatCase{1e-20, 1, "0.0"}, FormatCase{NAN, 1, ""},
                                         FormatCase{INFINITY, 1, ""}));

}  // namespace
