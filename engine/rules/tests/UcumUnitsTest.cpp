/*
 * Tests how UCUM unit codes are matched to the rules' own units. The parameterised test looks a
 * code up for one quantity and compares the unit found, and a plain test checks the lists of codes
 * shown to people. The same code can mean different things by quantity: pmol/L is insulin's first
 * unit, a scaled unit of C-peptide and unknown for glucose.
 */
#include <gtest/gtest.h>

#include "engine/rules/CellRules.h"
#include "engine/rules/UcumUnits.h"

namespace {

using vemra::rules::Quantity;
using vemra::rules::UcumUnitNamed;
using vemra::rules::Unit;
using vemra::rules::ValueUnit;

struct UcumCase {
    const char* name;
    Quantity quantity;
    const char* code;
    bool known;
    ValueUnit unit;  // the rules' unit the code names
};

class UcumUnitTest : public testing::TestWithParam<UcumCase> {};

TEST_P(UcumUnitTest, NamesTheQuantitysUnit) {
    const UcumCase& c = GetParam();
    const auto unit = UcumUnitNamed(c.quantity, c.code);
    ASSERT_EQ(unit.has_value(), c.known);
    // An unknown code has no unit to compare, so the Unit::First in those rows is a filler that is
    // not read.
    if (!c.known) return;
    EXPECT_EQ(unit->unit, c.unit);
}

// The litre may be written L or l, but the prefix is case-sensitive: u is micro, while U is
// refused. m[IU]/l names the same unit as u[IU]/mL because a thousand times the amount in a
// thousand times the volume is the same concentration. GoogleTest needs each row's name to be
// unique and free of spaces and hyphens.
INSTANTIATE_TEST_SUITE_P(
    Codes, UcumUnitTest,
    testing::Values(UcumCase{"GlucoseLitreUpper", Quantity::Glucose, "mmol/L", true, Unit::First},
                    UcumCase{"GlucoseLitreLower", Quantity::Glucose, "mg/dl", true, Unit::Second},
                    UcumCase{"InsulinMicroUnits", Quantity::Insulin, "u[IU]/mL", true, Unit::Second},
                    UcumCase{"InsulinMilliUnitsPerLitre", Quantity::SpecificInsulin, "m[IU]/l", true, Unit::Second},
                    UcumCase{"InsulinPicomolesUnscaled", Quantity::Insulin, "pmol/L", true, Unit::First},
                    // The rules' own pmol/l, read by every channel alike.
                    UcumCase{"CPeptidePicomoles", Quantity::CPeptide, "pmol/L", true,
                             *vemra::rules::ValueUnitNamed(Quantity::CPeptide, "pmol/l")},
                    UcumCase{"GlucoseInPicomolesUnknown", Quantity::Glucose, "pmol/L", false, Unit::First},
                    UcumCase{"MegaIsNotMicro", Quantity::Insulin, "U[IU]/mL", false, Unit::First},
                    UcumCase{"BatchSpellingIsNoUcumCode", Quantity::Insulin, "uU/ml", false, Unit::First},
                    UcumCase{"EmptyCode", Quantity::CPeptide, "", false, Unit::First}),
    [](const testing::TestParamInfo<UcumCase>& info) { return info.param.name; });

// The codes are listed with a capital L although lower case is read as well. Two are joined by
// "or"; with three, a comma parts the first two.
TEST(UcumUnitListTest, ListsEveryCodeOfTheQuantity) {
    EXPECT_EQ(vemra::rules::UcumUnitList(Quantity::Glucose), "mmol/L or mg/dL");
    EXPECT_EQ(vemra::rules::UcumUnitList(Quantity::CPeptide), "nmol/L, ng/mL or pmol/L");
    EXPECT_EQ(vemra::rules::UcumFirstUnit(Quantity::CPeptide), "nmol/L");
}

}  // namespace
