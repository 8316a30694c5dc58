// The settings record read from and written to its profile section, the
// Preferences dialog's factors, and the number texts of the boxes and the
// settings file.
#include "CoreFakes.h"
#include "app/core/NumberText.h"
#include "app/core/Preferences.h"

#include <gtest/gtest.h>

namespace vemra::app::testing {
namespace {

// Pins down how settings are loaded and saved, which edited factors are accepted, and how numbers
// are formatted. Two table-driven suites run each row on a fresh MemoryProfile and Settings, so no
// row depends on another. Loaded settings are compared field by field, whereas saving is checked
// against the complete entry map. The factor suite loads an empty profile first, so that a refused
// edit can be seen to leave the default 6.945 in place.
struct EntryCase {
    const char* name;
    std::map<std::string, std::string> file;
    char32_t separator;
    // Sixteen bits wide: the row with 40000 is past the limit of 32767 and expects the default 0,
    // while 7 fits and is kept.
    std::int16_t hormone;
    bool siGlucose;
    bool siInsulin;
    bool siCPeptide;
    double insConv;
    double cPepConv;
};

class LoadSettingsTest : public ::testing::TestWithParam<EntryCase> {};

// A damaged entry takes its own default; the entries around it are read as
// they stand.
TEST_P(LoadSettingsTest, ReadsEachEntryOnItsOwn) {
    const EntryCase& c = GetParam();
    MemoryProfile profile;
    profile.entries = c.file;
    Settings settings;
    LoadSettings(settings, profile, c.separator);
    EXPECT_EQ(settings.Hormone, c.hormone);
    EXPECT_EQ(settings.SIGlucose, c.siGlucose);
    EXPECT_EQ(settings.SIInsulin, c.siInsulin);
    // No row sets this flag, SpecInsConv or GlucoseConv, so their expected values are constants
    // here and show that damage elsewhere does not spill over to them.
    EXPECT_TRUE(settings.SISpecificInsulin);
    EXPECT_EQ(settings.SICPeptide, c.siCPeptide);
    EXPECT_EQ(settings.InsConv, c.insConv);
    EXPECT_EQ(settings.SpecInsConv, 6.85);
    EXPECT_EQ(settings.CPepConv, c.cPepConv);
    EXPECT_EQ(settings.GlucoseConv, 0.0555);
}

// Halves round to the even integer, so "1.5" and "2.5" both give 2. A flag may be a word in
// varying case or a number, where nonzero is true: "-1" gives true and "0" false. A factor is read
// from the leading part of its text, so " 7.1xyz" gives 7.1, and it must then be in range: 1e-6
// and 1000000 are kept, while 0, 5e-324 and 1e308 fall back to 6.945.
const EntryCase EntryCases[] = {
    {"NoFileGivesTheDefaults", {}, U'.', 0, true, true, true, 6.945, 0.333},
    {"EmptyEntriesGiveTheDefaults",
     {{"Hormone", ""}, {"SIGlucose", ""}, {"InsConv", ""}},
     U'.',
     0,
     true,
     true,
     true,
     6.945,
     0.333},
    {"HalfRoundsToEven",
     {{"Hormone", "1.5"}, {"SIGlucose", "false"}, {"InsConv", "abc"}},
     U'.',
     2,
     false,
     true,
     true,
     6.945,
     0.333},
    {"TwoAndAHalfIsTwo",
     {{"Hormone", "2.5"}, {"SIGlucose", "0"}, {"InsConv", " 7.1xyz"}},
     U'.',
     2,
     false,
     true,
     true,
     7.1,
     0.333},
    {"IndexOutsideTheListIsKept",
     {{"Hormone", "7"}, {"SIGlucose", "-1"}, {"SICPeptide", "FALSE"}, {"InsConv", "1e1"}},
     U'.',
     7,
     true,
     true,
     false,
     10.0,
     0.333},
    {"IntegerInTheUsersFormat", {{"Hormone", "1,0"}}, U',', 1, true, true, true, 6.945, 0.333},
    {"HormoneNotANumber",
     {{"Hormone", "abc"}, {"SIGlucose", "False"}, {"InsConv", "5"}},
     U'.',
     0,
     false,
     true,
     true,
     5.0,
     0.333},
    {"HormoneTooLarge", {{"Hormone", "40000"}, {"SIInsulin", "False"}}, U'.', 0, true, false, true, 6.945, 0.333},
    {"FlagNeitherWordNorNumber",
     {{"Hormone", "1"}, {"SIGlucose", "maybe"}, {"SIInsulin", "False"}},
     U'.',
     1,
     true,
     false,
     true,
     6.945,
     0.333},
    {"FactorZero", {{"InsConv", "0"}, {"CPepConv", "0.5"}}, U'.', 0, true, true, true, 6.945, 0.5},
    {"FactorNegative", {{"InsConv", "7"}, {"CPepConv", "-0.333"}}, U'.', 0, true, true, true, 7.0, 0.333},
    {"FactorTooLargeForADouble", {{"InsConv", "1e999"}, {"CPepConv", "1e-3"}}, U'.', 0, true, true, true, 6.945, 0.001},
    {"FactorTinyButAboveZero", {{"InsConv", "5e-324"}, {"CPepConv", "1e-6"}}, U'.', 0, true, true, true, 6.945, 1e-6},
    {"FactorHuge", {{"InsConv", "1e308"}, {"CPepConv", "1000000"}}, U'.', 0, true, true, true, 6.945, 1e6},
};

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Core, LoadSettingsTest, ::testing::ValuesIn(EntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaveSettingsTest, WritesAllEightKeysInTheirWrittenForms) {
    MemoryProfile profile;
    Settings settings;
    // Loading from an empty profile fills the record with defaults, so the one flag changed below
    // is the only departure from them.
    LoadSettings(settings, profile, U'.');
    settings.SICPeptide = false;
    SaveSettings(settings, profile);
    const std::map<std::string, std::string> expected = {
        {"Hormone", "0"},        {"SIGlucose", "True"}, {"SIInsulin", "True"},    {"SISpecificInsulin", "True"},
        {"SICpeptide", "False"}, {"InsConv", " 6.945"}, {"SpecInsConv", " 6.85"}, {"CPepConv", " 0.333"},
    };
    // Comparing whole maps makes a missing, extra or differently spelled key fail, not just a
    // wrong value. Factors carry a leading blank; the hormone index does not.
    EXPECT_EQ(profile.entries, expected);
}

struct FactorCase {
    const char* name;
    char32_t separator;
    FactorTexts texts;
    // Index of the refused text, 0 to 2 in the order of the texts; empty when all three are
    // accepted.
    std::optional<int> refusedBox;
    double insConv;
};

class AcceptFactorsTest : public ::testing::TestWithParam<FactorCase> {};

// Acceptance is all or nothing: with "7", "abc", "0.3" the first text is good, yet InsConv stays
// 6.945 and nothing is written.
TEST_P(AcceptFactorsTest, TakesThreePlausibleFactorsOrNoneAndNamesTheFirstBadBox) {
    const FactorCase& c = GetParam();
    MemoryProfile profile;
    Settings settings;
    LoadSettings(settings, profile, c.separator);
    const auto refusal = AcceptFactors(c.texts, c.separator, settings, profile);
    EXPECT_EQ(refusal ? std::optional<int>(refusal->hormone) : std::nullopt, c.refusedBox);
    EXPECT_EQ(settings.InsConv, c.insConv);
    // The count is not reset after LoadSettings(), so this also requires that loading writes
    // nothing.
    EXPECT_EQ(profile.writes, refusal ? 0 : 1);
    if (refusal) {
        EXPECT_EQ(refusal->message.title, AppTitle);
        EXPECT_NE(refusal->message.text.find("must be a number from 0.000001 to 1000000"), std::string::npos);
    }
}

const FactorCase FactorCases[] = {
    {"AllGood", U'.', {"7", "6.9", "0.3"}, std::nullopt, 7.0},
    {"UsersSeparator", U',', {"7,5", "6,9", "0,3"}, std::nullopt, 7.5},
    {"NotANumber", U'.', {"7", "abc", "0.3"}, 1, 6.945},
    {"Zero", U'.', {"0", "6.9", "0.3"}, 0, 6.945},
    {"Negative", U'.', {"7", "6.9", "-0.3"}, 2, 6.945},
    {"TooLarge", U'.', {"7", "6.9", "2000000"}, 2, 6.945},
    {"TooSmall", U'.', {"0.0000001", "6.9", "0.3"}, 0, 6.945},
};

INSTANTIATE_TEST_SUITE_P(Core, AcceptFactorsTest, ::testing::ValuesIn(FactorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PreferencesTextTest, FactorsWithThreeDecimalsAndCaptionsThatSayTheDirection) {
    Settings settings;
    // One third has no finite decimal form, so the expected "0,333" shows the rounding to three
    // places.
    settings.InsConv = 6.945, settings.SpecInsConv = 6.85, settings.CPepConv = 1.0 / 3.0;
    EXPECT_EQ(FactorTextsOf(settings, U','), (FactorTexts{"6,945", "6,850", "0,333"}));
    EXPECT_EQ(DefaultFactorTexts(U'.'), (FactorTexts{"6.945", "6.850", "0.333"}));
    EXPECT_EQ(FactorCaption(HormoneCPeptide), "nmol/l = 1 ng/ml");  // 0.333 nmol/l = 1 ng/ml
}

TEST(NumberTextTest, PlainNumberFormWritesAPointAndABlankForNonNegatives) {
    EXPECT_EQ(FormatPlainNumber(6.945), " 6.945");
    EXPECT_EQ(FormatPlainNumber(0.333), " 0.333");
    EXPECT_EQ(FormatPlainNumber(-2.5), "-2.5");
    // Fifteen significant digits are written, so one third does not keep its full double precision
    // in this form.
    EXPECT_EQ(FormatPlainNumber(1.0 / 3.0), " 0.333333333333333");
    EXPECT_EQ(ReadLeadingPlainNumber(FormatPlainNumber(1e-20)), 1e-20);
}

TEST(NumberTextTest, BoxNumbersUseTheUsersSeparator) {
    EXPECT_EQ(FormatFixed(5.4945, 1, U','), "5,5");
    EXPECT_EQ(FormatFixed(99.099, 0, U'.'), "99");
    // A negative value that rounds to zero loses its sign; -0.06 below rounds to a nonzero digit
    // and keeps it.
    EXPECT_EQ(FormatFixed(-0.01, 1, U'.'), "0.0");
    EXPECT_EQ(FormatFixed(-0.06, 1, U'.'), "-0.1");
    EXPECT_EQ(FormatFixed(0.15, 1, U'.'), "0.2");  // as read, not as stored in binary
    // 1.25 is exact in binary, a true tie, and goes away from zero rather than to the even 1.2.
    EXPECT_EQ(FormatFixed(1.25, 1, U'.'), "1.3");
    EXPECT_EQ(FormatFixed(99.96, 1, U'.'), "100.0");
    EXPECT_EQ(FormatFixed(6.85, 3, U'.'), "6.850");
    // Larger than a 64-bit integer can hold, so formatting must not pass through one.
    EXPECT_EQ(FormatFixed(1e20, 0, U'.'), "100000000000000000000");
    // This separator takes two bytes in UTF-8, so it cannot be handled as a single char.
    EXPECT_EQ(FormatFixed(5.5, 1, U'\u066B'), "5\u066B5");
}

}  // namespace
}  // namespace vemra::app::testing
