// Numbers in each language: results written with its mark and digits,
// English exactly as the formatter writes it, and input read in any of the
// digit systems with the language's mark or the point, group separators and
// mixed digits refused with their reason.
#include "engine/rules/LocaleNumbers.h"

#include "engine/rules/FormatNumber.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "CaseName.h"

namespace vemra::rules {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
// Spelt as the table spells them, since NumbersOf matches tags exactly. The table check and the
// read-back check loop over this list, so a new language is covered there once its tag is added
// here.
const char* const Tags[] = {"en", "de", "fr", "es", "zh_CN", "ar"};

TEST(LocaleNumbersTableTest, HoldsEveryLanguageEnglishFirst) {
    // Pins English to index 0. The loop below looks rows up by tag and would not notice a change
    // of order.
    EXPECT_EQ(LocaleNumbersTable[0].tag, "en");
    for (const char* tag : Tags) {
        const LocaleNumbers& locale = NumbersOf(tag);
        EXPECT_EQ(locale.tag, tag);
        // Counts digits, not UTF-8 bytes: the ten Arabic-Indic digits would take twenty bytes.
        EXPECT_EQ(locale.digits.size(), 10u) << tag;
        // With one character in both roles, a reader could not tell a decimal from a thousands
        // group.
        EXPECT_NE(locale.decimalMark, locale.groupSeparator) << tag;
    }
}

TEST(LocaleNumbersTableTest, ATagWithoutNumbersIsEnglish) {
    // No region is cut off and no letter case folded here, unlike in ChooseLanguage: "de_DE", "zh"
    // and "EN" all get English numbers. A caller has to pass the catalogue's own tag.
    for (const char* tag : {"pt", "", "de_DE", "zh", "EN"}) EXPECT_EQ(NumbersOf(tag).tag, "en") << tag;
}

struct WriteCase {
    const char* name;
    const char* tag;
    double x;
    int decimals;
    std::string expected;
};

class LocaleFormatTest : public testing::TestWithParam<WriteCase> {};

TEST_P(LocaleFormatTest, WritesTheLanguagesMarkAndDigits) {
    const WriteCase& c = GetParam();
    EXPECT_EQ(FormatFixedIn(c.x, c.decimals, NumbersOf(c.tag)), c.expected);
}

// Halves round away from zero, by the decimal text of the number: 1.25 gives 1.3 and -1.25 gives
// -1.3. 0.15 gives 0.2 although the stored double lies slightly below 0.15. No group separator is
// written, so 12345.6 stays "12345,6" in German, and a value that is not finite gives an empty
// string.
const WriteCase WriteCases[] = {
    {"EnglishPoint", "en", 102.8, 1, "102.8"},
    {"GermanComma", "de", 102.8, 1, "102,8"},
    {"FrenchComma", "fr", 5.25, 2, "5,25"},
    {"SpanishComma", "es", 6.945, 3, "6,945"},
    {"ChinesePoint", "zh_CN", 89.2, 1, "89.2"},
    {"ArabicDigitsAndMark", "ar", 102.8, 1, "\u0661\u0660\u0662\u066B\u0668"},
    {"ArabicWholeNumber", "ar", 1121, 0, "\u0661\u0661\u0662\u0661"},
    {"ArabicRoundsAsEnglish", "ar", 1.25, 1, "\u0661\u066B\u0663"},
    {"GermanNoGroupSeparator", "de", 12345.6, 1, "12345,6"},
    {"GermanMinus", "de", -1.25, 1, "-1,3"},
    {"NotFiniteIsEmpty", "ar", Infinity, 1, ""},
    {"UnknownTagIsEnglish", "pt", 0.15, 1, "0.2"},
};

INSTANTIATE_TEST_SUITE_P(Languages, LocaleFormatTest, testing::ValuesIn(WriteCases), vemra::test::CaseName());

TEST(LocaleFormatTest, EnglishIsTheFormattersTextByteForByte) {
    const LocaleNumbers& english = NumbersOf("en");
    // Picked for the edges of rounding: -0.04 becomes zero at one decimal and raises the question
    // of its sign, 9.96 carries over to a new digit, 1e-20 vanishes at every precision tried, and
    // 123456789.125 is long enough to tempt grouping.
    for (const double x : {0.0, -0.04, 0.05, 1.25, 9.96, 99.5, 102.8, 1121.0, 6.945, 1e-20, 123456789.125, -3.0})
        for (int decimals = 0; decimals <= 3; ++decimals) {
            EXPECT_EQ(FormatFixedIn(x, decimals, english), format::FormatFixed(x, decimals)) << x << " " << decimals;
            // InLocaleNumerals rewrites text that is already formatted, so for English it must
            // hand the text back unchanged.
            EXPECT_EQ(InLocaleNumerals(format::FormatShortest(x), english), format::FormatShortest(x)) << x;
        }
}

TEST(LocaleFormatTest, WhatEachLanguageWritesItReadsBack) {
    for (const char* tag : Tags)
        for (const double x : {0.0, 0.125, 1.234, 6.945, 102.8, 1121.0, 12345.5})
            for (int decimals = 0; decimals <= 3; ++decimals) {
                // German is the delicate case: 1.234 at three decimals must come out as "1,234",
                // because "1.234" would be refused on reading as a thousands group.
                const std::string written = FormatFixedIn(x, decimals, NumbersOf(tag));
                const LocaleNumberReading read = ReadLocaleNumber(written, NumbersOf(tag));
                // Compares with the rounded English text, not with x, since writing 1.234 at one
                // decimal keeps just 1.2. The comparison is exact, so the reader must arrive at
                // the same double as std::stod.
                EXPECT_EQ(read.value, std::stod(format::FormatFixed(x, decimals))) << tag << " " << written;
            }
}

TEST(LocaleFormatTest, EachLanguageHasItsNumbers) {
    for (const vemra::rules::Language language : vemra::rules::Languages())
        EXPECT_EQ(NumbersOf(language).tag, vemra::rules::LanguageTag(language));
    // The pseudo language has no row of its own and takes the English numbers.
    EXPECT_EQ(NumbersOf(vemra::rules::Language::Pseudo).tag, "en");
}

struct ReadCase {
    const char* name;
    const char* tag;
    std::string text;
    // Empty when the text is refused. A number too large for a double is not refused: a 1 followed
    // by 400 zeros reads as infinity, so a caller who needs a finite value must test for it.
    std::optional<double> value;
    // Rows that expect a value leave this out and so also assert that no reason is given.
    NumberRefusal refusal = NumberRefusal::None;
};

// GroupSeparator needs digits on both sides of the separator: English "5,5" is refused for that
// reason, but "5," as no number. It does not need a well-formed thousands group.
constexpr auto Group = NumberRefusal::GroupSeparator;
constexpr auto Mixed = NumberRefusal::MixedDigits;
constexpr auto NoNumber = NumberRefusal::NotANumber;

class LocaleReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(LocaleReadTest, ReadsTheLanguagesInputOrSaysWhyNot) {
    const ReadCase& c = GetParam();
    // Blanks and direction marks are dropped at the ends, such as the isolates U+2066 and U+2069
    // around an Arabic number. Between digits a direction mark makes the text no number, and a
    // space counts as a group separator.
    const LocaleNumberReading read = ReadLocaleNumber(c.text, NumbersOf(c.tag));
    EXPECT_EQ(read.value, c.value);
    // The order of the checks shows here: "1," followed by three Arabic-Indic digits is both mixed
    // and grouped, and must be reported as mixed.
    EXPECT_EQ(read.refusal, c.refusal);
}

// In German and Spanish the point is accepted as a decimal mark but may also group thousands. It
// is refused when one to three digits, not a lone zero, stand before it and exactly three after
// it: "1.234", "12.500" and "123.456". "1234.567", "0.125", ".125", "1.25" and "1.2345" cannot be
// groups and are read. The comma is never in doubt there, so "6,945" is 6.945, and French reads
// "1.234" as a decimal.
const ReadCase ReadCases[] = {
    {"EnglishPoint", "en", "5.5", 5.5},
    {"EnglishBlanksAround", "en", " \t5.5 ", 5.5},
    {"EnglishThreeDecimals", "en", "1.234", 1.234},
    {"EnglishLeadingPoint", "en", ".5", 0.5},
    {"EnglishTrailingPoint", "en", "5.", 5.0},
    {"EnglishCommaGroupsThousands", "en", "1,234", std::nullopt, Group},
    {"EnglishCommaAsDecimalRefused", "en", "5,5", std::nullopt, Group},
    {"EnglishGroupedWithDecimals", "en", "1,234.5", std::nullopt, Group},
    {"EnglishTwoPoints", "en", "1.234.567", std::nullopt, Group},
    {"EnglishSpaceBetweenDigits", "en", "5 5", std::nullopt, Group},
    {"EnglishCommaAtTheEnd", "en", "5,", std::nullopt, NoNumber},
    {"EnglishLoneMark", "en", ".", std::nullopt, NoNumber},
    {"EnglishEmpty", "en", "", std::nullopt, NoNumber},
    {"EnglishNoSign", "en", "-5", std::nullopt, NoNumber},
    {"EnglishNoExponent", "en", "1e3", std::nullopt, NoNumber},
    {"EnglishLetter", "en", "12.5x", std::nullopt, NoNumber},
    {"EnglishArabicMarkRefused", "en", "5\u066B5", std::nullopt, NoNumber},
    {"EnglishTooLargeIsInfinite", "en", "1" + std::string(400, '0'), Infinity},
    {"GermanComma", "de", "5,5", 5.5},
    {"GermanPoint", "de", "5.5", 5.5},
    {"GermanCommaBeforeThreeDigits", "de", "6,945", 6.945},
    {"GermanPointBeforeThreeDigitsGroups", "de", "1.234", std::nullopt, Group},
    {"GermanFiveDigitsGrouped", "de", "12.500", std::nullopt, Group},
    {"GermanSixDigitsGrouped", "de", "123.456", std::nullopt, Group},
    {"GermanPointAfterFourDigits", "de", "1234.567", 1234.567},
    {"GermanPointAfterZero", "de", "0.125", 0.125},
    {"GermanLeadingPoint", "de", ".125", 0.125},
    {"GermanPointBeforeFourDigits", "de", "1.2345", 1.2345},
    {"GermanPointBeforeTwoDigits", "de", "1.25", 1.25},
    {"GermanGroupedWithDecimals", "de", "1.234,5", std::nullopt, Group},
    {"GermanTwoCommas", "de", "1,2,3", std::nullopt, Group},
    {"FrenchComma", "fr", "5,5", 5.5},
    {"FrenchPointBeforeThreeDigits", "fr", "1.234", 1.234},
    {"FrenchNarrowNoBreakSpace", "fr", "1\u202F234", std::nullopt, Group},
    {"FrenchNoBreakSpace", "fr", "1\u00A0234", std::nullopt, Group},
    {"FrenchSpace", "fr", "1 234,5", std::nullopt, Group},
    {"SpanishComma", "es", "2,5", 2.5},
    {"SpanishPointBeforeThreeDigitsGroups", "es", "1.234", std::nullopt, Group},
    {"SwissApostrophe", "de", "1'234", std::nullopt, Group},
    {"ChinesePoint", "zh_CN", "5.5", 5.5},
    {"ChineseCommaGroups", "zh_CN", "1,234", std::nullopt, Group},
    {"ArabicMark", "ar", "\u0661\u0662\u066B\u0665", 12.5},
    {"ArabicDigitsWithPoint", "ar", "\u0661\u0662.\u0665", 12.5},
    {"ArabicAsciiDigits", "ar", "12.5", 12.5},
    {"ArabicMarkWithAsciiDigits", "ar", "12\u066B5", 12.5},
    {"ArabicExtendedDigits", "ar", "\u06F1\u06F2\u066B\u06F5", 12.5},
    {"ArabicPointBeforeThreeDigits", "ar", "\u0661.\u0662\u0663\u0664", 1.234},
    {"ArabicThousandsSeparator", "ar", "\u0661\u066C\u0662\u0663\u0664", std::nullopt, Group},
    {"ArabicCommaBetweenDigits", "ar", "\u0661,\u0665", std::nullopt, Group},
    {"ArabicIsolated", "ar", "\u2066\u0661\u0662\u066B\u0665\u2069", 12.5},
    {"ArabicLetterMarkAround", "ar", "\u061C5.5\u200F", 5.5},
    {"ArabicMarkInsideRefused", "ar", "5\u200F5", std::nullopt, NoNumber},
    {"ArabicHalfADigit", "ar", "5\xD9", std::nullopt, NoNumber},
    {"ArabicIndicInEnglish", "en", "\u0665.\u0665", 5.5},
    {"ExtendedArabicIndicInGerman", "de", "\u06F5,\u06F5", 5.5},
    {"MixedAsciiAndArabicIndic", "en", "1\u0662", std::nullopt, Mixed},
    {"MixedTheTwoArabicIndicSystems", "ar", "\u0661\u06F2", std::nullopt, Mixed},
    {"MixedAcrossTheMark", "ar", "1\u066B\u0665", std::nullopt, Mixed},
    {"MixedComesBeforeGrouped", "en", "1,\u0662\u0663\u0664", std::nullopt, Mixed},
};

INSTANTIATE_TEST_SUITE_P(Languages, LocaleReadTest, testing::ValuesIn(ReadCases), vemra::test::CaseName());

struct LeadingCase {
    const char* name;
    const char* tag;
    std::string text;
    // Empty means refused. Text with no digits to read gives 0.0 instead, so the two must not be
    // confused.
    std::optional<double> value;
};

class LocaleLeadingTest : public testing::TestWithParam<LeadingCase> {};

TEST_P(LocaleLeadingTest, ReadsTheNumberABoxStartsWith) {
    const LeadingCase& c = GetParam();
    EXPECT_EQ(ReadLeadingLocaleNumber(c.text, NumbersOf(c.tag)), c.value);
}

// More lenient than ReadLocaleNumber: reading stops at the first character that does not belong to
// the number, so "5.5x" gives 5.5, and an empty text or a lone mark is zero. Grouped and mixed
// input is still refused, because English "1,5" cut at the comma would silently become 1.
const LeadingCase LeadingCases[] = {
    {"GermanComma", "de", "5,5", 5.5},
    {"GermanPoint", "de", "5.5x", 5.5},
    {"ArabicDigitsAndMark", "ar", "\u0661\u0662\u066B\u0665 mmol", 12.5},
    {"LoneMarkIsZero", "ar", "\u066B", 0.0},
    {"IsolateAndBlankSkipped", "ar", "\u2066 \u066B\u0661", 0.1},
    {"EmptyIsZero", "en", "", 0.0},
    {"EnglishGroupedIsRefused", "en", "1,5", std::nullopt},
    {"GermanGroupedShapeIsRefused", "de", "1.234", std::nullopt},
    {"MixedDigitsAreRefused", "ar", "1\u0662", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Languages, LocaleLeadingTest, testing::ValuesIn(LeadingCases), vemra::test::CaseName());

TEST(LocaleKeyFilterTest, TakesTheLanguagesMarkAndThePoint) {
    // The filter must let through what the reader accepts: the language's own mark and, in German
    // and Arabic too, the point.
    EXPECT_TRUE(IsLocaleDecimalMark(U',', NumbersOf("de")));
    EXPECT_TRUE(IsLocaleDecimalMark(U'.', NumbersOf("de")));
    EXPECT_TRUE(IsLocaleDecimalMark(U'\u066B', NumbersOf("ar")));
    EXPECT_TRUE(IsLocaleDecimalMark(U'.', NumbersOf("ar")));
    EXPECT_FALSE(IsLocaleDecimalMark(U',', NumbersOf("en")));
    // U+066C is the Arabic thousands separator, the code point right after the decimal mark
    // U+066B, and easily mistaken for it.
    EXPECT_FALSE(IsLocaleDecimalMark(U'\u066C', NumbersOf("ar")));
}

}  // namespace
}  // namespace vemra::rules
