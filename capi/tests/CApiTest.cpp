// libvemra through its C header: results, codes, bad arguments and many threads.
#include "vemra.h"

#include <dlfcn.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"

namespace {

// The expected numbers are the rounded results the library hands out: one decimal for %B, %S,
// glucose and the insulins, two for C-peptide. The comparison still allows a few units in the last
// place, because 102.8 has no exact binary form.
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
    // Ordered comparisons with NaN are false, so a test such as glucose <= 0 would not catch it.
    // This line holds the engine to refusing it explicitly.
    EXPECT_EQ(vemra_forward(NAN, 60, VEMRA_INSULIN, &b, &s), VEMRA_INVALID_INPUT);
    // 25.2 is itself refused, which makes the limit inclusive; the result text for this code says
    // "25.2 mmol/l or more".
    EXPECT_EQ(vemra_forward(25.2, 60, VEMRA_INSULIN, &b, &s), VEMRA_GLUCOSE_TOO_HIGH);
    // 7 lies outside the hormone kinds, so the call is refused before the engine runs, and both
    // outputs are filled with VEMRA_NO_VALUE on that path.
    EXPECT_EQ(vemra_forward(5, 60, 7, &b, &s), VEMRA_BAD_ARGUMENT);
    EXPECT_EQ(b, VEMRA_NO_VALUE);
    EXPECT_EQ(vemra_forward(5, 60, VEMRA_INSULIN, nullptr, &s), VEMRA_BAD_ARGUMENT);
    double g = 0, ins = 0, specIns = 0;
    // One null pointer among the four outputs is enough to refuse the call. The outputs that do
    // exist are still filled, which the check on g relies on.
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

// The exact code is left open and just has to differ from VEMRA_OK. The same inputs go through the
// single call and the vector form, since both must refuse them.
TEST_P(CApiNonFinite, ReverseFailsWithNoValue) {
    double g = 0, ins = 0, specIns = 0, cpep = 0;
    EXPECT_NE(vemra_reverse(GetParam().percentB, GetParam().percentS, &g, &ins, &specIns, &cpep), VEMRA_OK);
    // Equality with VEMRA_NO_VALUE also rules out NaN, because NaN compares unequal to everything,
    // itself included.
    for (const double output : {g, ins, specIns, cpep}) EXPECT_EQ(output, VEMRA_NO_VALUE);

    // The vector form takes its count by pointer, so with n at 1 the addresses of plain doubles
    // serve as arrays of one row.
    const int n = 1;
    // Starting at VEMRA_OK makes the check below fail if the vector form returns without writing a
    // code.
    int code = VEMRA_OK;
    vemra_reverse_n(&n, &GetParam().percentB, &GetParam().percentS, &g, &ins, &specIns, &cpep, &code);
    EXPECT_NE(code, VEMRA_OK);
    EXPECT_EQ(g, VEMRA_NO_VALUE);
}

// Both large inputs are finite doubles, as the largest is about 1.8e308. A check of the arguments
// for infinity alone would therefore let them through; it is the calculation that leaves the
// finite range.
INSTANTIATE_TEST_SUITE_P(Cases, CApiNonFinite,
                         testing::Values(NonFiniteCase{"HugeBetaCellFunction", 1e200, 100},
                                         NonFiniteCase{"LargestSensitivity", 100, 1e308}),
                         vemra::test::CaseName());

// Rows of every kind, and one of no kind, as the vector form takes them.
const std::vector<double> RowGlucose = {5.0, 8.6, 0, 12.3, 5.0, 5.0};
// Index k of the three vectors is one row, so they must keep the same length and order. The test
// of the first interface reads rows 3 to 5 by a fixed offset and depends on their positions too.
const std::vector<double> RowHormone = {60, 79.3, 60, 0.9, 0.6, 60};
const std::vector<int> RowKind = {VEMRA_INSULIN,   VEMRA_SPECIFIC_INSULIN, VEMRA_INSULIN,
                                  VEMRA_C_PEPTIDE, VEMRA_C_PEPTIDE,        7};

TEST(CApi, VectorFormsMatchOneByOneWithAKindPerRow) {
    const int n = static_cast<int>(RowGlucose.size());
    std::vector<double> b(n), s(n);
    std::vector<int> codes(n);
    vemra_forward_n(&n, RowGlucose.data(), RowHormone.data(), RowKind.data(), b.data(), s.data(), codes.data());
    for (int k = 0; k < n; ++k) {
        double b1, s1;
        // Exact equality is right here: the vector form calls vemra_forward for each row, so not
        // even the last bit may differ.
        EXPECT_EQ(codes[k], vemra_forward(RowGlucose[k], RowHormone[k], RowKind[k], &b1, &s1)) << k;
        EXPECT_EQ(b[k], b1) << k;
        EXPECT_EQ(s[k], s1) << k;
    }
    EXPECT_EQ(codes[4], VEMRA_OK);
    // Row 5 proves that the kind is read per row. It holds 5.0 and 60, which succeed as insulin,
    // so using kind[0] for it would give VEMRA_OK instead of a refusal.
    EXPECT_EQ(codes[5], VEMRA_BAD_ARGUMENT);
    std::vector<double> g(n), ins(n), specIns(n), cpep(n);
    // The forward results are fed straight back, including the rows that failed, and codes is
    // overwritten with the codes of the reverse. The check that follows is therefore about the
    // reverse of row 0.
    vemra_reverse_n(&n, b.data(), s.data(), g.data(), ins.data(), specIns.data(), cpep.data(), codes.data());
    EXPECT_EQ(codes[0], VEMRA_OK);
    const int negative = -1;
    // The sign of the count is tested before the arrays, and the function returns nothing, so with
    // a null codes array there is no result to compare. Returning at all is the test.
    vemra_forward_n(&negative, nullptr, nullptr, RowKind.data(), nullptr, nullptr, nullptr);  // refused, no crash
}

// A program linked against the first interface calls the vector form under
// VEMRA_1, which reads kind[0] for every row.
TEST(CApi, FirstInterfaceVectorFormKeepsOneKindForEveryRow) {
    using ForwardRows = void (*)(const int*, const double*, const double*, const int*, double*, double*, int*);
    // An ordinary reference to vemra_forward_n binds to the default version of the symbol. dlvsym
    // is needed to reach the older one by its version name, and it returns null if no loaded
    // library exports that version.
    const auto firstForm = reinterpret_cast<ForwardRows>(dlvsym(RTLD_DEFAULT, "vemra_forward_n", "VEMRA_1"));
    ASSERT_NE(firstForm, nullptr) << dlerror();
    // If both versions resolved to one address, the rest of the test would exercise the current
    // function and say nothing about the old one.
    ASSERT_NE(reinterpret_cast<void*>(firstForm), reinterpret_cast<void*>(&vemra_forward_n));
    const int n = 3;
    // A single int, not an array: a form that read kind[1] and kind[2] would run past it.
    const int kind = VEMRA_C_PEPTIDE;
    std::vector<double> b(n), s(n);
    std::vector<int> codes(n);
    // The offset of 3 selects the last three rows. RowKind is not used, so the last row, whose own
    // kind is the unknown 7, is calculated here as C-peptide with 60, like the comparison call
    // below.
    firstForm(&n, RowGlucose.data() + 3, RowHormone.data() + 3, &kind, b.data(), s.data(), codes.data());
    for (int k = 0; k < n; ++k) {
        double b1, s1;
        EXPECT_EQ(codes[k], vemra_forward(RowGlucose[3 + k], RowHormone[3 + k], kind, &b1, &s1)) << k;
        EXPECT_EQ(b[k], b1) << k;
    }
}

// Threads calling at once get exactly what one thread gets.
TEST(CApi, ConcurrentCallsAgreeWithSerialOnes) {
    std::vector<double> glucose, insulin;
    // Glucose takes 24 values, 3.5 to about 19.6, and insulin 11, 25 to 375, which makes 264 rows.
    // The next glucose step would be about 20.3, far enough from 20 that rounding in the repeated
    // addition cannot change the count.
    for (double g = 3.5; g <= 20; g += 0.7)
        for (double i = 25; i <= 380; i += 35) {
            glucose.push_back(g);
            insulin.push_back(i);
        }
    const std::size_t n = glucose.size();
    std::vector<double> serialB(n), serialS(n);
    std::vector<int> serialCode(n);
    // The reference results are finished before a thread starts, so they come from calls that had
    // no competition.
    for (std::size_t k = 0; k < n; ++k)
        serialCode[k] = vemra_forward(glucose[k], insulin[k], VEMRA_INSULIN, &serialB[k], &serialS[k]);

    constexpr int Threads = 4;
    // Each thread writes to its own inner vectors, and these have their full size before the
    // threads start. Nothing reallocates while they run, and the shared inputs are just read, so
    // the test needs no lock.
    std::vector<std::vector<double>> b(Threads, std::vector<double>(n)), s(Threads, std::vector<double>(n));
    std::vector<std::vector<int>> code(Threads, std::vector<int>(n));
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it while earlier threads run. The
    // rest is captured by reference, which holds because the threads are joined before those
    // variables go out of scope.
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t k = 0; k < n; ++k) {
                // With 264 rows, thread 1 starts at 1 * 264 / 4 = 66, runs to 263 and wraps to 0
                // through 65. Each thread covers every row once, while different threads work on
                // different inputs at the same time.
                const std::size_t row = (k + t * n / Threads) % n;  // each thread starts elsewhere
                code[t][row] = vemra_forward(glucose[row], insulin[row], VEMRA_INSULIN, &b[t][row], &s[t][row]);
            }
        });
    // Joining makes the threads' writes visible to the comparisons below. Destroying a thread that
    // is still joinable would end the program.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < Threads; ++t)
        for (std::size_t k = 0; k < n; ++k) {
            // ASSERT stops at the first difference, since a broken library could otherwise report
            // up to 4 * 264 rows.
            ASSERT_EQ(code[t][k], serialCode[k]) << t << " " << k;
            ASSERT_EQ(b[t][k], serialB[k]);
            ASSERT_EQ(s[t][k], serialS[k]);
        }
}

TEST(CApi, VersionIsTheProjectVersion) {
    // vemra_version joins three separate version numbers into one text. Comparing it with the
    // single text of the project version makes the two change together.
    EXPECT_STREQ(vemra_version(), VEMRA_PROJECT_VERSION);
}

// ---- The calculator's rules -------------------------------------------------

struct QuantityCase {
    const char* name;
    int quantity;
    const char* firstUnit;
    const char* secondUnit;
    // First units per one second unit: 90 mg/dl times 0.0555 is 4.995 mmol/l.
    double factor;
    // Both bounds are in the first unit, whichever unit a value was given in.
    double lower;
    double upper;
    // In the table the span runs from a third of the usual factor to three times it: 6.945 gives
    // 2.315 and 20.835. For specific insulin the lower end is cut to 2.28, as 6.85 / 3 is 2.2833.
    double lowestFactor;
    double highestFactor;
};

class CApiQuantity : public testing::TestWithParam<QuantityCase> {};

TEST_P(CApiQuantity, UnitsFactorAndRange) {
    const QuantityCase& c = GetParam();
    EXPECT_STREQ(vemra_unit_text(c.quantity, 0), c.firstUnit);
    EXPECT_STREQ(vemra_unit_text(c.quantity, 1), c.secondUnit);
    // The rule values are compared exactly, so the library must return the very doubles of these
    // literals. A bound worked out at run time, such as 3 * 0.0555, could differ in the last bit.
    EXPECT_EQ(vemra_default_factor(c.quantity), c.factor);
    EXPECT_EQ(vemra_lower_bound(c.quantity), c.lower);
    EXPECT_EQ(vemra_upper_bound(c.quantity), c.upper);
    EXPECT_EQ(vemra_lowest_factor(c.quantity), c.lowestFactor);
    EXPECT_EQ(vemra_highest_factor(c.quantity), c.highestFactor);
}

// The two escaped bytes are the micro sign in UTF-8. The U after them is no hexadecimal digit, so
// it ends the escape instead of becoming part of it.
const QuantityCase QuantityCases[] = {
    {"Glucose", VEMRA_QUANTITY_GLUCOSE, "mmol/l", "mg/dl", 0.0555, 3, 25, 0.0185, 0.1665},
    {"Insulin", VEMRA_QUANTITY_INSULIN, "pmol/l", "\xc2\xb5U/ml", 6.945, 20, 400, 2.315, 20.835},
    {"SpecificInsulin", VEMRA_QUANTITY_SPECIFIC_INSULIN, "pmol/l", "\xc2\xb5U/ml", 6.85, 20, 300, 2.28, 20.55},
    {"CPeptide", VEMRA_QUANTITY_C_PEPTIDE, "nmol/l", "ng/ml", 0.333, 0.2, 3.5, 0.111, 0.999},
};

INSTANTIATE_TEST_SUITE_P(Rules, CApiQuantity, testing::ValuesIn(QuantityCases), vemra::test::CaseName());

TEST(CApi, BadQuantitiesAndUnitsGiveNoRule) {
    // The valid quantities are 0 to 3, so these are the nearest values on either side. Numbers
    // come back as NaN and texts as null.
    for (int quantity : {-1, 4}) {
        EXPECT_EQ(vemra_unit_text(quantity, 0), nullptr) << quantity;
        EXPECT_TRUE(std::isnan(vemra_default_factor(quantity)));
        EXPECT_TRUE(std::isnan(vemra_lower_bound(quantity)));
        EXPECT_TRUE(std::isnan(vemra_upper_bound(quantity)));
        EXPECT_TRUE(std::isnan(vemra_lowest_factor(quantity)));
        EXPECT_TRUE(std::isnan(vemra_highest_factor(quantity)));
        EXPECT_EQ(vemra_input_message(quantity, VEMRA_INPUT_MISSING), nullptr);
    }
    EXPECT_EQ(vemra_unit_text(VEMRA_QUANTITY_GLUCOSE, 2), nullptr);
    EXPECT_EQ(vemra_unit_text(VEMRA_QUANTITY_GLUCOSE, -1), nullptr);
}

struct CheckCase {
    const char* name;
    int quantity;
    int unit;
    double value;
    // Matters just for unit 1; a value in the first unit is not converted.
    double factor;
    int check;
    double firstUnitValue;  // NaN: none
    // Null in the cases that expect VEMRA_BAD_ARGUMENT, where the message is not compared.
    const char* message;
};

class CApiCheckInput : public testing::TestWithParam<CheckCase> {};

TEST_P(CApiCheckInput, CodeValueAndMessage) {
    const CheckCase& c = GetParam();
    // No case expects 12345, so an output that the call leaves unwritten fails either branch
    // below.
    double value = 12345;
    const int check = vemra_check_input(c.quantity, c.unit, c.value, c.factor, &value);
    EXPECT_EQ(check, c.check);
    if (std::isnan(c.firstUnitValue)) {
        EXPECT_TRUE(std::isnan(value)) << value;
    } else {
        // Exact equality works because the table writes the expected value as the same product,
        // such as 90 * 0.0555, instead of its decimal result.
        EXPECT_EQ(value, c.firstUnitValue);
    }
    if (check != VEMRA_BAD_ARGUMENT) {
        EXPECT_STREQ(vemra_input_message(c.quantity, check), c.message);
    }
}

// A factor outside the outer limits is a bad argument, while one inside them but implausible for
// the quantity gets its own code and message; 18 is roughly 1 / 0.0555, the conversion turned
// round. Ranges apply after conversion: 60 µU/ml is 416.7 pmol/l and is refused, though 60 alone
// would lie within 20 to 400. The negative case has a negative value too, so the product, about
// 59.7, would look usable if the factor were not checked first.
const CheckCase CheckCases[] = {
    {"GlucoseUsable", VEMRA_QUANTITY_GLUCOSE, 0, 5.0, 0.0555, VEMRA_OK, 5.0, ""},
    {"GlucoseMgPerDl", VEMRA_QUANTITY_GLUCOSE, 1, 90, 0.0555, VEMRA_OK, 90 * 0.0555, ""},
    {"GlucoseMissing", VEMRA_QUANTITY_GLUCOSE, 0, NAN, 0.0555, VEMRA_INPUT_MISSING, NAN,
     "A value for glucose must be specified"},
    {"GlucoseTooHigh", VEMRA_QUANTITY_GLUCOSE, 0, 25.2, 0.0555, VEMRA_INPUT_OUT_OF_RANGE, 25.2,
     "Glucose must be between 3 and 25 mmol/l"},
    {"InsulinMicroUnitsOutOfRange", VEMRA_QUANTITY_INSULIN, 1, 60, 6.945, VEMRA_INPUT_OUT_OF_RANGE, 60 * 6.945,
     "Insulin must be between 20 and 400 pmol/l"},
    {"SpecificInsulinMissing", VEMRA_QUANTITY_SPECIFIC_INSULIN, 1, NAN, 6.85, VEMRA_INPUT_MISSING, NAN,
     "A value for specific insulin must be specified"},
    {"CPeptideTooLow", VEMRA_QUANTITY_C_PEPTIDE, 0, 0.1, 0.333, VEMRA_INPUT_OUT_OF_RANGE, 0.1,
     "C-Peptide must be between 0.2 and 3.5 nmol/l"},
    {"CPeptideMissingMessage", VEMRA_QUANTITY_C_PEPTIDE, 0, NAN, 0.333, VEMRA_INPUT_MISSING, NAN,
     "A value for C-Peptide must be specified"},
    {"BadQuantity", 4, 0, 5.0, 1, VEMRA_BAD_ARGUMENT, NAN, nullptr},
    {"NegativeFactor", VEMRA_QUANTITY_INSULIN, 1, -8.6, -6.945, VEMRA_BAD_ARGUMENT, NAN, nullptr},
    {"ZeroFactor", VEMRA_QUANTITY_INSULIN, 1, 8.6, 0, VEMRA_BAD_ARGUMENT, NAN, nullptr},
    {"FactorNotANumber", VEMRA_QUANTITY_C_PEPTIDE, 1, 2, NAN, VEMRA_BAD_ARGUMENT, NAN, nullptr},
    {"InfiniteFactor", VEMRA_QUANTITY_SPECIFIC_INSULIN, 1, 8.6, INFINITY, VEMRA_BAD_ARGUMENT, NAN, nullptr},
    {"SmallestFactor", VEMRA_QUANTITY_INSULIN, 1, 8.6, 5e-324, VEMRA_BAD_ARGUMENT, NAN, nullptr},
    {"HugeFactor", VEMRA_QUANTITY_INSULIN, 1, 8.6, 1e308, VEMRA_BAD_ARGUMENT, NAN, nullptr},
    {"FactorAtTheOuterLimit", VEMRA_QUANTITY_GLUCOSE, 1, 90, VEMRA_HIGHEST_FACTOR, VEMRA_FACTOR_OUT_OF_SPAN, NAN,
     "The conversion factor for glucose must be a number from 0.0185 to 0.1665 (mmol/l per mg/dl); the usual value "
     "is 0.0555"},
    {"GlucoseReciprocalFactor", VEMRA_QUANTITY_GLUCOSE, 1, 90, 18, VEMRA_FACTOR_OUT_OF_SPAN, NAN,
     "The conversion factor for glucose must be a number from 0.0185 to 0.1665 (mmol/l per mg/dl); the usual value "
     "is 0.0555"},
    {"CPeptideReciprocalFactor", VEMRA_QUANTITY_C_PEPTIDE, 1, 1, 3.003, VEMRA_FACTOR_OUT_OF_SPAN, NAN,
     "The conversion factor for C-peptide must be a number from 0.111 to 0.999 (nmol/l per ng/ml); the usual value "
     "is 0.333"},
    {"InsulinFactorJustBelowItsSpan", VEMRA_QUANTITY_INSULIN, 1, 10, 2.3149, VEMRA_FACTOR_OUT_OF_SPAN, NAN,
     "The conversion factor for insulin must be a number from 2.315 to 20.835 (pmol/l per \xc2\xb5U/ml); the usual "
     "value is 6.945"},
    {"InsulinFactorAtItsLowestEnd", VEMRA_QUANTITY_INSULIN, 1, 10, 2.315, VEMRA_OK, 10 * 2.315, ""},
    {"InsulinLaboratoryFactor", VEMRA_QUANTITY_INSULIN, 1, 10, 6.0, VEMRA_OK, 60, ""},
    {"SpecificInsulinFactorAtItsHighestEnd", VEMRA_QUANTITY_SPECIFIC_INSULIN, 1, 10, 20.55, VEMRA_OK, 10 * 20.55, ""},
    {"SpecificInsulinFactorJustAboveItsSpan", VEMRA_QUANTITY_SPECIFIC_INSULIN, 1, 10, 20.551, VEMRA_FACTOR_OUT_OF_SPAN,
     NAN,
     "The conversion factor for specific insulin must be a number from 2.28 to 20.55 (pmol/l per \xc2\xb5U/ml); the "
     "usual value is 6.85"},
    {"FactorOutOfSpanBeforeAMissingValue", VEMRA_QUANTITY_C_PEPTIDE, 1, NAN, 3.003, VEMRA_FACTOR_OUT_OF_SPAN, NAN,
     "The conversion factor for C-peptide must be a number from 0.111 to 0.999 (nmol/l per ng/ml); the usual value "
     "is 0.333"},
    {"BadFactorIgnoredInTheFirstUnit", VEMRA_QUANTITY_INSULIN, 0, 60, -1, VEMRA_OK, 60, ""},
    {"BadUnit", VEMRA_QUANTITY_INSULIN, 2, 60, 6.945, VEMRA_BAD_ARGUMENT, NAN, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Values, CApiCheckInput, testing::ValuesIn(CheckCases), vemra::test::CaseName());

TEST(CApi, CheckInputRefusesANullOutput) {
    EXPECT_EQ(vemra_check_input(VEMRA_QUANTITY_GLUCOSE, 0, 5.0, 0.0555, nullptr), VEMRA_BAD_ARGUMENT);
}

TEST(CApi, ResultTextsNameEveryCode) {
    EXPECT_STREQ(vemra_result_text(VEMRA_OK), "success");
    EXPECT_STREQ(vemra_result_text(VEMRA_GLUCOSE_TOO_HIGH), "glucose is 25.2 mmol/l or more");
    // One code can report two things: this text names both the solver's failure and an earlier
    // steady state that hit its iteration limit.
    EXPECT_STREQ(vemra_result_text(-25),
                 "the solver is not making progress, after a steady state stopped at its iteration limit");
    EXPECT_STREQ(vemra_result_text(VEMRA_BAD_ARGUMENT), "unknown result");
}

struct FormatCase {
    const char* name;
    double value;
    int decimals;
    // Counts the terminating NUL, whereas length does not: "102.8" has length 5 and needs a size
    // of 6.
    int size;
    int length;  // -1: refused
    const char* text;
};

class CApiFormatFixed : public testing::TestWithParam<FormatCase> {};

TEST_P(CApiFormatFixed, WritesTheDigitsOrRefuses) {
    const FormatCase& c = GetParam();
    char buffer[16] = "untouched";
    // The function takes size at its word and would write past the array if a case claimed more
    // than 16 bytes, so this must stop the test before the call.
    ASSERT_LE(c.size, static_cast<int>(sizeof buffer));
    EXPECT_EQ(vemra_format_fixed(c.value, c.decimals, buffer, c.size), c.length);
    if (c.length >= 0) {
        EXPECT_STREQ(buffer, c.text);
    }
}

// 1.25 is exact in binary, so it is a true tie and pins rounding away from zero; rounding to even
// would give 1.2. 99.5 gains a digit when rounded, so the room needed depends on the finished
// text. A value that is not finite is no refusal: it gives an empty text and length 0.
const FormatCase FormatCases[] = {
    {"OneDecimalHalfAwayFromZero", 1.25, 1, 16, 3, "1.3"},
    {"NoDecimals", 99.5, 0, 16, 3, "100"},
    {"NegativeDecimalsAreNone", 2.5, -1, 16, 1, "3"},
    {"NegativeZeroIsZero", -0.04, 1, 16, 3, "0.0"},
    {"ExactFit", 102.8, 1, 6, 5, "102.8"},
    {"NoRoomForTheNul", 102.8, 1, 5, -1, ""},
    {"MoreDecimalsThanRoom", 1.0, 1000000000, 16, -1, ""},
    {"ZeroSize", 1.0, 1, 0, -1, ""},
    {"NotFinite", NAN, 1, 16, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Values, CApiFormatFixed, testing::ValuesIn(FormatCases), vemra::test::CaseName());

TEST(CApi, FormatFixedRefusesANullBuffer) {
    EXPECT_EQ(vemra_format_fixed(1.0, 1, nullptr, 16), -1);
}

}  // namespace
