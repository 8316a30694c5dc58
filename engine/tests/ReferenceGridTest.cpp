/*
 * Checks the reference tables and the interpolation over them. The Node helpers read a node's
 * stored pair and work out its position directly, numbering nodes from 1, and the tests require
 * GridEstimate to return those values on nodes, blend them inside a cell and hold the edge value
 * outside the grid. Every lookup uses range set -1, so the other sets are not covered here.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "engine/ReferenceGrid.h"

namespace {

using namespace vemra;

constexpr HormoneKind Kinds[] = {HormoneKind::Insulin, HormoneKind::SpecificInsulin, HormoneKind::CPeptide};

double NodeB(HormoneKind kind, int i, int j) {
    // The two factors turn tenths of a percent into a fraction: a stored 1000 becomes 1.0.
    return GridPercentBS[GridEntry(GridBlock(-1, kind), i, j)] * 0.1 * 0.01;
}
double NodeS(HormoneKind kind, int i, int j) {
    // S shares the array with B: it sits at the same entry index, shifted by GridTableSize.
    return GridPercentBS[GridTableSize + GridEntry(GridBlock(-1, kind), i, j)] * 0.1 * 0.01;
}
double NodeGlucose(int i) {
    // Node 1 lies at 3.0 and node 41 at 3.0 + 40 * 0.55 = 25.0, the two axis bounds.
    return 3.0 + (i - 1) * 0.55;
}
double NodeHormone(HormoneKind kind, int j) {
    const int block = GridBlock(-1, kind);
    // The step depends on the hormone's own range. For C-peptide it is (3.5 - 0.2) / 40 = 0.0825,
    // the figure written out in the bilinear test.
    return GridHormoneMin[block] + (j - 1) * (GridHormoneMax[block] - GridHormoneMin[block]) * GridStepFraction;
}

TEST(ReferenceGrid, AxisBoundsOfTheRangeSetInUse) {
    EXPECT_EQ(GridGlucoseMin[0], 3.0);
    EXPECT_EQ(GridGlucoseMax[0], 25.0);
    const double hormoneMin[] = {20, 20, 0.2}, hormoneMax[] = {400, 300, 3.5};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(GridHormoneMin[k], hormoneMin[k]);
        EXPECT_EQ(GridHormoneMax[k], hormoneMax[k]);
    }
}

TEST(ReferenceGrid, EveryNodeInUseHoldsAPositiveBetaCellFunction) {
    for (HormoneKind kind : Kinds)
        for (int j = 1; j <= GridNodes; ++j)
            for (int i = 1; i <= GridNodes; ++i) {
                EXPECT_GT(NodeB(kind, i, j), 0.0);
                // S may be zero at a node, whereas B must be strictly positive.
                EXPECT_GE(NodeS(kind, i, j), 0.0);
            }
}

TEST(GridEstimate, OnANodeGivesTheNodeValues) {
    // The pairs include both extreme corners. Node 41 has no neighbour above it, so the lookup
    // there must not read past the table.
    for (HormoneKind kind : Kinds)
        for (auto [i, j] : {std::pair{1, 1}, {4, 5}, {21, 21}, {40, 7}, {41, 41}}) {
            double b = 0, s = 0;
            GridEstimate(-1, kind, NodeGlucose(i), NodeHormone(kind, j), b, s);
            EXPECT_NEAR(b, NodeB(kind, i, j), 1e-12) << i << "," << j;
            EXPECT_NEAR(s, NodeS(kind, i, j), 1e-12) << i << "," << j;
        }
}

TEST(GridEstimate, HalfwayBetweenTwoNodesGivesTheirMean) {
    const HormoneKind kind = HormoneKind::Insulin;
    double b = 0, s = 0;
    GridEstimate(-1, kind, (NodeGlucose(10) + NodeGlucose(11)) / 2, NodeHormone(kind, 7), b, s);
    EXPECT_NEAR(b, (NodeB(kind, 10, 7) + NodeB(kind, 11, 7)) / 2, 1e-12);
    EXPECT_NEAR(s, (NodeS(kind, 10, 7) + NodeS(kind, 11, 7)) / 2, 1e-12);
    // Now the hormone axis is halved while glucose stays on a node, so a mix-up of the two axes
    // would show.
    GridEstimate(-1, kind, NodeGlucose(3), (NodeHormone(kind, 30) + NodeHormone(kind, 31)) / 2, b, s);
    EXPECT_NEAR(b, (NodeB(kind, 3, 30) + NodeB(kind, 3, 31)) / 2, 1e-12);
}

TEST(GridEstimate, InsideACellIsBilinear) {
    const HormoneKind kind = HormoneKind::CPeptide;
    const double u = 0.25, v = 0.6;
    const double glucose = NodeGlucose(8) + u * 0.55;
    const double hormone = NodeHormone(kind, 12) + v * 0.0825;
    double b = 0, s = 0;
    GridEstimate(-1, kind, glucose, hormone, b, s);
    // u runs along glucose and v along hormone. The weights are 0.30, 0.10, 0.45 and 0.15, which
    // add up to 1.
    const double expected = (1 - u) * (1 - v) * NodeB(kind, 8, 12) + u * (1 - v) * NodeB(kind, 9, 12) +
                            (1 - u) * v * NodeB(kind, 8, 13) + u * v * NodeB(kind, 9, 13);
    EXPECT_NEAR(b, expected, 1e-9);
}

struct OutsideCase {
    const char* name;
    double glucose, hormone;          // outside the grid
    double edgeGlucose, edgeHormone;  // where the estimate must equal it
};
class GridEstimateOutside : public testing::TestWithParam<OutsideCase> {};

TEST_P(GridEstimateOutside, TakesTheEdgeValueWithoutExtrapolating) {
    const OutsideCase& c = GetParam();
    double b1, s1, b2, s2;
    GridEstimate(-1, HormoneKind::Insulin, c.glucose, c.hormone, b1, s1);
    GridEstimate(-1, HormoneKind::Insulin, c.edgeGlucose, c.edgeHormone, b2, s2);
    EXPECT_NEAR(b1, b2, 1e-9);
    EXPECT_NEAR(s1, s2, 1e-9);
}

// The edges 20 and 400 are the insulin bounds, so these cases fit only the hormone fixed in the
// test above. The last two leave the grid on both axes at once: 0.001 and 5000 must give the
// corner value at 3.0 and 400.
INSTANTIATE_TEST_SUITE_P(Cases, GridEstimateOutside,
                         testing::Values(OutsideCase{"GlucoseBelowGrid", 2.0, 60, 3.0, 60},
                                         OutsideCase{"GlucoseAboveGrid", 25.1, 60, 25.0, 60},
                                         OutsideCase{"HormoneAboveGrid", 5.0, 1000, 5.0, 400},
                                         OutsideCase{"HormoneBelowGrid", 5.0, 1.0, 5.0, 20},
                                         OutsideCase{"LowGlucoseHighHormone", 0.001, 5000, 3.0, 400},
                                         OutsideCase{"HighGlucoseLowHormone", 100, 5.0, 25.0, 20}),
                         vemra::test::CaseName());

TEST(GridEstimate, NotANumberGivesNotANumberWithoutFault) {
    double b = 0, s = 0;
    // NaN compares false with both bounds, and converting it to an integer index is undefined
    // behaviour, so it needs its own path. Starting b and s at 0 shows that both are written.
    GridEstimate(-1, HormoneKind::Insulin, std::nan(""), 60, b, s);
    EXPECT_TRUE(std::isnan(b));
    EXPECT_TRUE(std::isnan(s));
}

}  // namespace
