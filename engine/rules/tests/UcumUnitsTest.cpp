#include <gtest/gtest.h>

#include "engine/rules/UcumUnits.h"

namespace {

using vemra::rules::Quantity;
using vemra::rules::UcumUnitNamed;
using vemra::rules::Unit;

struct UcumCase {
    const char* name;
    Quantity quantity;
    const char* code;
    bool known;
    Unit unit;
    double scale;
};

class UcumUnitTest : public testing::TestWithParam<UcumCase> {};

TEST_P(UcumUnitTest, NamesTheQuantitysUnit) {
    const UcumCase& c = GetParam();
    const auto unit = UcumUnitNamed(c.quantity, c.code);
    ASSERT_EQ(unit.has_value(), c.known);
    if (!c.known) return;
    EXPECT_EQ(unit->unit, c.unit);
    EXPECT_EQ(unit->scale, c.scale);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, UcumUnitTest,
    testing::Values(UcumCase{"GlucoseLitreUpper", Quantity::Glucose, "mmol/L", true, Unit::First, 1.0},
                    UcumCase{"GlucoseLitreLower", Quantity::Glucose, "mg/dl", true, Unit::Second, 1.0},
                    UcumCase{"InsulinMicroUnits", Quantity::Insulin, "u[IU]/mL", true, Unit::Second, 1.0},
                    UcumCase{"InsulinMilliUnitsPerLitre", Quantity::SpecificInsulin, "m[IU]/l", true, Unit::Second,
                             1.0},
                    UcumCase{"CPeptidePicomoles", Quantity::CPeptide, "pmol/L", true, Unit::First, 0.001},
                    UcumCase{"GlucoseInPicomolesUnknown", Quantity::Glucose, "pmol/L", false, Unit::First, 0},
                    UcumCase{"MegaIsNotMicro", Quantity::Insulin, "U[IU]/mL", false, Unit::First, 0},
                    UcumCase{"BatchSpellingIsNoUcumCode", Quantity::Insulin, "uU/ml", false, Unit::First, 0},
                    UcumCase{"EmptyCode", Quantity::CPeptide, "", false, Unit::First, 0}),
    [](const testing::TestParamInfo<UcumCase>& info) { return info.param.name; });

TEST(UcumUnitListTest, ListsEveryCodeOfTheQuantity) {
    EXPECT_EQ(vemra::rules::UcumUnitList(Quantity::Glucose), "mmol/L or mg/dL");
    EXPECT_EQ(vemra::rules::UcumUnitList(Quantity::CPeptide), "nmol/L, ng/mL or pmol/L");
    EXPECT_EQ(vemra::rules::UcumFirstUnit(Quantity::CPeptide), "nmol/L");
}

}  // namespace
