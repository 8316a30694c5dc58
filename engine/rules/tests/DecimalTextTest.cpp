// One decimal reader for the calculator's boxes, the web page's boxes and a
// table's cells: each channel's form accepts what that channel accepts, as a
// whole text and as the number a text starts with.
#include "engine/rules/DecimalText.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "CaseName.h"

namespace vemra::rules {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
// Two bytes in UTF-8, D9 AB. The cases with half a separator stop after D9, to show that the
// reader matches the whole sequence and not just its first byte.
constexpr char32_t ArabicSeparator = U'\u066B';

// An empty value means that the form refuses the text. That differs from an accepted text whose
// number is too large or too small for a double, which gives infinity or zero.
struct DecimalCase {
    const char* name;
    DecimalForm form;
    std::string text;
    std::optional<double> value;
};

class DecimalTextTest : public testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalTextTest, ReadsWhatTheChannelAccepts) {
    const DecimalCase& c = GetParam();
    // Compared without a tolerance: the reader must give the very double the compiler gives for
    // the same literal.
    EXPECT_EQ(ParseDecimal(c.text, c.form), c.value);
}

// Parentheses matter here: they ask for CellNumberLength copies of '1', whereas braces would list
// characters. If CellNumberLength changes, the literal below has to change with it. Both constants
// stand above the tables because objects in one source file are initialised in the order they are
// defined, and the tables copy them.
const std::string SixtyThreeDigits(CellNumberLength, '1');
const double SixtyThreeOnes = 111111111111111111111111111111111111111111111111111111111111111.0;

// In a cell the length limit counts a minus but not a plus or the blanks around the number, so the
// longest digit run passes after "+" and fails after "-". A box has no such limit. In a setting,
// digits and exponent are weighed together before the size is judged: 1 with 400 zeros and e-300
// is 1e100, while with e-10 it is about 1e390 and becomes infinity. An exponent of twenty nines,
// too long for a 64-bit integer, still gives zero.
const DecimalCase DecimalCases[] = {
    {"BoxUsersSeparator", BoxNumber(U','), "5,5", 5.5},
    {"BoxOtherMark", BoxNumber(U'.'), "5,5", 5.5},
    {"BoxBlanksAround", BoxNumber(U'.'), " \t5.5 ", 5.5},
    {"BoxSeparatorOfTwoBytes", BoxNumber(ArabicSeparator), "5\u066B5", 5.5},
    {"BoxNoOtherMarkForAnotherSeparator", BoxNumber(ArabicSeparator), "5,5", std::nullopt},
    {"BoxHalfASeparator", BoxNumber(ArabicSeparator), "5\xD9", std::nullopt},
    {"BoxNoSign", BoxNumber(U'.'), "-5", std::nullopt},
    {"BoxTrailingPoint", BoxNumber(U'.'), "5.", 5.0},
    {"BoxLeadingPoint", BoxNumber(U'.'), ".5", 0.5},
    {"BoxLoneSeparator", BoxNumber(U'.'), ".", std::nullopt},
    {"BoxEmpty", BoxNumber(U'.'), "", std::nullopt},
    {"BoxNoExponent", BoxNumber(U'.'), "1e3", std::nullopt},
    {"BoxInnerBlank", BoxNumber(U'.'), "5 5", std::nullopt},
    {"BoxTrailingLetter", BoxNumber(U'.'), "12.5x", std::nullopt},
    {"BoxTwoMarks", BoxNumber(U'.'), "5.5,", std::nullopt},
    {"BoxNoLengthLimit", BoxNumber(U'.'), "1" + std::string(70, '0'), 1e70},
    {"BoxTooLargeIsInfinite", BoxNumber(U'.'), "1" + std::string(400, '0'), Infinity},
    {"BoxTooSmallIsZero", BoxNumber(U'.'), "0." + std::string(400, '0') + "1", 0.0},
    {"BoxNoArabicIndicDigits", BoxNumber(U'.'), "\u0665.\u0665", std::nullopt},
    {"PageSeparator", PageNumber(U','), "5,5", 5.5},
    {"PageNoOtherMark", PageNumber(U'.'), "5,5", std::nullopt},
    {"PageNoSign", PageNumber(U'.'), "+5", std::nullopt},
    {"CellMinus", CellNumber('.'), "-60", -60.0},
    {"CellPlus", CellNumber('.'), " +.5", 0.5},
    {"CellSignAlone", CellNumber('.'), "-", std::nullopt},
    {"CellSignInside", CellNumber('.'), "5-", std::nullopt},
    {"CellNoOtherMark", CellNumber('.'), "5,5", std::nullopt},
    {"CellComma", CellNumber(','), "5,5", 5.5},
    {"CellNoExponent", CellNumber('.'), "1e2", std::nullopt},
    {"CellNoArabicIndicDigits", CellNumber('.'), "\u0666\u0660", std::nullopt},
    {"CellLongest", CellNumber('.'), SixtyThreeDigits, SixtyThreeOnes},
    {"CellLongestAfterPlus", CellNumber('.'), "+" + SixtyThreeDigits, SixtyThreeOnes},
    {"CellTooLong", CellNumber('.'), SixtyThreeDigits + "1", std::nullopt},
    {"CellTooLongWithMinus", CellNumber('.'), "-" + SixtyThreeDigits, std::nullopt},
    {"CellBlanksNotCounted", CellNumber('.'), "  " + SixtyThreeDigits + "  ", SixtyThreeOnes},
    {"SettingUsersSeparator", SettingNumber(U','), " 6,945 ", 6.945},
    {"SettingPointBesideTheUsersSeparator", SettingNumber(ArabicSeparator), "6.945", 6.945},
    {"SettingNoOtherMark", SettingNumber(U'.'), "6,945", std::nullopt},
    {"SettingOneMarkOnly", SettingNumber(U','), "6,9.4", std::nullopt},
    {"SettingSigns", SettingNumber(U'.'), "-2.5", -2.5},
    {"SettingExponent", SettingNumber(U'.'), "+1.5E-3", 0.0015},
    {"SettingExponentNeedsADigit", SettingNumber(U'.'), "1e+", std::nullopt},
    {"SettingExponentNeedsTheMantissasDigit", SettingNumber(U'.'), ".e5", std::nullopt},
    {"SettingExponentTooLargeIsInfinite", SettingNumber(U'.'), "-1e400", -Infinity},
    {"SettingExponentTooSmallIsZero", SettingNumber(U'.'), "1e-400", 0.0},
    {"SettingLongExponentTooSmallIsZero", SettingNumber(U'.'), "1000e-99999999999999999999", 0.0},
    {"SettingDigitsOutweighTheExponent", SettingNumber(U'.'), "1" + std::string(400, '0') + "e-300", 1e100},
    {"SettingDigitsOutweighTheExponentTooLarge", SettingNumber(U'.'), "1" + std::string(400, '0') + "e-10", Infinity},
    {"PlainNoUsersSeparator", PlainNumber(), "6,945", std::nullopt},
};

// googletest needs the names it gets from the last argument to be unique within the suite and free
// of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Forms, DecimalTextTest, testing::ValuesIn(DecimalCases), vemra::test::CaseName());

// The value is a plain double, since a text that starts with no number reads as 0. A caller cannot
// tell that 0 from a written one.
struct LeadingCase {
    const char* name;
    DecimalForm form;
    std::string text;
    double value;
};

class LeadingDecimalTest : public testing::TestWithParam<LeadingCase> {};

TEST_P(LeadingDecimalTest, ReadsTheNumberTheTextStartsWith) {
    const LeadingCase& c = GetParam();
    EXPECT_EQ(ReadLeadingDecimal(c.text, c.form), c.value);
}

// Reading stops at the first character that cannot continue the number, and what follows is
// ignored. An exponent counts once it has a digit, so "2.5e+x" gives 2.5. Unlike ParseDecimal, a
// leading blank is not skipped: " 5" gives 0. A cell's digits past the length limit are left
// unread, where ParseDecimal refuses the whole text. In the half separator case the literal is
// split because "\xD95" would be taken as one longer hex escape.
const LeadingCase LeadingCases[] = {
    {"BoxComma", BoxNumber(U','), "5,5", 5.5},
    {"BoxTrailingPoint", BoxNumber(U'.'), "5.", 5.0},
    {"BoxLeadingPoint", BoxNumber(U'.'), ".5", 0.5},
    {"BoxOtherMark", BoxNumber(U'.'), "5,5", 5.5},
    {"BoxLoneSeparator", BoxNumber(U'.'), ".", 0.0},
    {"BoxEmpty", BoxNumber(U'.'), "", 0.0},
    {"BoxSecondMarkEnds", BoxNumber(U'.'), "5.5,", 5.5},
    {"BoxNoSign", BoxNumber(U'.'), "-5", 0.0},
    {"BoxExponentEnds", BoxNumber(U'.'), "1e3", 1.0},
    {"BoxInnerBlankEnds", BoxNumber(U'.'), "5 5", 5.0},
    {"BoxLeadingBlankIsNoNumber", BoxNumber(U'.'), " 5", 0.0},
    {"BoxTrailingLetter", BoxNumber(U'.'), "12.5x", 12.5},
    {"BoxSeparatorOfTwoBytes", BoxNumber(ArabicSeparator), "5\u066B5x", 5.5},
    {"BoxHalfASeparatorEnds", BoxNumber(ArabicSeparator),
     "5\xD9"
     "5",
     5.0},
    {"BoxTooLargeIsInfinite", BoxNumber(U'.'), "1" + std::string(400, '0') + "x", Infinity},
    {"BoxNoArabicIndicDigits", BoxNumber(U'.'), "\u0665.\u0665", 0.0},
    {"PageSeparator", PageNumber(U','), "5,5", 5.5},
    {"PageOtherMarkEnds", PageNumber(U'.'), "5,5", 5.0},
    {"PageNoSign", PageNumber(U'.'), "+5", 0.0},
    {"PageLeadingBlankIsNoNumber", PageNumber(U'.'), " 5", 0.0},
    {"CellMinus", CellNumber('.'), "-60;", -60.0},
    {"CellSignAlone", CellNumber('.'), "-x", 0.0},
    {"CellLongestEnds", CellNumber('.'), SixtyThreeDigits + "1", SixtyThreeOnes},
    {"PlainExponent", PlainNumber(), "1e-20;", 1e-20},
    {"PlainExponentWithoutDigitsEnds", PlainNumber(), "2.5e+x", 2.5},
    {"PlainCommaEnds", PlainNumber(), "6,945", 6.0},
};

INSTANTIATE_TEST_SUITE_P(Forms, LeadingDecimalTest, testing::ValuesIn(LeadingCases), vemra::test::CaseName());

// The decimal point moved in the value's shortest text: the double a person
// gets by writing the same digits in the other unit.
struct MovedCase {
    const char* name;
    double value;
    // Positive places move the point to the right and negative ones to the left: 0.2 by 3 is 200,
    // and 330 by -3 is 0.33.
    int places;
    double moved;
};

class MoveDecimalPointTest : public testing::TestWithParam<MovedCase> {};

TEST_P(MoveDecimalPointTest, GivesTheDoubleOfTheMovedDigits) {
    const MovedCase& c = GetParam();
    const double moved = MoveDecimalPoint(c.value, c.places);
    // NaN equals nothing, itself included, so it needs a branch of its own.
    if (std::isnan(c.moved)) {
        EXPECT_TRUE(std::isnan(moved));
    } else {
        EXPECT_EQ(moved, c.moved);
        // 0.0 and -0.0 compare equal, so the sign is checked separately. It matters for the zero
        // cases and for -5e-324, which moved three places down becomes -0.0.
        EXPECT_EQ(std::signbit(moved), std::signbit(c.moved));
    }
}

// The last two rows leave the range of a double on purpose: 1e308 moved up three places overflows
// to infinity, and the smallest subnormal moved down three places underflows to a zero that keeps
// its sign.
const MovedCase MovedCases[] = {
    {"Whole", 330, -3, 0.33},
    {"Tenths", 123.4, -3, 0.1234},  // 123.4 / 1000 is one unit in the last place above 0.1234
    {"RangeEnds", 3500, -3, 3.5},
    {"Up", 0.2, 3, 200},
    {"Negative", -5, -3, -0.005},
    {"NoPlaces", 0.1, 0, 0.1},
    {"Zero", 0.0, -3, 0.0},
    {"NegativeZero", -0.0, -3, -0.0},
    {"Infinity", Infinity, -3, Infinity},
    {"NaN", std::numeric_limits<double>::quiet_NaN(), -3, std::numeric_limits<double>::quiet_NaN()},
    {"PastTheLargest", 1e308, 3, Infinity},
    {"BelowTheSmallest", -5e-324, -3, -0.0},
};

INSTANTIATE_TEST_SUITE_P(Values, MoveDecimalPointTest, testing::ValuesIn(MovedCases), vemra::test::CaseName());

// Every C-peptide a laboratory writes in pmol/l with up to one decimal, over
// the accepted range (200-3500 pmol/l): moved three places, the double is the
// one its nmol/l text reads as. A quarter of them miss it by one unit in the
// last place when the double is divided by 1000.
TEST(MoveDecimalPoint, GivesThePicomolesTheirNanomolesDouble) {
    constexpr long Tenths = 10;
    long missed = 0;
    // Counting in whole tenths keeps the loop exact, where adding 0.1 to a double would drift. It
    // runs from 2000 to 35000, both ends included.
    for (long n = 200 * Tenths; n <= 3500 * Tenths; ++n) {
        char pmol[32];
        std::snprintf(pmol, sizeof pmol, "%ld.%ld", n / Tenths, n % Tenths);
        // The same digits with another exponent: n = 2005 gives "200.5" pmol/l and "2005e-4",
        // which is 0.2005 nmol/l. The second text needs PlainNumber because a cell's form refuses
        // exponents.
        const std::string nmol = std::to_string(n) + "e-4";
        const double value = *ParseDecimal(pmol, CellNumber('.'));
        const double expected = *ParseDecimal(nmol, PlainNumber());
        // Misses are counted and checked once after the loop, so a failure reports one total and
        // not thousands of lines.
        if (MoveDecimalPoint(value, -3) != expected) ++missed;
    }
    EXPECT_EQ(missed, 0);
}

}  // namespace
}  // namespace vemra::rules
