#include "engine/Forward.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <cminpack.h>

#include "engine/ReferenceGrid.h"
#include "engine/SteadyState.h"

namespace vemra {
namespace {

constexpr double GlucoseLimit = 25.2;
constexpr int OutputDecimals = 1;
constexpr double LatticeStep = 0.1;  // one unit of the outputs' last decimal
constexpr double ToleranceNumerator = 1e-4;
constexpr double ResidualLimit = 0.05;  // in the unit of each target

constexpr int Unknowns = 2;
constexpr int WorkSize = Unknowns * (3 * Unknowns + 13) / 2;
constexpr int SolverConverged = 1;
constexpr int CornerPasses = 4;

// Start-point shifts. The solver starts from the grid's estimate at the
// targets; where the rounded targets (p, q) fall in one of these windows, the
// grid is read at targets moved by `shift` in both coordinates instead. Only
// the start moves: the residuals keep the targets. The first rule that holds
// wins, so the two narrow windows that move down are exceptions inside the
// wide insulin window that moves up.
//
// Why they exist: the windows were set, together with the forward calculation
// itself, against an earlier grid whose values lay well off the model's
// solutions (median errors up to 12 % in %B and 22 % in %S; `engine_bench
// stats` solves from starts that far off). They stay because the start decides
// where within its tolerance the solver stops, and so the last shown digit:
// every result the calculator shows must stay as it is.
//
// What each does with today's grid, which holds the model's own solutions, is
// measured by `engine_bench windows`: every display-step input inside a window
// solved from the moved and from the unmoved start (counts below per kind).
// None of them decides whether there is a result. The wide insulin window
// decides a shown digit of five results; the others decide none. The two
// windows for any kind reach C-peptide only at values far outside its accepted
// range, where the model has no solution from either start.
//
// Tests: StartLookupTest in engine/tests/ForwardTest.cpp pins each window's
// edges and kinds; CalcForwardTest's MovedStarts cases pin the five results
// the wide insulin window decides. Comparing two builds' `engine_sweep`
// output, which ends each line with the last steady state, shows any start
// that moved.
constexpr double Unbounded = std::numeric_limits<double>::infinity();
struct StartShiftRule {
    bool anyKind;
    HormoneKind kind;
    double pMin, pMax, qMin, qMax;
    double shift;
};
constexpr StartShiftRule StartShiftRules[] = {
    // Insulin at 23.6 mmol/l, 74.5-75.2 pmol/l: 8 inputs, no result depends on it.
    {false, HormoneKind::Insulin, 23.6, 23.6, 74.5, 75.2, -0.3},
    // Any kind at 23.7 mmol/l, hormone 70.6-71.5: 10 inputs of insulin and of
    // specific insulin, no result depends on it.
    {true, HormoneKind::Insulin, 23.7, 23.7, 70.6, 71.5, -0.3},
    // Insulin at 23.2-24.3 mmol/l: 45,594 inputs; five shown %S depend on it.
    {false, HormoneKind::Insulin, 23.2, 24.3, -Unbounded, Unbounded, +0.3},
    // Any kind at 6.3 mmol/l, hormone 283.8: one input of insulin and one of
    // specific insulin, no result depends on it.
    {true, HormoneKind::Insulin, 6.3, 6.3, 283.8, 283.8, +0.3},
    // Specific insulin at 23.9 and at 24.0 mmol/l: 2,801 inputs each, no
    // result depends on them.
    {false, HormoneKind::SpecificInsulin, 23.9, 23.9, -Unbounded, Unbounded, +0.3},
    {false, HormoneKind::SpecificInsulin, 24.0, 24.0, -Unbounded, Unbounded, +0.3},
};

bool RuleHolds(const StartShiftRule& rule, HormoneKind kind, double p, double q) {
    return (rule.anyKind || rule.kind == kind) && rule.pMin <= p && p <= rule.pMax && rule.qMin <= q && q <= rule.qMax;
}

double ModelHormone(const EngineState& state) {
    switch (state.Kind) {
        case HormoneKind::Insulin:
            return state.ModelInsulin;
        case HormoneKind::SpecificInsulin:
            return state.ModelSpecificInsulin;
        case HormoneKind::CPeptide:
            return state.ModelCPeptide;
    }
    return state.ModelCPeptide;
}

// The residual function in MINPACK's callback form; p is the work area.
int ForwardResiduals(void* p, int /*n*/, const double* x, double* fvec, int /*iflag*/) {
    EngineState& state = *static_cast<EngineState*>(p);
    const double b = x[0] > 0 ? x[0] : 0;
    const double s = x[1] > 0 ? x[1] : 0;
    int iflag = 0;
    const int rc = SolveSteadyState(state, state.RangeSet + 1, b, s, state.K1, state.K2);
    if (rc > 0)
        iflag = -rc;
    else
        state.SolveStatus = -rc;
    fvec[0] = state.ModelGlucose - state.TargetGlucose;
    fvec[1] = ModelHormone(state) - state.TargetHormone;
    return iflag;
}

// Result code of one pass, or success with %B and %S in percent.
struct PassOutcome {
    int code;
    double percentB;
    double percentS;
};

PassOutcome Classify(const SolverRun& run) {
    if (run.info != SolverConverged) return {-(std::abs(run.info) + run.solveStatus), 0, 0};
    if (run.solveStatus == -ResultIterationLimit) return {ResultIterationLimit, 0, 0};
    // Written so that a residual or a solution that is not a finite number fails too.
    if (!(std::fabs(run.glucoseResidual) <= ResidualLimit) || !(std::fabs(run.hormoneResidual) <= ResidualLimit))
        return {ResultResidualTooLarge, 0, 0};
    if (!(run.b > 0) || !(run.s > 0) || !std::isfinite(run.b) || !std::isfinite(run.s))
        return {ResultNonPositiveSolution, 0, 0};
    return {ResultOk, FractionToPercent * run.b, FractionToPercent * run.s};
}

// One solver pass on the targets currently in `state`.
PassOutcome RunPass(EngineState& state, HormoneKind kind) {
    const LookupPoint lookup = StartLookupPoint(kind, state.TargetGlucose, state.TargetHormone);
    double startB = 0;
    double startS = 0;
    GridEstimate(state.RangeSet, kind, lookup.glucose, lookup.hormone, startB, startS);
    const double tol = SolverTolerance(startB, startS);
    return Classify(SolveForTargets(state, kind, state.TargetGlucose, state.TargetHormone, startB, startS, tol));
}

// Lower or upper corner of the lattice cell around `input`, from the rounded
// current target `rounded`.
double LowerCorner(double input, double rounded) {
    return input >= rounded ? rounded : rounded - LatticeStep;
}
double UpperCorner(double input, double rounded) {
    return input > rounded ? rounded + LatticeStep : rounded;
}

struct CornerWeights {
    double gHi, gLo, hHi, hLo;
};

// Moves the targets to the corner of corner pass `pass` (1 to 4), each pass
// starting from the targets the previous one left.
void MoveTargetsToCorner(EngineState& state, int pass, double g, double h) {
    const double p = RoundTo(state.TargetGlucose, OutputDecimals);
    const double q = RoundTo(state.TargetHormone, OutputDecimals);
    const bool upperGlucose = pass == 2 || pass == 4;
    const bool upperHormone = pass == 3 || pass == 4;
    state.TargetGlucose = upperGlucose ? UpperCorner(g, p) : LowerCorner(g, p);
    state.TargetHormone = upperHormone ? UpperCorner(h, q) : LowerCorner(h, q);
}

CornerWeights WeightsFromLowerCorner(const EngineState& state, double g, double h) {
    return {(g - state.TargetGlucose) / LatticeStep, (state.TargetGlucose + LatticeStep - g) / LatticeStep,
            (h - state.TargetHormone) / LatticeStep, (state.TargetHormone + LatticeStep - h) / LatticeStep};
}

// Corner answers in pass order: (lower, lower), (upper, lower), (lower, upper), (upper, upper).
double Blend(const double (&corner)[CornerPasses], const CornerWeights& w) {
    return corner[0] * w.gLo * w.hLo + corner[1] * w.gHi * w.hLo + corner[2] * w.gLo * w.hHi +
           corner[3] * w.gHi * w.hHi;
}

}  // namespace

double SolverTolerance(double startB, double startS) {
    const double tc = ToleranceNumerator / (2 * std::max(startB, startS));
    const double floor = std::sqrt(__cminpack_func__(dpmpar)(1));
    return floor >= tc ? floor : tc;
}

SolverRun SolveForTargets(EngineState& state, HormoneKind kind, double targetGlucose, double targetHormone,
                          double startB, double startS, double tol) {
    state.Kind = kind;
    state.TargetGlucose = targetGlucose;
    state.TargetHormone = targetHormone;
    state.SolveStatus = 0;

    double x[Unknowns] = {startB, startS};
    double fvec[Unknowns] = {0, 0};
    double work[WorkSize] = {};
    SolverRun run;
    run.info = __cminpack_func__(hybrd1)(ForwardResiduals, &state, Unknowns, x, fvec, tol, work, WorkSize);
    run.solveStatus = state.SolveStatus;
    run.b = x[0];
    run.s = x[1];
    run.glucoseResidual = fvec[0];
    run.hormoneResidual = fvec[1];
    return run;
}

LookupPoint StartLookupPoint(HormoneKind kind, double targetGlucose, double targetHormone) {
    const double p = RoundTo(targetGlucose, OutputDecimals);
    const double q = RoundTo(targetHormone, OutputDecimals);
    for (const StartShiftRule& rule : StartShiftRules) {
        if (RuleHolds(rule, kind, p, q)) return {targetGlucose + rule.shift, targetHormone + rule.shift};
    }
    return {targetGlucose, targetHormone};
}

int CalcForward(EngineState& state, double glucose, double hormone, HormoneKind kind, double& percentB,
                double& percentS) {
    state.RangeSet = -1;
    InitConstants(state);
    state.Kind = kind;
    state.TargetGlucose = glucose;
    state.TargetHormone = hormone;

    if (!(glucose > 0) || !(hormone > 0)) {
        percentB = percentS = EngineNoValue;
        return ResultInvalidInput;
    }
    if (!(glucose < GlucoseLimit)) {
        percentB = 0.0;
        percentS = EngineNoValue;
        return ResultGlucoseTooHigh;
    }

    const PassOutcome direct = RunPass(state, kind);
    if (direct.code == ResultOk) {
        percentB = RoundTo(direct.percentB, OutputDecimals);
        percentS = RoundTo(direct.percentS, OutputDecimals);
        if (std::isfinite(percentB) && std::isfinite(percentS)) return ResultOk;
        percentB = percentS = EngineNoValue;
        return ResultNonPositiveSolution;
    }

    ++state.counters.cornerFallbacks;
    double cornerB[CornerPasses];
    double cornerS[CornerPasses];
    CornerWeights weights{};
    for (int pass = 1; pass <= CornerPasses; ++pass) {
        MoveTargetsToCorner(state, pass, glucose, hormone);
        if (pass == 1) weights = WeightsFromLowerCorner(state, glucose, hormone);
        const PassOutcome corner = RunPass(state, kind);
        if (corner.code != ResultOk) {
            percentB = percentS = EngineNoValue;
            return direct.code;
        }
        cornerB[pass - 1] = corner.percentB;
        cornerS[pass - 1] = corner.percentS;
    }
    percentB = RoundTo(Blend(cornerB, weights), OutputDecimals);
    percentS = RoundTo(Blend(cornerS, weights), OutputDecimals);
    return direct.code;
}

int CalcForward(double glucose, double hormone, HormoneKind kind, double& percentB, double& percentS) {
    return CalcForward(ProcessEngineState(), glucose, hormone, kind, percentB, percentS);
}

}  // namespace vemra
