/*
 * Tests the rule tables that give each quantity its conversion factor, units and spellings. Two
 * parameterised tests take their rows from the const arrays below them: one hands lookup functions
 * numbers that name no quantity, the other holds factors against the span a quantity allows. The
 * plain tests work out the expected span from the default factor, compare whole refusal texts and
 * walk the value units' numbers there and back. Loops over QuantityRules take in a new table row
 * by themselves, while the factor rows and the texts are written out by hand.
 */
#include "engine/rules/InputCheck.h"
#include "engine/rules/Quantities.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "CaseName.h"

namespace {

using vemra::rules::Quantity;

// A number that names no quantity, as a caller's integer cast to Quantity
// brings it, is refused by every rule that looks the quantity up.
struct LookupCase {
    const char* name;
    // Puts each lookup behind one signature, so that functions with different further arguments
    // and results run through the same test.
    std::function<void(Quantity)> lookUp;
};

class QuantityLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(QuantityLookup, RefusesANumberThatNamesNoQuantity) {
    // -1 tries the lower bound. QuantityCount tries the upper one, where a comparison with <= in
    // place of < would let it through.
    for (const int number : {-1, vemra::rules::QuantityCount, 9}) {
        EXPECT_THROW(GetParam().lookUp(static_cast<Quantity>(number)), std::out_of_range) << number;
    }
    // A lookup that threw for whatever it was given would pass the loop above, so a real quantity
    // has to go through as well.
    EXPECT_NO_THROW(GetParam().lookUp(Quantity::CPeptide));
}

// The further arguments are ones the functions accept, such as number 0 for ValueUnitNumbered, so
// an out_of_range can come from the quantity alone. The results are cast to void because just the
// throw counts.
const LookupCase LookupCases[] = {
    {"RuleFor", [](Quantity q) { (void)vemra::rules::RuleFor(q); }},
    {"MissingMessage", [](Quantity q) { (void)vemra::rules::MissingMessage(q); }},
    {"RangeMessage", [](Quantity q) { (void)vemra::rules::RangeMessage(q, vemra::rules::Unit::Second, 2.0); }},
    {"CheckInput", [](Quantity q) { (void)vemra::rules::CheckInput(q, vemra::rules::Unit::First, 1.0, 1.0); }},
    {"FactorSpanOf", [](Quantity q) { (void)vemra::rules::FactorSpanOf(q); }},
    {"FactorRefusal", [](Quantity q) { (void)vemra::rules::FactorRefusal(q); }},
    {"ValueUnitsOf", [](Quantity q) { (void)vemra::rules::ValueUnitsOf(q); }},
    {"ValueUnitNumbered", [](Quantity q) { (void)vemra::rules::ValueUnitNumbered(q, 0); }},
};

INSTANTIATE_TEST_SUITE_P(Rules, QuantityLookup, testing::ValuesIn(LookupCases), vemra::test::CaseName());

// Factors at, just inside and just outside each end of a quantity's span,
// and the slips the span is there to catch.
struct FactorCase {
    const char* name;
    Quantity quantity;
    double factor;
    bool plausible;
};

class PlausibleFactor : public testing::TestWithParam<FactorCase> {};

TEST_P(PlausibleFactor, HoldsTheFactorToItsQuantitysSpan) {
    EXPECT_EQ(vemra::rules::IsPlausibleFactor(GetParam().quantity, GetParam().factor), GetParam().plausible)
        << GetParam().factor;
}

// The next double toward zero, which is the nearest smaller one for the positive span ends used
// here. A negative x would move up instead.
double Below(double x) {
    return std::nextafter(x, 0.0);
}

// The next larger double. No smaller step past an end exists, so the rows show that the ends
// themselves belong to the span and their nearest outer neighbours do not.
double Above(double x) {
    return std::nextafter(x, std::numeric_limits<double>::infinity());
}

// The ends come from a third of the default and three times it: insulin's 6.945 gives 2.315 and
// 20.835. Its reciprocal, about 0.144, falls far below that, and so does C-peptide's 0.333.
// Specific insulin's 6.85 / 3 is about 2.2833 and passes because the low end is rounded down to
// 2.28.
const FactorCase FactorCases[] = {
    {"InsulinLowestEnd", Quantity::Insulin, 2.315, true},
    {"InsulinJustBelowTheLowestEnd", Quantity::Insulin, Below(2.315), false},
    {"InsulinHighestEnd", Quantity::Insulin, 20.835, true},
    {"InsulinJustAboveTheHighestEnd", Quantity::Insulin, Above(20.835), false},
    {"InsulinDefault", Quantity::Insulin, 6.945, true},
    {"InsulinLaboratoryFactor", Quantity::Insulin, 6.0, true},
    {"InsulinReciprocal", Quantity::Insulin, 1 / 6.945, false},
    {"InsulinTakenForCPeptide", Quantity::Insulin, 0.333, false},
    {"SpecificInsulinLowestEnd", Quantity::SpecificInsulin, 2.28, true},
    {"SpecificInsulinJustBelowTheLowestEnd", Quantity::SpecificInsulin, Below(2.28), false},
    {"SpecificInsulinThirdOfTheDefault", Quantity::SpecificInsulin, 6.85 / 3, true},
    {"SpecificInsulinHighestEnd", Quantity::SpecificInsulin, 20.55, true},
    {"SpecificInsulinJustAboveTheHighestEnd", Quantity::SpecificInsulin, Above(20.55), false},
    {"CPeptideLowestEnd", Quantity::CPeptide, 0.111, true},
    {"CPeptideJustBelowTheLowestEnd", Quantity::CPeptide, Below(0.111), false},
    {"CPeptideHighestEnd", Quantity::CPeptide, 0.999, true},
    {"CPeptideJustAboveTheHighestEnd", Quantity::CPeptide, Above(0.999), false},
    {"CPeptideReciprocal", Quantity::CPeptide, 3.003, false},
    {"GlucoseLowestEnd", Quantity::Glucose, 0.0185, true},
    {"GlucoseJustBelowTheLowestEnd", Quantity::Glucose, Below(0.0185), false},
    {"GlucoseHighestEnd", Quantity::Glucose, 0.1665, true},
    {"GlucoseJustAboveTheHighestEnd", Quantity::Glucose, Above(0.1665), false},
    {"GlucoseReciprocal", Quantity::Glucose, 18.0, false},
    {"NotANumber", Quantity::Insulin, std::numeric_limits<double>::quiet_NaN(), false},
    {"Zero", Quantity::CPeptide, 0.0, false},
    {"Negative", Quantity::CPeptide, -0.333, false},
    {"Infinite", Quantity::Insulin, std::numeric_limits<double>::infinity(), false},
};

INSTANTIATE_TEST_SUITE_P(Rules, PlausibleFactor, testing::ValuesIn(FactorCases), vemra::test::CaseName());

// The decimals of the default as the table writes it: 3 for 6.945.
int DecimalsOf(double value) {
    // to_chars writes the shortest text that reads back as the same double, at most 24 characters,
    // so it fits the buffer and the error code is not looked at.
    char buffer[32];
    const std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    const auto point = text.find('.');
    // 6.945 is five characters with the point at index 1, so 5 - 1 - 1 gives 3. The count needs
    // text without an exponent; 0.0555 is written that way and gives 4.
    return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

TEST(FactorSpans, RunFromTheDefaultDividedByThreeToTheDefaultTimesThreeRoundedOutward) {
    for (const vemra::rules::QuantityRule& rule : vemra::rules::QuantityRules) {
        const vemra::rules::FactorSpan& span = vemra::rules::FactorSpanOf(rule.quantity);
        EXPECT_EQ(span.quantity, rule.quantity);
        // One unit in the default's last decimal, 0.01 for 6.85. Rounding outward moves an end by
        // less than this: 6.85 / 3 is about 2.2833, so a low end above 2.2733 and up to 2.2833 is
        // accepted, and 2.28 fits.
        const double step = std::pow(10.0, -DecimalsOf(rule.defaultFactor));
        const double third = rule.defaultFactor / vemra::rules::FactorSpanRatio;
        const double thrice = rule.defaultFactor * vemra::rules::FactorSpanRatio;
        // The relative slack of 1e-12 absorbs the rounding of the division and of the product,
        // which could otherwise fail an end that is exact in decimals, such as 0.111 for 0.333.
        EXPECT_LE(span.lowest, third * (1 + 1e-12)) << rule.batchName;
        EXPECT_GT(span.lowest, third - step) << rule.batchName;
        EXPECT_GE(span.highest, thrice * (1 - 1e-12)) << rule.batchName;
        EXPECT_LT(span.highest, thrice + step) << rule.batchName;
        // A quantity's own span must also stay within the general limits for factors.
        EXPECT_GE(span.lowest, vemra::rules::LowestFactor);
        EXPECT_LE(span.highest, vemra::rules::HighestFactor);
    }
}

TEST(FactorRefusal, NamesTheSpanTheUnitsAndTheUsualValue) {
    EXPECT_EQ(vemra::rules::FactorRefusal(Quantity::Insulin),
              "The conversion factor for insulin must be a number from 2.315 to 20.835 (pmol/l per \u00b5U/ml); "
              "the usual value is 6.945");
    // The second argument takes the place of the decimal point in the three numbers and leaves the
    // wording alone.
    EXPECT_EQ(vemra::rules::FactorRefusal(Quantity::CPeptide, ","),
              "The conversion factor for C-peptide must be a number from 0,111 to 0,999 (nmol/l per ng/ml); the usual "
              "value is 0,333");
    EXPECT_EQ(vemra::rules::FactorRefusal(Quantity::Glucose),
              "The conversion factor for glucose must be a number from 0.0185 to 0.1665 (mmol/l per mg/dl); the usual "
              "value is 0.0555");
}

// The units a value may be in: the two the windows offer, numbered as Unit
// numbers them, then the scaled ones, which no window offers.
TEST(ValueUnits, NumberTheTwoUnitsFirstThenTheScaledOnes) {
    using vemra::rules::Unit;
    using vemra::rules::ValueUnit;
    for (const vemra::rules::QuantityRule& rule : vemra::rules::QuantityRules) {
        const auto units = vemra::rules::ValueUnitsOf(rule.quantity);
        ASSERT_GE(units.size(), 2u);
        // C-peptide has one scaled unit, pmol/l, after its two window units. A further scaled unit
        // for a quantity changes the count expected here.
        EXPECT_EQ(units.size(), rule.quantity == Quantity::CPeptide ? 3u : 2u) << rule.batchName;
        for (const Unit unit : {Unit::First, Unit::Second})
            EXPECT_EQ(vemra::rules::ValueUnitNumber(rule.quantity, unit), vemra::rules::UnitNumber(unit));
        for (int number = 0; number < static_cast<int>(units.size()); ++number) {
            const auto unit = vemra::rules::ValueUnitNumbered(rule.quantity, number);
            // Must stop the test on an empty optional, because the next two lines dereference it.
            ASSERT_TRUE(unit) << rule.batchName << number;
            EXPECT_EQ(vemra::rules::ValueUnitNumber(rule.quantity, *unit), number);
            EXPECT_EQ(vemra::rules::ValueUnitText(rule, *unit), units[static_cast<std::size_t>(number)].text);
        }
        // A unit number one step outside either end gives an empty optional and no exception,
        // unlike a number that names no quantity.
        EXPECT_FALSE(vemra::rules::ValueUnitNumbered(rule.quantity, -1));
        EXPECT_FALSE(vemra::rules::ValueUnitNumbered(rule.quantity, static_cast<int>(units.size())));
    }
    const ValueUnit pmol = *vemra::rules::ValueUnitNumbered(Quantity::CPeptide, 2);
    // pmol/l is held as the first unit with -3, in keeping with 1 pmol/l being a thousandth of 1
    // nmol/l.
    EXPECT_EQ(pmol, ValueUnit(Unit::First, -3));
    EXPECT_EQ(vemra::rules::ValueUnitText(vemra::rules::RuleFor(Quantity::CPeptide), pmol), "pmol/l");
    // The way back from unit to number throws for a unit the quantity does not have; insulin has
    // no scaled one.
    EXPECT_THROW((void)vemra::rules::ValueUnitNumber(Quantity::Insulin, pmol), std::out_of_range);
}

// The spellings a person types for a hormone, and texts that name none.
TEST(HormoneSpelled, TakesTheOptionAndBatchNamesInAnyCase) {
    // Case and outer spaces do not matter, and specific insulin may be written with a space or a
    // hyphen. C-peptide needs its hyphen, and glucose is a quantity but no hormone, so both
    // "cpeptide" and "glucose" give nullopt.
    const std::pair<const char*, std::optional<Quantity>> cases[] = {
        {"insulin", Quantity::Insulin},
        {" INSULIN ", Quantity::Insulin},
        {"Specific Insulin", Quantity::SpecificInsulin},
        {"specific-insulin", Quantity::SpecificInsulin},
        {"C-Peptide", Quantity::CPeptide},
        {"c-peptide", Quantity::CPeptide},
        {"glucose", std::nullopt},
        {"cpeptide", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, quantity] : cases) EXPECT_EQ(vemra::rules::HormoneSpelled(text), quantity) << text;
}

}  // namespace
