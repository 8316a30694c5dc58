// The rounding error of a product without a fused multiply-add: for p = a * b
// rounded to nearest, a * b - p is itself a double, and Dekker's product finds
// it exactly with plain multiplications and additions.
//
// Veltkamp's split cuts each factor into a high part of 26 significant bits and
// a low part of 27 (the sign taking the place of the 53rd bit), so that every
// product of two parts is exact; the sums that follow are exact too. That holds
// while nothing overflows (the split multiplies by 2^27 + 1: |a| and |b| below
// 2^995) and nothing underflows (the error, near 2^-53 of |p|, stays a normal
// number: |p| above 2^-969), each operation rounded to double precision once,
// to nearest, as WebAssembly's and SSE2's are (not the x87's extended
// registers). There the result equals fma(a, b, -p) bit for bit.
#pragma once

namespace vemra {

struct SplitDouble {
    double high, low;
};

inline SplitDouble VeltkampSplit(double a) {
    constexpr double Splitter = 134217729.0;  // 2^27 + 1
    const double c = Splitter * a;
    const double high = c - (c - a);
    return {high, a - high};
}

inline double ProductErrorBySplit(double a, double b, double p) {
    const SplitDouble x = VeltkampSplit(a);
    const SplitDouble y = VeltkampSplit(b);
    return ((x.high * y.high - p) + x.high * y.low + x.low * y.high) + x.low * y.low;
}

}  // namespace vemra
