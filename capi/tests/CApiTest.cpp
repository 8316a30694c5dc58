// libvemra through its C header: results, codes, bad arguments and many threads.
#include "vemra.h"

#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(CApi, ForwardAndReverseGiveTheCalculatorsNumbers) {
    double b = 0, s = 0;
    EXPECT_EQ(vemra_forward(5.0, 60, VEMRA_INSULIN, &b, &s), VEMRA_OK);
    EXPECT_DOUBLE_EQ(b, 102.8);
    EXPECT_DOUBLE_EQ(s, 89.2);

    double g = 0, ins = 0, specIns = 0, cpep = 0;
    EXPECT_EQ(vemra_reverse(100, 100, &g, &ins, &specIns, &cpep), VEMRA_OK);
    EXPECT_DOUBLE_EQ(g, 4.9);
    EXPECT_DOUBLE_EQ(ins, 53.8);
    EXPECT_DOUBLE_EQ(specIns, 46.9);
    EXPECT_DOUBLE_EQ(cpep, 0.46);
}

TEST(CApi, FailuresReturnTheirCodeAndNoValue) {
    double b = 0, s = 0;
    EXPECT_EQ(vemra_forward(0, 60, VEMRA_INSULIN, &b, &s), VEMRA_INVALID_INPUT);
    EXPECT_EQ(s, VEMRA_NO_VALUE);
    EXPECT_EQ(vemra_forward(NAN, 60, VEMRA_INSULIN, &b, &s), VEMRA_INVALID_INPUT);
    EXPECT_EQ(vemra_forward(25.2, 60, VEMRA_INSULIN, &b, &s), VEMRA_GLUCOSE_TOO_HIGH);
    EXPECT_EQ(vemra_forward(5, 60, 7, &b, &s), VEMRA_BAD_ARGUMENT);
    EXPECT_EQ(b, VEMRA_NO_VALUE);
    EXPECT_EQ(vemra_forward(5, 60, VEMRA_INSULIN, nullptr, &s), VEMRA_BAD_ARGUMENT);
    double g = 0, ins = 0, specIns = 0;
    EXPECT_EQ(vemra_reverse(100, 100, &g, &ins, &specIns, nullptr), VEMRA_BAD_ARGUMENT);
    EXPECT_EQ(g, VEMRA_NO_VALUE);
}

// Inputs whose steady state is not a finite number fail; no output holds a
// number that is not one.
struct NonFiniteCase {
    const char* name;
    double percentB, percentS;
};
class CApiNonFinite : public testing::TestWithParam<NonFiniteCase> {};

TEST_P(CApiNonFinite, ReverseFailsWithNoValue) {
    double g = 0, ins = 0, specIns = 0, cpep = 0;
    EXPECT_NE(vemra_reverse(GetParam().percentB, GetParam().percentS, &g, &ins, &specIns, &cpep), VEMRA_OK);
    for (const double output : {g, ins, specIns, cpep}) EXPECT_EQ(output, VEMRA_NO_VALUE);

    const int n = 1;
    int code = VEMRA_OK;
    vemra_reverse_n(&n, &GetParam().percentB, &GetParam().percentS, &g, &ins, &specIns, &cpep, &code);
    EXPECT_NE(code, VEMRA_OK);
    EXPECT_EQ(g, VEMRA_NO_VALUE);
}

INSTANTIATE_TEST_SUITE_P(Cases, CApiNonFinite,
                         testing::Values(NonFiniteCase{"HugeBetaCellFunction", 1e200, 100},
                                         NonFiniteCase{"LargestSensitivity", 100, 1e308}),
                         [](const testing::TestParamInfo<NonFiniteCase>& info) { return info.param.name; });

TEST(CApi, VectorFormsMatchOneByOne) {
    const std::vector<double> glucose = {5.0, 8.6, 0, 12.3};
    const std::vector<double> hormone = {60, 79.3, 60, 140};
    const int n = static_cast<int>(glucose.size());
    std::vector<double> b(n), s(n);
    std::vector<int> codes(n);
    const int kind = VEMRA_SPECIFIC_INSULIN;
    vemra_forward_n(&n, glucose.data(), hormone.data(), &kind, b.data(), s.data(), codes.data());
    for (int k = 0; k < n; ++k) {
        double b1, s1;
        EXPECT_EQ(codes[k], vemra_forward(glucose[k], hormone[k], kind, &b1, &s1));
        EXPECT_EQ(b[k], b1);
        EXPECT_EQ(s[k], s1);
    }
    std::vector<double> g(n), ins(n), specIns(n), cpep(n);
    vemra_reverse_n(&n, b.data(), s.data(), g.data(), ins.data(), specIns.data(), cpep.data(), codes.data());
    EXPECT_EQ(codes[0], VEMRA_OK);
    const int negative = -1;
    vemra_forward_n(&negative, nullptr, nullptr, &kind, nullptr, nullptr, nullptr);  // refused, no crash
}

// Threads calling at once get exactly what one thread gets.
TEST(CApi, ConcurrentCallsAgreeWithSerialOnes) {
    std::vector<double> glucose, insulin;
    for (double g = 3.5; g <= 20; g += 0.7)
        for (double i = 25; i <= 380; i += 35) {
            glucose.push_back(g);
            insulin.push_back(i);
        }
    const std::size_t n = glucose.size();
    std::vector<double> serialB(n), serialS(n);
    std::vector<int> serialCode(n);
    for (std::size_t k = 0; k < n; ++k)
        serialCode[k] = vemra_forward(glucose[k], insulin[k], VEMRA_INSULIN, &serialB[k], &serialS[k]);

    constexpr int Threads = 4;
    std::vector<std::vector<double>> b(Threads, std::vector<double>(n)), s(Threads, std::vector<double>(n));
    std::vector<std::vector<int>> code(Threads, std::vector<int>(n));
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t row = (k + t * n / Threads) % n;  // each thread starts elsewhere
                code[t][row] = vemra_forward(glucose[row], insulin[row], VEMRA_INSULIN, &b[t][row], &s[t][row]);
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < Threads; ++t)
        for (std::size_t k = 0; k < n; ++k) {
            ASSERT_EQ(code[t][k], serialCode[k]) << t << " " << k;
            ASSERT_EQ(b[t][k], serialB[k]);
            ASSERT_EQ(s[t][k], serialS[k]);
        }
}

TEST(CApi, VersionMatchesTheHeader) {
    EXPECT_STREQ(vemra_version(), "1.0.0");
}

}  // namespace
