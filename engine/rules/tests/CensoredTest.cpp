// How a lab's text for a value outside its measuring range is recognised,
// which status it gets, and how a column of numbers carries it.
#include "CaseName.h"
#include "engine/rules/Censored.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/rules/CellRules.h"

namespace vemra::rules {
namespace {

// A row with an empty status expects the cell not to be censored at all, so the test stops after
// that check. In the other rows the one status text is compared on each route: cell text, cell
// check and mark.
struct CensoredCase {
    const char* name;
    const char* cell;
    const char* status;  // of an insulin cell; empty: not censored
};

class CensoredCellTest : public testing::TestWithParam<CensoredCase> {};

// Holds the address of what RuleFor returns, so that rule has to outlive the tests.
const ColumnUnit InsulinPmol{&RuleFor(Quantity::Insulin), Unit::First, 6.945};

TEST_P(CensoredCellTest, GetsItsOwnStatusAndNoNumber) {
    const CensoredCase& c = GetParam();
    const std::optional<CensoredValue> censored = CensoredCell(c.cell);
    // ASSERT ends the test on a mismatch. Past the next line the optional therefore holds a value
    // and may be dereferenced.
    ASSERT_EQ(censored.has_value(), *c.status != '\0') << c.cell;
    if (!censored) return;
    EXPECT_EQ(CensoredStatus("insulin", *censored), c.status);
    // The cell rules, whatever the range check, and the mark a column carries.
    for (const bool checkRange : {true, false}) {
        const CellCheck check = CheckCell(c.cell, InsulinPmol, '.', checkRange);
        EXPECT_EQ(check.status, CellStatus::Censored);
        EXPECT_FALSE(check.firstUnitValue);
        EXPECT_EQ(check.problem, c.status);
    }
    const double mark = CensoredMark(*censored);
    // A NaN is unequal even to itself, so the mark cannot be compared directly. It has to be
    // decoded, and the decoded value must equal the one it was made from.
    EXPECT_TRUE(std::isnan(mark));
    EXPECT_EQ(CensoredFromMark(mark), censored);
    EXPECT_EQ(CheckCellValue(mark, InsulinPmol, '.', true).problem, c.status);
}

// Blanks around the text and after the sign are dropped and words get one fixed spelling, so "hi"
// gives HI and "HIGH" gives High. The limit keeps its own digits and separator: "<= 2,5" becomes
// "<=2,5". A limit of ten characters, 0.00000001, is accepted, and one of eleven is not.
const CensoredCase CensoredCases[] = {
    {"Below", "<20", "insulin below the measuring range (<20)"},
    {"BelowWithBlanks", "  < 20 ", "insulin below the measuring range (<20)"},
    {"BelowOrEqual", "<=20", "insulin below the measuring range (<=20)"},
    {"BelowOrEqualWithBlank", "<= 2,5", "insulin below the measuring range (<=2,5)"},
    {"Above", ">400", "insulin above the measuring range (>400)"},
    {"AboveWithBlank", "> 400", "insulin above the measuring range (>400)"},
    {"AboveOrEqual", ">=400.5", "insulin above the measuring range (>=400.5)"},
    {"LongestLimit", "<0.00000001", "insulin below the measuring range (<0.00000001)"},
    {"Hi", "HI", "insulin above the measuring range (HI)"},
    {"HiLowerCase", "hi", "insulin above the measuring range (HI)"},
    {"High", " High\t", "insulin above the measuring range (High)"},
    {"HighUpperCase", "HIGH", "insulin above the measuring range (High)"},
    {"Lo", "LO", "insulin below the measuring range (LO)"},
    {"Low", "low", "insulin below the measuring range (Low)"},
    {"BelowDetection", "<LOD", "insulin below the measuring range (<LOD)"},
    {"BelowDetectionWithBlank", "< lod", "insulin below the measuring range (<LOD)"},
    {"NotDetected", "nd", "insulin not detected (ND)"},
    {"SignAlone", "<", ""},
    {"SignTwice", "<<20", ""},
    {"NegativeLimit", "<-20", ""},
    {"TwoSeparators", "<2.5.1", ""},
    {"SeparatorAlone", ">.", ""},
    {"LimitTooLong", "<0.000000001", ""},
    {"LimitWithUnit", "<20 pmol/l", ""},
    {"BlankInsideAWord", "H I", ""},
    {"OtherWord", "Hight", ""},
    {"Number", "20", ""},
    {"Blank", "  ", ""},
};

INSTANTIATE_TEST_SUITE_P(Cells, CensoredCellTest, testing::ValuesIn(CensoredCases), vemra::test::CaseName());

TEST(Censored, OnlyAMarkedNaNIsCensored) {
    // An ordinary NaN of either sign carries no mark. It stands for an empty cell, which is why
    // the check below expects Missing and not Censored.
    for (const double value : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), 20.0, 0.0})
        EXPECT_FALSE(CensoredFromMark(value)) << value;
    EXPECT_EQ(CheckCellValue(std::numeric_limits<double>::quiet_NaN(), InsulinPmol, '.', true).status,
              CellStatus::Missing);
}

}  // namespace
}  // namespace vemra::rules
