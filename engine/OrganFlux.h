// The model's organ flux equations at steady state: secretion, the insulin
// side (a quartic in specific insulin solved by Newton's method) and the net
// glucose balance. Pure functions of their arguments, evaluated in IEEE double
// precision with each formula's terms in the order written here: another order
// (or a fused multiply-add) changes the last bits of a result, and those can
// move a digit the calculator shows.
#pragma once

namespace vemra {

// Levels derived from the specific-insulin root.
struct InsulinLevels {
    double X = 0.0;  // specific insulin, pmol/l
    double n = 0.0;
    double m = 0.0;
    double q = 0.0;
};

inline constexpr int NewtonConverged = 0;
inline constexpr int NewtonNotConverged = 1;

// Hill function of a scaled glucose x >= 0: 0 at 0, 627.3195 at 10, towards 1254.639.
double SecretionCurve(double x);

double TanhRemoval(double G);
double SaturatingRemoval(double G);
double ThresholdLoss(double G);
double ProductionTerm(double g, double Zp);
double InsulinDependentRemoval(double g, double Zu);

// Production minus removal at trial glucose G; positive when production exceeds removal.
double GlucoseBalance(double G, double g, double m, double q, double T, double K1, double K2, double S);

// Solves the quartic in specific insulin for secretion term Y and insulin excess
// T. Returns NewtonConverged or NewtonNotConverged; `levels` is written either way.
int SolveSpecificInsulin(double Y, double K1, double K2, double T, InsulinLevels& levels);

// The piecewise-linear threshold loss: breakpoints (mmol/l) and values.
inline constexpr int ThresholdLossPoints = 105;
extern const double ThresholdLossGlucose[ThresholdLossPoints];
extern const double ThresholdLossValue[ThresholdLossPoints];

}  // namespace vemra
