/*
 * Turns %B and %S into the four steady-state concentrations, and holds the constants, rounding and
 * process-wide work area that the forward calculation shares. A call sets the constants in its
 * work area, checks the input as fractions, lets SolveSteadyState fill the Model fields and rounds
 * those into the outputs, so the state keeps the unrounded values. The overload without a state
 * runs the same steps on processState, which has no lock.
 */
#include <cmath>
#include <numbers>

#include "engine/Engine.h"
#include "engine/SteadyState.h"

namespace vemra {
namespace {

constexpr double K1Value = 10839.016269269705;
constexpr double K2Value = 143890.97450136047;
constexpr double ModelFactorValue = 4.18;
constexpr double ModelRateValue = 0.05 * std::numbers::ln2;

constexpr int ConcentrationDecimals = 1;
constexpr int CPeptideDecimals = 2;

EngineState processState;  // zero until an entry point sets it

void SetAll(double value, double& a, double& b, double& c, double& d) {
    a = b = c = d = value;
}

// Rounding can still overflow a value the steady state gave.
bool AllFinite(double a, double b, double c, double d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

}  // namespace

EngineState& ProcessEngineState() {
    return processState;
}

void InitConstants(EngineState& state) {
    state.K1 = K1Value;
    state.K2 = K2Value;
    state.ModelFactor = ModelFactorValue;
    state.ModelRate = ModelRateValue;
}

// Takes the nearer of floor and ceiling of the scaled value; the strict < sends a tie to the
// floor, so 0.25 to one decimal scales to 2.5 and gives 0.2, while -0.25 gives -0.3.
double RoundTo(double x, int decimals) {
    const double scale = decimals > 0 ? std::pow(10.0, decimals) : 1.0;
    const double y = scale * x;
    const double lo = std::floor(y);
    const double hi = std::ceil(y);
    const double pick = std::fabs(y - hi) < std::fabs(y - lo) ? hi : lo;
    return pick / scale;
}

int CalcReverse(EngineState& state, double percentB, double percentS, double& glucose, double& insulin,
                double& specificInsulin, double& cPeptide) {
    state.RangeSet = -1;
    state.SolveStatus = 0;
    InitConstants(state);

    const double b = percentB * PercentToFraction;
    const double s = percentS * PercentToFraction;
    // Zero passes here, unlike in CalcForward; NaN needs its own test because b < 0 is false for
    // it.
    if (b < 0 || s < 0 || std::isnan(b) || std::isnan(s)) {
        SetAll(EngineNoValue, glucose, insulin, specificInsulin, cPeptide);
        return ResultInvalidInput;
    }

    const int rc = SolveSteadyState(state, state.RangeSet + 1, b, s, state.K1, state.K2);
    // Only a positive rc is a failure, and it goes out negated.
    if (rc > 0) {
        SetAll(EngineNoValue, glucose, insulin, specificInsulin, cPeptide);
        return -rc;
    }
    glucose = RoundTo(state.ModelGlucose, ConcentrationDecimals);
    insulin = RoundTo(state.ModelInsulin, ConcentrationDecimals);
    specificInsulin = RoundTo(state.ModelSpecificInsulin, ConcentrationDecimals);
    cPeptide = RoundTo(state.ModelCPeptide, CPeptideDecimals);
    if (!AllFinite(glucose, insulin, specificInsulin, cPeptide)) {
        SetAll(EngineNoValue, glucose, insulin, specificInsulin, cPeptide);
        return -SteadyNoSignChange;
    }
    // At the trial limit the rounded values stay in the outputs although the code is not zero.
    return rc == ResultIterationLimit ? ResultIterationLimit : ResultOk;
}

int CalcReverse(double percentB, double percentS, double& glucose, double& insulin, double& specificInsulin,
                double& cPeptide) {
    return CalcReverse(processState, percentB, percentS, glucose, insulin, specificInsulin, cPeptide);
}

}  // namespace vemra
