/*
 * Checks how one entered number is converted to its quantity's first unit, judged against the
 * accepted range and explained to the user. CheckInput gives the status and the converted value,
 * and that status decides whether a missing-value message, a range message or nothing is shown.
 * The range message rounds its bounds for reading, so a value typed exactly as shown may still be
 * refused. AcceptedBoundTexts rounds inwards instead, so its bounds pass the check when read back.
 */
#include "engine/rules/InputCheck.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "CaseName.h"

namespace {

using vemra::rules::InputStatus;
using vemra::rules::Quantity;
using vemra::rules::Unit;

// An entry without a value is NaN. Zero and infinity count as entered values and come out as
// OutOfRange, not Missing.
constexpr double Nothing = std::numeric_limits<double>::quiet_NaN();

// One entered value and what the calculator makes of it. `message` is what
// the calculator shows (empty when the value is usable). A bound shown in
// the second unit is rounded, so the value at a rounded bound may still be
// out of range once converted.
struct InputCase {
    const char* name;
    Quantity quantity;
    Unit unit;
    double value;
    // First units per second unit: 90 mg/dl times 0.0555 is 4.995 mmol/l. With Unit::First the
    // factor is ignored, even when it is 0.
    double factor;
    InputStatus status;
    double firstUnitValue;
    const char* message;
};

// Picks the message from the status as a caller would. Usable falls to the default and gives an
// empty text.
std::string Message(const InputCase& c) {
    switch (vemra::rules::CheckInput(c.quantity, c.unit, c.value, c.factor).status) {
        case InputStatus::Missing:
            return std::string(vemra::rules::MissingMessage(c.quantity));
        case InputStatus::OutOfRange:
            return vemra::rules::RangeMessage(c.quantity, c.unit, c.factor).value_or("<none>");
        default:
            return {};
    }
}

class InputCheckTest : public testing::TestWithParam<InputCase> {};

TEST_P(InputCheckTest, StatusValueAndMessage) {
    const InputCase& c = GetParam();
    const auto checked = vemra::rules::CheckInput(c.quantity, c.unit, c.value, c.factor);
    EXPECT_EQ(checked.status, c.status);
    // A missing value stays NaN after the check, and NaN has to be tested with isnan because it
    // equals nothing.
    if (std::isnan(c.firstUnitValue)) {
        EXPECT_TRUE(std::isnan(checked.firstUnitValue));
    } else {
        // Exact equality works because the table writes converted values as the same product, such
        // as 54.1 * 0.0555, and so gets the same rounding. An out-of-range value is still
        // converted and returned.
        EXPECT_EQ(checked.firstUnitValue, c.firstUnitValue);
    }
    // The shown bound and the status may disagree. 400 / 6.945 is about 57.595 and is shown as
    // 57.6, yet 57.6 * 6.945 is about 400.03, so entering 57.6 is out of range and the message
    // still names 57.6 as the limit.
    EXPECT_EQ(Message(c), c.message);
}

// clang-format off
const InputCase InputCases[] = {
    {"GlucoseMissing", Quantity::Glucose, Unit::First, Nothing, 0.0555, InputStatus::Missing, Nothing,
     "A value for glucose must be specified"},
    {"GlucoseAtLowerBound", Quantity::Glucose, Unit::First, 3, 0.0555, InputStatus::Usable, 3, ""},
    {"GlucoseAtUpperBound", Quantity::Glucose, Unit::First, 25, 0.0555, InputStatus::Usable, 25, ""},
    {"GlucoseJustBelow", Quantity::Glucose, Unit::First, 2.9, 0.0555, InputStatus::OutOfRange, 2.9,
     "Glucose must be between 3 and 25 mmol/l"},
    {"GlucoseJustAbove", Quantity::Glucose, Unit::First, 25.1, 0.0555, InputStatus::OutOfRange, 25.1,
     "Glucose must be between 3 and 25 mmol/l"},
    {"GlucoseMgPerDlConverted", Quantity::Glucose, Unit::Second, 90, 0.0555, InputStatus::Usable, 90 * 0.0555, ""},
    {"GlucoseMgPerDlLowerBoundRounded", Quantity::Glucose, Unit::Second, 54.1, 0.0555, InputStatus::Usable, 54.1 * 0.0555, ""},
    {"GlucoseMgPerDlUpperBoundRounded", Quantity::Glucose, Unit::Second, 450.5, 0.0555, InputStatus::OutOfRange, 450.5 * 0.0555,
     "Glucose must be between 54.1 and 450.5 mg/dl"},
    {"InsulinMissing", Quantity::Insulin, Unit::First, Nothing, 6.945, InputStatus::Missing, Nothing,
     "A value for Insulin must be specified"},
    {"InsulinAtUpperBound", Quantity::Insulin, Unit::First, 400, 6.945, InputStatus::Usable, 400, ""},
    {"InsulinTooLow", Quantity::Insulin, Unit::First, 19.9, 6.945, InputStatus::OutOfRange, 19.9,
     "Insulin must be between 20 and 400 pmol/l"},
    {"InsulinAtLowerBound", Quantity::Insulin, Unit::First, 20, 6.945, InputStatus::Usable, 20, ""},
    {"InsulinMicroUnitsUpperBoundRounded", Quantity::Insulin, Unit::Second, 57.6, 6.945, InputStatus::OutOfRange, 57.6 * 6.945,
     "Insulin must be between 2.9 and 57.6 \u00b5U/ml"},
    {"InsulinOwnFactor", Quantity::Insulin, Unit::Second, 10, 10, InputStatus::Usable, 100, ""},
    {"InsulinZeroFactorHasNoBounds", Quantity::Insulin, Unit::Second, 10, 0, InputStatus::OutOfRange, 0, "<none>"},
    {"SpecificInsulinMissing", Quantity::SpecificInsulin, Unit::First, Nothing, 6.85, InputStatus::Missing,
     Nothing, "A value for specific insulin must be specified"},
    {"SpecificInsulinAtUpperBound", Quantity::SpecificInsulin, Unit::First, 300, 6.85, InputStatus::Usable, 300, ""},
    {"SpecificInsulinTooHigh", Quantity::SpecificInsulin, Unit::First, 300.1, 6.85, InputStatus::OutOfRange, 300.1,
     "Specific insulin must be between 20 and 300 pmol/l"},
    {"SpecificInsulinMicroUnitsLowerBoundRounded", Quantity::SpecificInsulin, Unit::Second, 2.9, 6.85, InputStatus::OutOfRange,
     2.9 * 6.85, "Specific insulin must be between 2.9 and 43.8 \u00b5U/ml"},
    {"CPeptideMissing", Quantity::CPeptide, Unit::First, Nothing, 0.333, InputStatus::Missing, Nothing,
     "A value for C-Peptide must be specified"},
    {"CPeptideAtLowerBound", Quantity::CPeptide, Unit::First, 0.2, 0.333, InputStatus::Usable, 0.2, ""},
    {"CPeptideAtUpperBound", Quantity::CPeptide, Unit::First, 3.5, 0.333, InputStatus::Usable, 3.5, ""},
    {"CPeptideTooHigh", Quantity::CPeptide, Unit::First, 3.51, 0.333, InputStatus::OutOfRange, 3.51,
     "C-Peptide must be between 0.2 and 3.5 nmol/l"},
    {"CPeptideNanogramsLowerBoundRounded", Quantity::CPeptide, Unit::Second, 0.6, 0.333, InputStatus::OutOfRange, 0.6 * 0.333,
     "C-Peptide must be between 0.6 and 10.5 ng/ml"},
    {"GlucoseZeroIsOutOfRangeNotMissing", Quantity::Glucose, Unit::First, 0, 0.0555, InputStatus::OutOfRange, 0,
     "Glucose must be between 3 and 25 mmol/l"},
    {"GlucoseMgPerDlJustBelow", Quantity::Glucose, Unit::Second, 54, 0.0555, InputStatus::OutOfRange, 54 * 0.0555,
     "Glucose must be between 54.1 and 450.5 mg/dl"},
    {"InsulinOwnFactorBoundsKeepTheirDecimal", Quantity::Insulin, Unit::Second, 50, 10, InputStatus::OutOfRange, 500,
     "Insulin must be between 2.0 and 40.0 \u00b5U/ml"},
    {"InsulinFirstUnitIgnoresAZeroFactor", Quantity::Insulin, Unit::First, 10, 0, InputStatus::OutOfRange, 10,
     "Insulin must be between 20 and 400 pmol/l"},
    {"CPeptideZeroFactorHasNoBounds", Quantity::CPeptide, Unit::Second, 3, 0, InputStatus::OutOfRange, 0, "<none>"},
    {"InfiniteValue", Quantity::Glucose, Unit::First, std::numeric_limits<double>::infinity(), 0.0555,
     InputStatus::OutOfRange, std::numeric_limits<double>::infinity(), "Glucose must be between 3 and 25 mmol/l"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Values, InputCheckTest, testing::ValuesIn(InputCases), vemra::test::CaseName());

// The separator applies to bounds that are computed. 3 / 0.0555 is about 54.05 and is written
// 54,1, while the first unit's 0.2 keeps its point even when a comma is asked for.
TEST(RangeMessage, SecondUnitBoundsUseTheGivenDecimalSeparator) {
    EXPECT_EQ(vemra::rules::RangeMessage(Quantity::Glucose, Unit::Second, 0.0555, ","),
              "Glucose must be between 54,1 and 450,5 mg/dl");
    // The first unit's bounds are written as the range states them.
    EXPECT_EQ(vemra::rules::RangeMessage(Quantity::CPeptide, Unit::First, 0.333, ","),
              "C-Peptide must be between 0.2 and 3.5 nmol/l");
}

}  // namespace

// A status's bounds in the second unit are true to the check: each, read back
// and checked as a value, is accepted, and it keeps at least three
// significant digits whatever the factor.
TEST(AcceptedBoundTexts, EveryValueBetweenTheBoundsIsAccepted) {
    struct Case {
        const char* name;
        Quantity quantity;
        double factor;
        const char* lower;
        const char* upper;
    };
    // The lower bound is rounded up and the upper one down. For insulin, 20 / 6.945 is about
    // 2.8798 and gives 2.88, and 400 / 6.945 is about 57.595 and gives 57.5, not 57.6. At least
    // one decimal is kept as well, so glucose's upper bound of about 450.45 has four digits,
    // 450.4. The extreme factors show that small bounds gain decimals, as in 0.0000200, and large
    // ones are written without an exponent.
    const Case cases[] = {
        {"GlucoseDefault", Quantity::Glucose, 0.0555, "54.1", "450.4"},
        {"InsulinDefault", Quantity::Insulin, 6.945, "2.88", "57.5"},
        {"SpecificInsulinDefault", Quantity::SpecificInsulin, 6.85, "2.92", "43.7"},
        {"CPeptideDefault", Quantity::CPeptide, 0.333, "0.601", "10.5"},
        {"InsulinHighestFactor", Quantity::Insulin, 1e6, "0.0000200", "0.000400"},
        {"InsulinLowestFactor", Quantity::Insulin, 1e-6, "20000000.0", "400000000.0"},
        {"CPeptideReciprocalFactor", Quantity::CPeptide, 3.003, "0.0667", "1.16"},
        {"GlucoseFactorOfOne", Quantity::Glucose, 1.0, "3.00", "25.0"},
    };
    for (const Case& c : cases) {
        const auto bounds = vemra::rules::AcceptedBoundTexts(c.quantity, Unit::Second, c.factor, ".");
        // Stops before the bounds are dereferenced, as the result may be empty.
        ASSERT_TRUE(bounds) << c.name;
        EXPECT_EQ(bounds->lower, c.lower) << c.name;
        EXPECT_EQ(bounds->upper, c.upper) << c.name;
        // Both texts go back through the same check a user's entry gets, which is what proves the
        // rounding direction. They were asked for with a point, the mark std::stod reads in the
        // default C locale.
        for (const std::string& bound : {bounds->lower, bounds->upper})
            EXPECT_EQ(vemra::rules::CheckInput(c.quantity, Unit::Second, std::stod(bound), c.factor).status,
                      InputStatus::Usable)
                << c.name << " " << bound;
    }
    // Here the separator reaches the first unit's bounds too: C-Peptide's 0.2 becomes 0,2, where
    // RangeMessage leaves the point.
    EXPECT_EQ(vemra::rules::AcceptedBoundTexts(Quantity::Glucose, Unit::Second, 0.0555, ",")->upper, "450,4");
    EXPECT_EQ(vemra::rules::AcceptedBoundTexts(Quantity::CPeptide, Unit::First, 0.333, ",")->lower, "0,2");
}
