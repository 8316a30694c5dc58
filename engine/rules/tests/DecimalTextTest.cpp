// One decimal parser for the calculator's boxes, the web page's boxes and a
// table's cells: each channel's form accepts what that channel accepts.
#include "engine/rules/DecimalText.h"

#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace vemra::rules {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr char32_t ArabicSeparator = U'\u066B';

struct DecimalCase {
    const char* name;
    DecimalForm form;
    std::string text;
    std::optional<double> value;
};

class DecimalTextTest : public testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalTextTest, ReadsWhatTheChannelAccepts) {
    const DecimalCase& c = GetParam();
    EXPECT_EQ(ParseDecimal(c.text, c.form), c.value);
}

const std::string SixtyThreeDigits(CellNumberLength, '1');
const double SixtyThreeOnes = 111111111111111111111111111111111111111111111111111111111111111.0;

const DecimalCase DecimalCases[] = {
    {"BoxUsersSeparator", BoxNumber(U','), "5,5", 5.5},
    {"BoxOtherMark", BoxNumber(U'.'), "5,5", 5.5},
    {"BoxBlanksAround", BoxNumber(U'.'), " \t5.5 ", 5.5},
    {"BoxSeparatorOfTwoBytes", BoxNumber(ArabicSeparator), "5\u066B5", 5.5},
    {"BoxNoOtherMarkForAnotherSeparator", BoxNumber(ArabicSeparator), "5,5", std::nullopt},
    {"BoxHalfASeparator", BoxNumber(ArabicSeparator), "5\xD9", std::nullopt},
    {"BoxNoSign", BoxNumber(U'.'), "-5", std::nullopt},
    {"BoxTwoMarks", BoxNumber(U'.'), "5.5,", std::nullopt},
    {"BoxNoLengthLimit", BoxNumber(U'.'), "1" + std::string(70, '0'), 1e70},
    {"BoxTooLargeIsInfinite", BoxNumber(U'.'), "1" + std::string(400, '0'), Infinity},
    {"BoxTooSmallIsZero", BoxNumber(U'.'), "0." + std::string(400, '0') + "1", 0.0},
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
    {"CellLongest", CellNumber('.'), SixtyThreeDigits, SixtyThreeOnes},
    {"CellLongestAfterPlus", CellNumber('.'), "+" + SixtyThreeDigits, SixtyThreeOnes},
    {"CellTooLong", CellNumber('.'), SixtyThreeDigits + "1", std::nullopt},
    {"CellTooLongWithMinus", CellNumber('.'), "-" + SixtyThreeDigits, std::nullopt},
    {"CellBlanksNotCounted", CellNumber('.'), "  " + SixtyThreeDigits + "  ", SixtyThreeOnes},
};

INSTANTIATE_TEST_SUITE_P(Forms, DecimalTextTest, testing::ValuesIn(DecimalCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vemra::rules
