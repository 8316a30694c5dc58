#include "engine/OrganFlux.h"

#include <algorithm>
#include <cmath>

#include "engine/ExactProduct.h"

namespace vemra {
namespace {

// Secretion curve.
constexpr double HillExponent = 3.1550497;
constexpr double SecretionMaximum = 1254.639;
constexpr double HalfMaximumPoint = 10.0;

// Removal terms of glucose alone.
constexpr double TanhRemovalScale = 0.5;
constexpr double TanhRemovalRate = 0.4045365;
constexpr double SaturatingRemovalMaximum = 0.5;
constexpr double SaturatingRemovalHalf = 7.786689210985906;

// Insulin-dependent removal.
constexpr double RemovalSignalHalf = 251.96889168;
constexpr double RemovalBasal = 0.0272484;
constexpr double RemovalMaximum = 19.171071;
constexpr double RemovalGlucoseHalf = 7.7866865;  // distinct from SaturatingRemovalHalf

// Production.
constexpr double ProductionSignalRate = 0.0029573405646865863;
constexpr double ProductionGlucoseFraction = 0.885;
constexpr double ProductionGlucoseHalf = 8.899073383983891;
constexpr double ProductionMaximum = 2.1536014;

// Insulin excess fraction e / (e + 0.0095), e = T * 1.92e-6.
constexpr double ExcessScale = 1.92e-6;
constexpr double ExcessHalf = 0.0095;

// Signal scales.
constexpr double ProductionSignalScale = 0.040766494;
constexpr double RemovalSignalScale = 0.536720754;

// Quartic in specific insulin.
constexpr double HalfSaturationBase = 6718.75;
constexpr double QuarticLeading = 0.14625;
constexpr double QuarticLeadingTimesFour = 0.585;
constexpr double Clearance = 0.825;
constexpr double SecondClearance = 0.539;
constexpr double SecondRate = 0.33;
constexpr double FirstRate = 5.5;
constexpr double Transfer = 0.098;
constexpr double ReturnRate = 0.15;
constexpr double K2Transfer = 0.03234;
constexpr double A2Offset = 2.6249999999999996;  // one unit in the last place below 2.625
constexpr double A3Offset = 2.7749999999999995;  // one unit in the last place below 2.775
constexpr double InverseClearance = 1.2121212121212122;

constexpr double NewtonTolerance = 0.000072;
constexpr int NewtonStepLimit = 100;

// x squared, cubed and to the fourth, each the double nearest the exact power.
//
// The square x * x is one correctly rounded product: the very instruction the
// compiler has always emitted for pow(x, 2). The cube and fourth power come
// from the square's exact split x^2 = p + e (e = fma(x, x, -p) is exact):
// x^3 = p x + e x and x^4 = p^2 + 2 p e + e^2, with p x and p^2 again split
// exactly by fma. The parts left out or rounded (e x rounded, e^2 dropped)
// are below 2^-104 of the power, so the final sum is the correctly rounded
// power except for values within 2^-104 of a rounding boundary. The library's
// pow is not correctly rounded (within 0.52 units in the last place): over
// the engine's calls it differs from these in the last bit about once in
// 1,200 calls, where two plain products (x^2 x, x^2 x^2) differ in a quarter
// and a half of them. Such a last-bit difference reaches the Newton step of
// the specific-insulin solve only; the sweep over every input the calculator
// accepts (engine_sweep, compared with the outputs of the pow form) shows no
// shown digit moving and the same number of steady-state solves.
//
// std::fma is a library call on processors that the build does not assume to
// have the instruction; where the compiler can pick the routine at load time,
// the Newton loop is also built with the instruction inlined. Both give the
// same bits: a fused multiply-add is correctly rounded by definition, and
// -ffp-contract=off keeps the compiler from fusing anything else.
//
// WebAssembly has no fused multiply-add at all: std::fma there is a software
// routine, slower than the rest of the Newton step together. It takes Dekker's
// product instead (ExactProduct.h), the same exact error from plain products
// and sums, so the bits are those of fma: every split and error here is exact
// for iterates of magnitude 0 or 2^-242 to 2^497 (levels of specific insulin in
// pmol/l lie far inside), and where a power overflows its error is not used.
// Chosen at compile time: the split is slower than the instruction, and needs
// every operation rounded to double once, which x87 arithmetic does not give.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
#define VEMRA_FMA_CLONES __attribute__((target_clones("fma", "default")))
#define VEMRA_INLINED_INTO_CLONES __attribute__((always_inline)) inline
#else
#define VEMRA_FMA_CLONES
#define VEMRA_INLINED_INTO_CLONES
#endif

// a * b - p exactly, for p = a * b rounded.
VEMRA_INLINED_INTO_CLONES double ProductError(double a, double b, double p) {
#if defined(__wasm__)
    return ProductErrorBySplit(a, b, p);
#else
    return std::fma(a, b, -p);
#endif
}

struct Powers {
    double square, cube, fourth;
};

VEMRA_INLINED_INTO_CLONES Powers SmallPowers(double x) {
    const double p = x * x;
    const double e = ProductError(x, x, p);
    const double cubeHigh = p * x;
    const double cubeLow = ProductError(p, x, cubeHigh) + e * x;
    const double fourthHigh = p * p;
    const double fourthLow = ProductError(p, p, fourthHigh) + 2 * p * e;
    // A power that overflows stays infinite, as pow's does, rather than
    // turning into infinity minus infinity.
    return {p, std::isfinite(cubeHigh) ? cubeHigh + cubeLow : cubeHigh,
            std::isfinite(fourthHigh) ? fourthHigh + fourthLow : fourthHigh};
}

double ExcessFraction(double T) {
    const double e = T * ExcessScale;
    return e / (e + ExcessHalf);
}

}  // namespace

double SecretionCurve(double x) {
    const double p = std::pow(x, HillExponent);
    return p * SecretionMaximum / (std::pow(HalfMaximumPoint, HillExponent) + p);
}

double TanhRemoval(double G) {
    return TanhRemovalScale * std::tanh(G * TanhRemovalRate);
}

double SaturatingRemoval(double G) {
    return G * SaturatingRemovalMaximum / (G + SaturatingRemovalHalf);
}

double ThresholdLoss(double G) {
    const double* x = ThresholdLossGlucose;
    const double* y = ThresholdLossValue;
    constexpr int last = ThresholdLossPoints - 1;
    if (!(G > x[0])) return y[0];
    // The segment ends at the first breakpoint at or above G (binary search
    // over the sorted breakpoints); at or above the last breakpoint the last
    // segment is extended.
    const int k = G < x[last] ? static_cast<int>(std::lower_bound(x + 1, x + last, G) - x) : last;
    const double u = (G - x[k - 1]) / (x[k] - x[k - 1]);
    return (1 - u) * y[k - 1] + u * y[k];
}

double ProductionTerm(double g, double Zp) {
    return (1 - std::tanh(Zp * ProductionSignalRate)) *
           (1 - g * ProductionGlucoseFraction / (g + ProductionGlucoseHalf)) * ProductionMaximum;
}

double InsulinDependentRemoval(double g, double Zu) {
    const double z = Zu / (Zu + RemovalSignalHalf);
    return (z * z + RemovalBasal) * g * RemovalMaximum / (g + RemovalGlucoseHalf);
}

double GlucoseBalance(double G, double g, double m, double q, double T, double K1, double K2, double S) {
    const double d = T * ExcessScale + ExcessHalf;
    const double Zp = (q + (K2 - q) * T * ExcessScale / d) * S * ProductionSignalScale;
    const double P = ProductionTerm(g, Zp);
    const double Zu = (m + (K1 - m) * T * ExcessScale / d) * S * RemovalSignalScale;
    const double U = InsulinDependentRemoval(g, Zu);
    const double Qt = TanhRemoval(G);
    const double Rs = SaturatingRemoval(G);
    const double O = ThresholdLoss(G);
    return P - U - Rs - Qt - O;
}

VEMRA_FMA_CLONES int SolveSpecificInsulin(double Y, double K1, double K2, double T, InsulinLevels& levels) {
    const double L = HalfSaturationBase / (1 - ExcessFraction(T));

    const double h1 = K1 * FirstRate;
    const double h2 = K2 * SecondRate;
    const double w = (h1 + h2) * Transfer;
    const double j = K1 * SecondClearance;
    const double v = L * Clearance;

    const double A0 = std::pow(L, 3) * Y * (-Clearance);
    const double A1 = (((v + j) * K2 * SecondRate + v * K1 * FirstRate) * Transfer - (v * 3 + j) * Y +
                       ((K2 * K2Transfer - Y) + v) * L * ReturnRate) *
                      L;
    const double A2 =
        ((w + w) - (Y + Y) + L * A2Offset) * L * ReturnRate + (((v + v) + j) * (h1 + h2) * Transfer - (v * 3 + j) * Y);
    const double A3 = (((h1 + h1) + h2) * Transfer - Y + L * A3Offset) * ReturnRate + (w - Y) * Clearance;

    double x = Y * Y;
    int status = NewtonConverged;
    for (int step = 1;;) {
        const Powers powers = SmallPowers(x);
        const double x2 = powers.square;
        const double x3 = powers.cube;
        const double x4 = powers.fourth;
        const double f = x4 * QuarticLeading + (((x2 * A2 + x3 * A3) + x * A1) + A0);
        const double df = ((A2 * x * 2 + x2 * A3 * 3) + A1) + x3 * QuarticLeadingTimesFour;
        const double delta = f / df;
        if (!(std::fabs(delta) >= NewtonTolerance)) break;
        x = x - delta;
        if (++step > NewtonStepLimit) {
            status = NewtonNotConverged;
            break;
        }
    }

    levels.X = x;
    levels.m = K1 * x / (L + x);
    levels.n = x + (levels.m * SecondClearance + x * ReturnRate) * InverseClearance;
    levels.q = K2 * levels.n / (L + levels.n);
    return status;
}

}  // namespace vemra
