/*
 * Finds the glucose at which production and removal balance, by narrowing a bracket between a
 * non-negative and a non-positive residual. Each trial glucose gives a secretion term, then an
 * insulin excess, then the insulin levels, and from these the residual that steers the next trial.
 * A false position pass runs first, and a bisection pass restarts from the full bracket if it runs
 * out of trials. Model outputs reach the shared state after the search has ended and its values
 * have proved finite.
 */
#include "engine/SteadyState.h"

#include <cmath>

#include "engine/OrganFlux.h"

namespace vemra {
namespace {

constexpr double AlphaExponent = 0.25;
constexpr double BetaExponent = 0.75;
constexpr double BracketLow = 0.0;
constexpr double BracketHigh = 80.0;
constexpr double BisectionFirstTrial = 40.0;
constexpr double ExcessSlope = 0.000933155;
constexpr double ExcessIntercept = 0.0037681;
// Production and insulin-dependent removal are evaluated at this glucose in every trial; the trial
// glucose itself acts through secretion, insulin excess and the other removal terms.
constexpr double FixedGlucoseArgument = 4.85;
constexpr double ResidualTolerance = 0.00005;
constexpr int TrialLimit = 250;
constexpr double CPeptidePerSecretion = 0.001;
constexpr double CPeptideScale = 3.858620157431703;

enum class SearchMethod { FalsePosition, Bisection };

// Insulin excess T belonging to glucose G and secretion term Y.
double InsulinExcess(const EngineState& state, double G, double Y) {
    // Across the bracket t runs from 0.0037681 at G = 0 to about 0.07842 at G = 80, so 1 - t stays
    // well above zero.
    double t = G * ExcessSlope + ExcessIntercept;
    if (!(t > 0)) t = 0;
    return (t / (1 - t)) * Y / (state.ModelFactor * state.ModelRate);
}

struct Bracket {
    double Gpos, Rpos;  // residual >= 0
    double Gneg, Rneg;  // residual <= 0
};

double NextTrial(SearchMethod method, const Bracket& b) {
    if (method == SearchMethod::Bisection) return (b.Gneg + b.Gpos) * 0.5;
    // Zero of the straight line through both ends: residuals 3 at 0 and -5 at 80 give -240 / -8 =
    // 30.
    return (b.Rneg * b.Gpos - b.Rpos * b.Gneg) / (b.Rneg - b.Rpos);
}

double FirstTrial(SearchMethod method, double R0, double R80) {
    if (method == SearchMethod::Bisection) return BisectionFirstTrial;
    return R0 * (-BracketHigh) / (R80 - R0);
}

// The sum is tested as well because two finite values can overflow when added.
bool HasFiniteValues(const SteadyOutputs& out) {
    return std::isfinite(out.glucose) && std::isfinite(out.specificInsulin) && std::isfinite(out.cPeptide) &&
           std::isfinite(out.insulinExcess) && std::isfinite(out.specificInsulin + out.insulinExcess);
}

void FormOutputs(const EngineState& state, double G, const TrialEvaluation& last, SteadyOutputs& out) {
    out.cPeptide = last.Y * CPeptidePerSecretion * CPeptideScale;
    out.glucose = G;
    // Recalculated from G, since after an exhausted pass G is one update ahead of the glucose that
    // gave last.T.
    out.insulinExcess = InsulinExcess(state, G, last.Y);
    out.specificInsulin = last.X;
}

}  // namespace

// On failure Y and T are already overwritten, while X and R keep their earlier values.
bool EvaluateTrialGlucose(const EngineState& state, double G, double alpha, double beta, double S, double K1, double K2,
                          TrialEvaluation& trial) {
    trial.Y = beta * SecretionCurve(alpha * G);
    trial.T = InsulinExcess(state, G, trial.Y);
    InsulinLevels levels;
    if (SolveSpecificInsulin(trial.Y, K1, K2, trial.T, levels) != NewtonConverged) return false;
    trial.X = levels.X;
    trial.R = GlucoseBalance(G, FixedGlucoseArgument, levels.m, levels.q, trial.T, K1, K2, S);
    return true;
}

namespace {

// Where a pass that used all its trials stands: the next trial glucose (never
// evaluated) and the last evaluation.
struct ExhaustedPass {
    double G = 0.0;
    TrialEvaluation last;
};

constexpr int PassExhausted = 1;  // not a search code: the pass ran out of trials

// One pass over the full bracket [0, 80] with the given method.
int SearchPass(EngineState& state, SearchMethod method, double alpha, double beta, double S, double K1, double K2,
               SteadyOutputs& out, ExhaustedPass& exhausted) {
    TrialEvaluation low, high, trial;
    if (!EvaluateTrialGlucose(state, BracketLow, alpha, beta, S, K1, K2, low) ||
        !EvaluateTrialGlucose(state, BracketHigh, alpha, beta, S, K1, K2, high))
        return SteadyInsulinNotSolved;
    if (!(low.R >= 0) || high.R > 0) return SteadyNoSignChange;

    Bracket bracket{BracketLow, low.R, BracketHigh, high.R};
    double G = FirstTrial(method, low.R, high.R);
    for (int counter = 1; counter <= TrialLimit; ++counter) {
        ++state.counters.searchTrials;
        if (!EvaluateTrialGlucose(state, G, alpha, beta, S, K1, K2, trial)) return SteadyInsulinNotSolved;
        // A balance that is not a number has no sign: no steady state, as at the bracket ends.
        if (std::isnan(trial.R)) return SteadyNoSignChange;
        // The not-a-number test must come first: this negated comparison would accept such a
        // residual as converged.
        if (!(std::fabs(trial.R) >= ResidualTolerance)) {
            FormOutputs(state, G, trial, out);
            return SteadyConverged;
        }
        if (trial.R < 0) {
            bracket.Gneg = G;
            bracket.Rneg = trial.R;
        } else {
            bracket.Gpos = G;
            bracket.Rpos = trial.R;
        }
        G = NextTrial(method, bracket);
    }
    exhausted = {G, trial};
    return PassExhausted;
}

}  // namespace

int SearchSteadyGlucose(EngineState& state, double alpha, double beta, double S, double K1, double K2,
                        SteadyOutputs& out) {
    ExhaustedPass exhausted;
    int code = SearchPass(state, SearchMethod::FalsePosition, alpha, beta, S, K1, K2, out, exhausted);
    if (code != PassExhausted) return code;

    ++state.counters.bisectionPasses;
    // Halving 80 sixty times leaves about 7e-17, so exhausting 250 trials here points to a
    // residual that stays outside the tolerance rather than to a bracket still wide.
    code = SearchPass(state, SearchMethod::Bisection, alpha, beta, S, K1, K2, out, exhausted);
    if (code != PassExhausted) return code;

    // The glucose is the last update's trial, never evaluated; the rest comes
    // from the evaluation before it.
    FormOutputs(state, exhausted.G, exhausted.last, out);
    return ResultIterationLimit;
}

int SolveSteadyState(EngineState& state, int /*rangeSelector*/, double b, double s, double k1, double k2) {
    ++state.counters.steadyStateCalls;
    state.ModelGlucose = EngineNoValue;
    state.ModelSpecificInsulin = EngineNoValue;
    state.ModelCPeptide = EngineNoValue;
    state.ModelInsulin = EngineNoValue;

    // The exponents add up to 1, so alpha * beta equals b up to rounding: b = 16 gives 2 and 8. A
    // negative b gives not-a-number and ends as SteadyNoSignChange.
    const double alpha = std::pow(b, AlphaExponent);
    const double beta = std::pow(b, BetaExponent);
    SteadyOutputs out;
    const int code = SearchSteadyGlucose(state, alpha, beta, s, k1, k2, out);
    if (code >= 1) return code;
    // Checked before the first write, so a rejected result leaves all four outputs at
    // EngineNoValue.
    if (!HasFiniteValues(out)) return SteadyNoSignChange;

    state.ModelGlucose = out.glucose;
    state.ModelSpecificInsulin = out.specificInsulin;
    state.ModelInsulin = out.specificInsulin + out.insulinExcess;
    state.ModelCPeptide = out.cPeptide;
    return code;
}

}  // namespace vemra
