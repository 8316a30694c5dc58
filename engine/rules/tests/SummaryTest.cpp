// The summary's statistics and its table: quartiles as R and numpy give
// them, groups in the order first seen, statuses counted apart.
#include "engine/rules/Summary.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vemra::rules {
namespace {

TEST(Summary, QuantilesInterpolateBetweenOrderStatistics) {
    // Values from R's quantile(x, type = 7) and numpy.quantile(x).
    struct Case {
        std::vector<double> sorted;
        double p, expected;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, 0.25, 1.75}, {{1, 2, 3, 4}, 0.5, 2.5}, {{1, 2, 3, 4}, 0.75, 3.25},
        {{1, 2, 3, 4, 5}, 0.25, 2}, {{7}, 0.25, 7},           {{7}, 1, 7},
        {{1, 10}, 0.75, 7.75},      {{1, 2, 3, 4}, 0, 1},     {{1, 2, 3, 4}, 1, 4},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Quantile(c.sorted, c.p), c.expected) << c.p;
    EXPECT_TRUE(std::isnan(Quantile({}, 0.5)));
}

TEST(Summary, TableHasGroupsInOrderFirstSeenAndCountsOtherStatuses) {
    CohortSummary summary;
    const double nan = std::nan("");
    summary.Add("M", "ok", 100.04, 50, 2);
    summary.Add("F", "insulin not a number", nan, nan, nan);
    summary.Add("M", "ok", 90, 0, nan);  // no IR where %S is 0
    summary.Add("F", "insulin below the measuring range (<20)", nan, nan, nan);
    summary.Add("F", "insulin below the measuring range (<20)", nan, nan, nan);
    const std::vector<SummaryRow> table = summary.Table();
    ASSERT_EQ(table.size(), 8u);
    EXPECT_EQ(table[0].group, "M");
    EXPECT_EQ(table[0].what, "%B");
    EXPECT_EQ(table[0].n, 2u);
    EXPECT_DOUBLE_EQ(table[0].max, 100.0);  // as the results show it, one decimal
    EXPECT_DOUBLE_EQ(table[0].median, 95.0);
    EXPECT_EQ(table[2].what, "IR");
    EXPECT_EQ(table[2].n, 1u);
    EXPECT_EQ(table[3].group, "F");
    EXPECT_EQ(table[3].n, 0u);
    EXPECT_TRUE(std::isnan(table[3].median));
    EXPECT_EQ(table[6].what, "insulin below the measuring range (<20)");  // most first
    EXPECT_FALSE(table[6].measure);
    EXPECT_EQ(table[6].n, 2u);
    EXPECT_EQ(table[7].what, "insulin not a number");
    EXPECT_EQ(table[7].n, 1u);
}

}  // namespace
}  // namespace vemra::rules
