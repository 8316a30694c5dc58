#include <gtest/gtest.h>

#include "engine/Engine.h"

namespace {

struct RoundCase {
    double x;
    int decimals;
    double expected;
};

class RoundToTest : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundToTest, ExactHalvesOfTheScaledDoubleGoDown) {
    const RoundCase& c = GetParam();
    EXPECT_EQ(vemra::RoundTo(c.x, c.decimals), c.expected) << c.x << " to " << c.decimals;
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundToTest,
                         testing::Values(RoundCase{4.25, 1, 4.2}, RoundCase{-4.25, 1, -4.3}, RoundCase{2.45, 1, 2.4},
                                         RoundCase{4.26, 1, 4.3}, RoundCase{42.5, 0, 42.0}, RoundCase{-42.5, 0, -43.0},
                                         RoundCase{3.7, 0, 4.0}, RoundCase{3.7, -2, 4.0}, RoundCase{-999.0, 1, -999.0},
                                         RoundCase{-999.0, 2, -999.0}, RoundCase{0.4577182351, 2, 0.46},
                                         RoundCase{53.77937442, 1, 53.8}));

}  // namespace
