#include "engine/ExactProduct.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

namespace vemra {
namespace {

std::uint64_t Bits(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// Dekker's error against the fused multiply-add's, bit for bit, for the
// product and for the square of the first factor (one that does not overflow).
void ExpectSameErrorAsFma(double a, double b) {
    const double p = a * b;
    EXPECT_EQ(Bits(ProductErrorBySplit(a, b, p)), Bits(std::fma(a, b, -p))) << a << " * " << b;
    const double square = a * a;
    if (!std::isfinite(square)) return;
    EXPECT_EQ(Bits(ProductErrorBySplit(a, a, square)), Bits(std::fma(a, a, -square))) << a << " squared";
}

struct FactorsCase {
    const char* name;
    double a, b;
};
class ExactProductTest : public testing::TestWithParam<FactorsCase> {};

TEST_P(ExactProductTest, EqualsFusedMultiplyAdd) {
    ExpectSameErrorAsFma(GetParam().a, GetParam().b);
}

// Factors with every significant bit set, at the ends of the exact range, and
// products without a rounding error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExactProductTest,
    testing::Values(FactorsCase{"AllBitsSquared", 1 - 0x1p-53, 1 - 0x1p-53},
                    FactorsCase{"LargestOddInteger", 0x1p53 - 1, 0x1p53 - 1},
                    FactorsCase{"AllBitsTimesOneAndAHalf", 0x1.fffffffffffffp0, 1.5},
                    FactorsCase{"NegativeFactor", -0x1.5555555555555p3, 0x1.3333333333333p-2},
                    FactorsCase{"BothNegative", -0x1.fffffffffffffp10, -0x1.0000000000001p5},
                    FactorsCase{"NoRoundingError", 60.0, 0.25}, FactorsCase{"Zero", 0.0, 0x1.fffffffffffffp3},
                    FactorsCase{"NearTheSplitsOverflow", 0x1.fffffffffffffp994, 0x1.fffffffffffffp-1},
                    FactorsCase{"NearTheErrorsUnderflow", 0x1.fffffffffffffp-484, 0x1.fffffffffffffp-484}),
    [](const testing::TestParamInfo<FactorsCase>& info) { return info.param.name; });

// Random factors spread over the exact range in magnitude, and squares of
// numbers such as the Newton iterates (the engine squares, cubes and takes the
// fourth power of them).
TEST(ExactProduct, EqualsFusedMultiplyAddOverTheExactRange) {
    std::mt19937_64 rng(20270104);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(-480, 490);
    std::bernoulli_distribution negative(0.5);
    for (int k = 0; k < 200000; ++k) {
        const double a = std::ldexp(mantissa(rng), exponent(rng)) * (negative(rng) ? -1 : 1);
        const double b = std::ldexp(mantissa(rng), exponent(rng));
        ExpectSameErrorAsFma(a, b);
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
}  // namespace vemra
