#include "engine/ReferenceGrid.h"

namespace vemra {
namespace {

constexpr double TenthsToPercent = 0.1;

// Integer part of a node position, with positions outside the grid (and
// not-a-number) kept within int range: the clamp below handles them.
int NodeIndex(double position) {
    if (!(position >= 1.0)) return 0;
    if (position >= GridNodes + 1) return GridNodes + 1;
    return static_cast<int>(position);
}

// Clamps a node index and gives its upper neighbour (the same node at the edges).
void ClampWithNeighbour(int& index, int& next) {
    if (index < 1) {
        index = 1;
        next = 1;
    } else if (index < GridNodes) {
        next = index + 1;
    } else {
        index = GridNodes;
        next = GridNodes;
    }
}

double Interpolate(const std::int32_t* table, int block, int i, int i2, int j, int j2, double u, double v) {
    const double c11 = table[GridEntry(block, i, j)] * TenthsToPercent;
    const double c21 = table[GridEntry(block, i2, j)] * TenthsToPercent;
    const double c12 = table[GridEntry(block, i, j2)] * TenthsToPercent;
    const double c22 = table[GridEntry(block, i2, j2)] * TenthsToPercent;
    return PercentToFraction * ((1 - u) * (1 - v) * c11 + u * (1 - v) * c21 + (1 - u) * v * c12 + u * v * c22);
}

}  // namespace

void GridEstimate(int rangeSet, HormoneKind kind, double glucose, double hormone, double& b, double& s) {
    const int block = GridBlock(rangeSet, kind);
    const double gmin = GridGlucoseMin[rangeSet + 1];
    const double gmax = GridGlucoseMax[rangeSet + 1];
    const double hmin = GridHormoneMin[block];
    const double hmax = GridHormoneMax[block];

    const double gstep = (gmax - gmin) * GridStepFraction;
    const double hstep = (hmax - hmin) * GridStepFraction;

    int i = NodeIndex((glucose - gmin) / gstep + 1);
    int j = NodeIndex((hormone - hmin) / hstep + 1);
    int i2 = 0;
    int j2 = 0;
    ClampWithNeighbour(i, i2);
    ClampWithNeighbour(j, j2);

    const double u = (glucose - gmin - (i - 1) * gstep) / gstep;
    const double v = (hormone - hmin - (j - 1) * hstep) / hstep;

    b = Interpolate(GridPercentBS, block, i, i2, j, j2, u, v);
    s = Interpolate(GridPercentBS + GridTableSize, block, i, i2, j, j2, u, v);
}

}  // namespace vemra
