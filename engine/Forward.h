// Pieces of the forward calculation that tools and tests reach directly.
#pragma once

#include "engine/Engine.h"

namespace vemra {

// Outcome of one run of the nonlinear solver on the targets in a work area.
struct SolverRun {
    int info = 0;         // the solver's termination code
    int solveStatus = 0;  // 21 when the latest steady state stopped at its trial limit
    double b = 0.0;       // %B as a fraction
    double s = 0.0;       // %S as a fraction
    double glucoseResidual = 0.0;
    double hormoneResidual = 0.0;
};

// Solves for the %B and %S (fractions) whose steady state reproduces the target
// glucose and hormone of `kind`, from the start point (startB, startS), with
// the solver's relative tolerance `tol`.
SolverRun SolveForTargets(EngineState& state, HormoneKind kind, double targetGlucose, double targetHormone,
                          double startB, double startS, double tol);

// The solver's relative tolerance for a start point: 1e-4 / (2 max(b, s)),
// never below the square root of the machine precision.
double SolverTolerance(double startB, double startS);

// Where the grid is read for the start point of targets (glucose, hormone):
// the targets themselves, or moved by the start shift where a rule holds.
struct LookupPoint {
    double glucose;
    double hormone;
};
LookupPoint StartLookupPoint(HormoneKind kind, double targetGlucose, double targetHormone);

}  // namespace vemra
