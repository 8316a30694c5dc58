// Public face of the model engine: the two calculations and what they share.
//
// The engine is plain C++ on doubles. Each entry point exists twice: once on
// the process-wide work area (the form the component server calls; calls must
// not overlap), and once on a work area that the caller owns, so that several
// threads or workers can each run their own engine at the same time.
#pragma once

#include <cstdint>

namespace vemra {

// The engine's own "no value" marker in every output.
inline constexpr double EngineNoValue = -999.0;

// %B and %S are percentages of the healthy reference; the model works on fractions.
inline constexpr double PercentToFraction = 0.01;
inline constexpr double FractionToPercent = 100.0;

// Which hormone was measured with glucose.
enum class HormoneKind : std::int32_t { Insulin = -1, SpecificInsulin = 0, CPeptide = 1 };

// Every named result code of the calculator, in one place.
//
// An unscoped enumeration with a fixed type: the engine composes codes by
// arithmetic and returns them as int, so its names convert to int where they
// are used. The engine's entry points return ResultOk, the codes named here
// from -2 to -21, and codes composed from them: -(i + t), with i the solver's
// stop reason (2, 3, 4) or a failed steady state (11, 12), and t the solve
// status (0 or 21). No code reports success unless every output is a finite
// number. The codes from -100 down never come from the engine: the C library
// answers a bad argument with ResultBadArgument, and a row whose entered value
// is missing or outside its accepted range gets ResultInputMissing or
// ResultInputOutOfRange before it reaches the engine.
enum ResultCode : std::int32_t {
    ResultOk = 0,
    ResultEvaluationLimit = -2,       // the solver reached its limit of evaluations
    ResultToleranceTooSmall = -3,     // the solver's tolerance allows no further progress
    ResultNoProgress = -4,            // the solver is not making progress
    ResultResidualTooLarge = -5,      // forward: converged, residual above 0.05
    ResultInvalidInput = -6,          // negative, zero (forward) or not a number
    ResultGlucoseTooHigh = -7,        // forward: glucose at or above 25.2 mmol/l
    ResultNonPositiveSolution = -8,   // forward: converged to %B or %S <= 0 or not finite
    ResultNoSignChange = -11,         // no steady state: the glucose balance keeps its sign
    ResultInsulinNotConverged = -12,  // no steady state: the insulin equation did not converge
    ResultIterationLimit = -21,       // steady state stopped at its trial limit
    ResultBadArgument = -100,         // the C library refuses an argument
    ResultInputMissing = -101,        // a row's value: nothing entered
    ResultInputOutOfRange = -102,     // a row's value: outside the accepted range
};

// Diagnostics only: counts that benchmarks read. Nothing in the model reads them.
struct EngineCounters {
    std::uint64_t steadyStateCalls = 0;
    std::uint64_t searchTrials = 0;     // trial glucose evaluations after the bracket ends
    std::uint64_t bisectionPasses = 0;  // searches whose false-position pass ran out
    std::uint64_t cornerFallbacks = 0;  // forward calls whose direct attempt failed
};

// The engine's work area: targets, kind, solver status, steady-state outputs
// and model constants. Zero until an entry point sets it.
struct EngineState {
    HormoneKind Kind{};
    double TargetGlucose = 0.0;
    double TargetHormone = 0.0;
    std::int32_t RangeSet = 0;
    std::int32_t SolveStatus = 0;
    double ModelGlucose = 0.0;
    double ModelInsulin = 0.0;
    double ModelSpecificInsulin = 0.0;
    double ModelCPeptide = 0.0;
    double K1 = 0.0;
    double K2 = 0.0;
    double ModelFactor = 0.0;
    double ModelRate = 0.0;
    EngineCounters counters;
};

// The one work area of this process, used by the entry points without a state argument.
EngineState& ProcessEngineState();

// Sets the model constants K1, K2, ModelFactor and ModelRate.
void InitConstants(EngineState& state);

// x to `decimals` places; an exact half of the scaled double goes down.
double RoundTo(double x, int decimals);

// %B and %S (percent) -> steady-state glucose (mmol/l), insulin and specific
// insulin (pmol/l), C-peptide (nmol/l). Every output is written on every path.
int CalcReverse(double percentB, double percentS, double& glucose, double& insulin, double& specificInsulin,
                double& cPeptide);
int CalcReverse(EngineState& state, double percentB, double percentS, double& glucose, double& insulin,
                double& specificInsulin, double& cPeptide);

// Glucose (mmol/l) and one hormone (pmol/l, or nmol/l for C-peptide) -> %B and
// %S (percent). Both outputs are written on every path.
int CalcForward(double glucose, double hormone, HormoneKind kind, double& percentB, double& percentS);
int CalcForward(EngineState& state, double glucose, double hormone, HormoneKind kind, double& percentB,
                double& percentS);

}  // namespace vemra
