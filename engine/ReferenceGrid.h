// The reference grid: %B and %S in tenths of a percent at the nodes of a
// 41 x 41 grid of glucose and hormone values, one block per range set and
// hormone kind, read through a bilinear lookup that gives the forward solver
// its start point.
#pragma once

#include <cstdint>

#include "engine/Engine.h"

namespace vemra {

inline constexpr int GridNodes = 41;
inline constexpr int GridRangeSets = 3;  // range sets -1, 0 and 1
inline constexpr int GridKinds = 3;      // insulin, specific insulin, C-peptide
inline constexpr int GridBlocks = GridRangeSets * GridKinds;
inline constexpr int GridBlockSize = GridNodes * GridNodes;
inline constexpr int GridTableSize = GridBlocks * GridBlockSize;  // one table
inline constexpr double GridStepFraction = 0.025;                 // one fortieth of the span

// Generated data (engine/grid): axis bounds, then %B for every block followed
// by %S for every block.
extern const double GridGlucoseMin[GridRangeSets];
extern const double GridGlucoseMax[GridRangeSets];
extern const double GridHormoneMin[GridBlocks];
extern const double GridHormoneMax[GridBlocks];
extern const std::int32_t GridPercentBS[2 * GridTableSize];

inline int GridBlock(int rangeSet, HormoneKind kind) {
    return 3 * (rangeSet + 1) + (static_cast<int>(kind) + 1);
}

// Entry of glucose node i and hormone node j (both 1 to 41) within a block.
inline int GridEntry(int block, int i, int j) {
    return block * GridBlockSize + GridNodes * (j - 1) + (i - 1);
}

// Bilinear estimate of %B and %S (as fractions) at glucose and hormone;
// outside the grid it takes the edge values.
void GridEstimate(int rangeSet, HormoneKind kind, double glucose, double hormone, double& b, double& s);

}  // namespace vemra
