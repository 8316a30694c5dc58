// gridgen: computes the reference grid from the model itself and writes it as
// C++ source. Every node holds the model's own forward solution there, so the
// forward solver starts as close to its answer as a bilinear lookup allows.
//
// Each block is swept hormone column by hormone column, glucose fastest, and
// every node is solved from the solution of a neighbour already solved
// (continuation), falling back to a few generic starts.
//
// Nodes without a solution with positive %B and %S (glucose at or above the
// model's highest steady-state glucose, about 25.196 mmol/l, or very high
// glucose with a high hormone value) hold the value of the nearest solved node
// below them in glucose in the same hormone column, which is also where the
// continuation stands; a column with none holds the first generic start,
// %B = %S = 100 %. Such nodes are counted on standard error.
//
// The output is deterministic: a second run gives the same bytes.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/Forward.h"
#include "engine/ReferenceGrid.h"

namespace {

using vemra::HormoneKind;

// Axis bounds per range set (-1, 0, 1) and per block.
constexpr double GlucoseMin[vemra::GridRangeSets] = {3.0, 3.5, 4.0};
constexpr double GlucoseMax[vemra::GridRangeSets] = {25.0, 30.5, 36.0};
constexpr double HormoneMin[vemra::GridBlocks] = {20, 20, 0.2, 50, 20, 0.3, 50, 25, 0.4};
constexpr double HormoneMax[vemra::GridBlocks] = {400, 300, 3.5, 700, 600, 5.1, 900, 800, 7.0};
constexpr HormoneKind Kinds[vemra::GridKinds] = {HormoneKind::Insulin, HormoneKind::SpecificInsulin,
                                                 HormoneKind::CPeptide};
const char* const KindNames[vemra::GridKinds] = {"insulin", "specific insulin", "C-peptide"};

constexpr double NodeTolerance = 1e-12;      // the solver's relative tolerance at a node
constexpr double AcceptedResidual = 1e-7;    // in the unit of each target
constexpr double FractionToTenths = 1000.0;  // fraction -> tenths of a percent

struct Fraction {
    double b;
    double s;
};
constexpr Fraction GenericStarts[] = {{1.0, 1.0}, {0.3, 0.3},   {3.0, 3.0},  {0.3, 3.0},
                                      {3.0, 0.3}, {0.05, 0.05}, {10.0, 1.0}, {1.0, 10.0}};

std::optional<Fraction> SolveNode(vemra::EngineState& state, HormoneKind kind, double glucose, double hormone,
                                  const std::vector<Fraction>& starts) {
    for (const Fraction& start : starts) {
        const vemra::SolverRun run =
            vemra::SolveForTargets(state, kind, glucose, hormone, start.b, start.s, NodeTolerance);
        if (run.info == 1 && run.solveStatus == 0 && run.b > 0 && run.s > 0 &&
            std::fabs(run.glucoseResidual) <= AcceptedResidual && std::fabs(run.hormoneResidual) <= AcceptedResidual)
            return Fraction{run.b, run.s};
    }
    return std::nullopt;
}

std::int32_t ToTenths(double fraction) {
    return static_cast<std::int32_t>(std::llround(fraction * FractionToTenths));
}

struct BlockResult {
    std::vector<std::int32_t> b, s;  // GridNodes x GridNodes, glucose fastest
    int unsolved = 0;
};

BlockResult GenerateBlock(int rangeSet, int kindIndex) {
    const int block = 3 * (rangeSet + 1) + kindIndex;
    const HormoneKind kind = Kinds[kindIndex];
    const double gmin = GlucoseMin[rangeSet + 1], gmax = GlucoseMax[rangeSet + 1];
    const double hmin = HormoneMin[block], hmax = HormoneMax[block];
    const double gstep = (gmax - gmin) * vemra::GridStepFraction;
    const double hstep = (hmax - hmin) * vemra::GridStepFraction;

    vemra::EngineState state;
    vemra::InitConstants(state);
    state.RangeSet = -1;

    constexpr int N = vemra::GridNodes;
    std::vector<std::optional<Fraction>> solved(N * N);
    BlockResult result;
    result.b.resize(N * N);
    result.s.resize(N * N);
    for (int j = 1; j <= N; ++j) {
        Fraction carried = GenericStarts[0];
        for (int i = 1; i <= N; ++i) {
            const int at = N * (j - 1) + (i - 1);
            std::vector<Fraction> starts;
            if (i > 1 && solved[at - 1]) starts.push_back(*solved[at - 1]);
            if (j > 1 && solved[at - N]) starts.push_back(*solved[at - N]);
            if (i > 1 && j > 1 && solved[at - N - 1]) starts.push_back(*solved[at - N - 1]);
            starts.insert(starts.end(), std::begin(GenericStarts), std::end(GenericStarts));

            const double glucose = gmin + (i - 1) * gstep;
            const double hormone = hmin + (j - 1) * hstep;
            solved[at] = SolveNode(state, kind, glucose, hormone, starts);
            if (solved[at])
                carried = *solved[at];
            else
                ++result.unsolved;
            result.b[at] = ToTenths(carried.b);
            result.s[at] = ToTenths(carried.s);
        }
    }
    return result;
}

std::string DoubleList(const double* values, int count) {
    std::ostringstream out;
    out.precision(17);
    for (int k = 0; k < count; ++k) out << (k ? ", " : "") << values[k];
    return out.str();
}

void WriteTable(std::ostream& out, const std::vector<BlockResult>& blocks, bool percentS) {
    for (int block = 0; block < vemra::GridBlocks; ++block) {
        const std::vector<std::int32_t>& values = percentS ? blocks[block].s : blocks[block].b;
        out << "    // " << (percentS ? "%S" : "%B") << ", block " << block << "\n";
        for (int j = 0; j < vemra::GridNodes; ++j) {
            out << "   ";
            for (int i = 0; i < vemra::GridNodes; ++i) out << ' ' << values[vemra::GridNodes * j + i] << ',';
            out << '\n';
        }
    }
}

void WriteSource(std::ostream& out, const std::vector<BlockResult>& blocks) {
    out << "// Generated by tools/gridgen from the model itself; do not edit. Regenerate with\n"
           "// `cmake --build build --target regenerate-grid`.\n"
           "#include \"engine/ReferenceGrid.h\"\n\n"
           "namespace vemra {\n\n";
    out << "const double GridGlucoseMin[GridRangeSets] = {" << DoubleList(GlucoseMin, 3) << "};\n";
    out << "const double GridGlucoseMax[GridRangeSets] = {" << DoubleList(GlucoseMax, 3) << "};\n";
    out << "const double GridHormoneMin[GridBlocks] = {" << DoubleList(HormoneMin, 9) << "};\n";
    out << "const double GridHormoneMax[GridBlocks] = {" << DoubleList(HormoneMax, 9) << "};\n\n";
    out << "// %B for blocks 0 to 8, then %S for blocks 0 to 8, in tenths of a percent.\n"
           "// Block 3 * (range set + 1) + (kind + 1); within a block, entry 41 * (j - 1) + (i - 1)\n"
           "// for glucose node i and hormone node j.\n"
           "const std::int32_t GridPercentBS[2 * GridTableSize] = {\n";
    WriteTable(out, blocks, false);
    WriteTable(out, blocks, true);
    out << "};\n\n}  // namespace vemra\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && std::string(argv[1]).starts_with("-"))) {
        std::fprintf(stderr, "usage: gridgen [OUTPUT.cpp]   (standard output without a file)\n");
        return 2;
    }
    // The blocks are independent: one per core at a time, each with its own
    // engine work area, gathered in block order.
    std::vector<BlockResult> blocks(vemra::GridBlocks);
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (unsigned k = 0; k < std::max(1u, std::thread::hardware_concurrency()); ++k)
        workers.emplace_back([&] {
            for (int block; (block = next++) < vemra::GridBlocks;)
                blocks[block] = GenerateBlock(block / vemra::GridKinds - 1, block % vemra::GridKinds);
        });
    for (std::thread& worker : workers) worker.join();
    for (int block = 0; block < vemra::GridBlocks; ++block)
        std::fprintf(stderr, "range set %d, %s: %d of %d nodes without a positive solution\n",
                     block / vemra::GridKinds - 1, KindNames[block % vemra::GridKinds], blocks[block].unsolved,
                     vemra::GridNodes * vemra::GridNodes);

    if (argc == 1) {
        WriteSource(std::cout, blocks);
        return std::cout ? 0 : 1;
    }
    // Write beside the target and rename, so the file appears whole or not at all.
    const std::string path = argv[1];
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        WriteSource(out, blocks);
        out.flush();
        if (!out) {
            std::fprintf(stderr, "gridgen: cannot write %s\n", temporary.c_str());
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::perror(("gridgen: cannot replace " + path).c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
