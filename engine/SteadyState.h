// The model's steady state for given beta-cell and sensitivity parameters: the
// glucose at which the glucose balance is zero, found by a bracketed search.
#pragma once

#include "engine/Engine.h"

namespace vemra {

// Search status codes; SolveSteadyState passes them on unchanged. A search
// that stops at its trial limit returns ResultIterationLimit.
inline constexpr int SteadyConverged = 0;
inline constexpr int SteadyNoSignChange = 11;
inline constexpr int SteadyInsulinNotSolved = 12;

// The model at one trial glucose.
struct TrialEvaluation {
    double R = 0.0;  // glucose balance residual
    double Y = 0.0;  // secretion term
    double T = 0.0;  // insulin excess
    double X = 0.0;  // specific insulin
};

struct SteadyOutputs {
    double glucose = 0.0;
    double specificInsulin = 0.0;
    double cPeptide = 0.0;
    double insulinExcess = 0.0;
};

// Evaluates the model at trial glucose G. Returns false when the insulin side
// did not converge, which ends the search.
bool EvaluateTrialGlucose(const EngineState& state, double G, double alpha, double beta, double S, double K1, double K2,
                          TrialEvaluation& trial);

// False position on [0, 80] mmol/l, then bisection from the full bracket.
// `out` is written only for SteadyConverged and ResultIterationLimit.
int SearchSteadyGlucose(EngineState& state, double alpha, double beta, double S, double K1, double K2,
                        SteadyOutputs& out);

// Resets the four model outputs of `state` to EngineNoValue, solves, and writes
// them for a code of 0 or below. A state whose values are not all finite
// numbers is no steady state (SteadyNoSignChange). b and s are fractions (1.0 = 100 %).
int SolveSteadyState(EngineState& state, int rangeSelector, double b, double s, double k1, double k2);

}  // namespace vemra
