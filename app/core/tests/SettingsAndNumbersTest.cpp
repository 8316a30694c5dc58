// The settings record read from and written to its profile section, the
// Preferences dialog's factors, and the number texts of the boxes and the
// settings file.
#include "CoreFakes.h"
#include "app/core/NumberText.h"
#include "app/core/Preferences.h"

#include <gtest/gtest.h>

#include "CaseName.h"

namespace vemra::app::testing {
namespace {

// Checks how settings and numbers turn into text and back, with an in-memory profile in place of
// the settings file. Loading fills a Settings record entry by entry, writes nothing, and hands
// back the factors it had to reset; that list is then what the separate reset save works from.
// Preferences' factors pass the same spans as the file's, but as a group: one bad text refuses all
// three. The tests that save or accept factors load first, so that the record holds known values.
// The number functions tested last keep two forms apart: a fixed one with a point for the file,
// and one with the user's separator for the boxes.
struct EntryCase {
    const char* name;
    std::map<std::string, std::string> file;
    char32_t separator;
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
    // No case gives an entry for specific insulin, neither its flag nor its factor, so both are
    // expected at their defaults throughout.
    EXPECT_TRUE(settings.SISpecificInsulin);
    EXPECT_EQ(settings.SICPeptide, c.siCPeptide);
    EXPECT_EQ(settings.InsConv, c.insConv);
    EXPECT_EQ(settings.SpecInsConv, 6.85);
    EXPECT_EQ(settings.CPepConv, c.cPepConv);
    // The glucose factor isn't among the eight saved keys, so no profile can change it.
    EXPECT_EQ(settings.GlucoseConv, 0.0555);
}

// The spans run from a third of the usual factor to three times it, ends included: 6.945 gives
// 2.315 to 20.835, and 0.333 gives 0.111 to 0.999. That shuts out a factor entered the wrong way
// round, as 1 / 6.945 is about 0.144 and 1 / 0.333 about 3.003. Hormone is rounded to a 16-bit
// integer, halves to the even side (1.5 and 2.5 both give 2); 40000 doesn't fit and gives 0, while
// 7 fits and is kept. A factor is read as far as it is a number, so " 7.1xyz" is 7.1.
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
    {"FactorTooLargeForADouble", {{"InsConv", "1e999"}, {"CPepConv", "1e-3"}}, U'.', 0, true, true, true, 6.945, 0.333},
    {"FactorTinyButAboveZero", {{"InsConv", "5e-324"}, {"CPepConv", "1e-6"}}, U'.', 0, true, true, true, 6.945, 0.333},
    {"FactorHuge", {{"InsConv", "1e308"}, {"CPepConv", "1000000"}}, U'.', 0, true, true, true, 6.945, 0.333},
    {"LowestEnds", {{"InsConv", "2.315"}, {"CPepConv", "0.111"}}, U'.', 0, true, true, true, 2.315, 0.111},
    {"HighestEnds", {{"InsConv", "20.835"}, {"CPepConv", "0.999"}}, U'.', 0, true, true, true, 20.835, 0.999},
    {"JustOutsideTheSpans", {{"InsConv", "2.3149"}, {"CPepConv", "0.9991"}}, U'.', 0, true, true, true, 6.945, 0.333},
    {"ReciprocalFactors", {{"InsConv", "0.144"}, {"CPepConv", "3.003"}}, U'.', 0, true, true, true, 6.945, 0.333},
    {"LaboratoryFactor", {{"InsConv", " 6"}}, U'.', 0, true, true, true, 6.0, 0.333},
};

INSTANTIATE_TEST_SUITE_P(Core, LoadSettingsTest, ::testing::ValuesIn(EntryCases), vemra::test::CaseName());

// The entries that gave way are reported, so that the user can be told; a
// missing or empty one takes its default as the first start does.
TEST(LoadSettingsTest, ReportsTheFactorEntriesOutsideTheirSpans) {
    MemoryProfile profile;
    profile.entries = {{"InsConv", " 0.144"}, {"SpecInsConv", ""}, {"CPepConv", "3.003"}};
    Settings settings;
    const std::vector<ResetFactor> reset = LoadSettings(settings, profile, U'.');
    // The checks below index both items, so a wrong count has to stop the test here.
    ASSERT_EQ(reset.size(), 2u);
    EXPECT_STREQ(reset[0].key, "InsConv");
    EXPECT_EQ(reset[0].quantity, rules::Quantity::Insulin);
    // The value as found in the file is kept in the report, since the settings already hold the
    // default in its place.
    EXPECT_EQ(reset[0].found, 0.144);
    EXPECT_STREQ(reset[1].key, "CPepConv");
    EXPECT_EQ(reset[1].found, 3.003);
    // Loading leaves the file alone; replacing the bad entries is a step of its own, taken next.
    EXPECT_EQ(profile.writes, 0);

    // Just the two reported keys are rewritten. The empty SpecInsConv stays empty and the five
    // keys that were missing stay missing, which a full save would not leave so.
    SaveResetFactors(settings, reset, profile);
    EXPECT_EQ(profile.entries,
              (std::map<std::string, std::string>{{"InsConv", " 6.945"}, {"SpecInsConv", ""}, {"CPepConv", " 0.333"}}));

    MemoryProfile noFile;
    EXPECT_TRUE(LoadSettings(settings, noFile, U'.').empty());
}

TEST(SaveSettingsTest, WritesAllEightKeysInTheirWrittenForms) {
    MemoryProfile profile;
    Settings settings;
    LoadSettings(settings, profile, U'.');
    // One value other than its default, so that the save is seen to write the settings and not a
    // fixed set of defaults. The key is spelled SICpeptide, unlike the member, and must stay so
    // for existing files to be read.
    settings.SICPeptide = false;
    // The profile is still empty, so the seven values left at their defaults have to be written as
    // well.
    SaveSettings(settings, profile);
    const std::map<std::string, std::string> expected = {
        {"Hormone", "0"},        {"SIGlucose", "True"}, {"SIInsulin", "True"},    {"SISpecificInsulin", "True"},
        {"SICpeptide", "False"}, {"InsConv", " 6.945"}, {"SpecInsConv", " 6.85"}, {"CPepConv", " 0.333"},
    };
    EXPECT_EQ(profile.entries, expected);
}

// Three texts as typed, the index of the box refused (0 insulin, 1 specific insulin, 2 C-peptide;
// nullopt when all are taken) and the insulin factor held afterwards.
struct FactorCase {
    const char* name;
    char32_t separator;
    FactorTexts texts;
    std::optional<int> refusedBox;
    double insConv;
    const char* refusal;  // the start of the message; empty: none
};

class AcceptFactorsTest : public ::testing::TestWithParam<FactorCase> {};

TEST_P(AcceptFactorsTest, TakesThreePlausibleFactorsOrNoneAndNamesTheFirstBadBox) {
    const FactorCase& c = GetParam();
    MemoryProfile profile;
    Settings settings;
    // Puts the defaults in place without writing, so a refusal must leave 6.945 and the write
    // count starts from zero.
    LoadSettings(settings, profile, c.separator);
    const auto refusal = AcceptFactors(c.texts, c.separator, settings, profile);
    EXPECT_EQ(refusal ? std::optional<int>(refusal->hormone) : std::nullopt, c.refusedBox);
    // Also checks that nothing is taken by halves: in NotANumber the insulin text "7" is good, but
    // the bad second box keeps the factor at 6.945.
    EXPECT_EQ(settings.InsConv, c.insConv);
    // writes counts saves, not keys: AllGood changes three factors and still counts one.
    EXPECT_EQ(profile.writes, refusal ? 0 : 1);
    if (refusal) {
        EXPECT_EQ(refusal->message.title, AppTitle);
        // rfind with position 0 can match only at the start, so this tests for a prefix; the
        // expected texts may stop before the message does.
        EXPECT_EQ(refusal->message.text.rfind(c.refusal, 0), 0u) << refusal->message.text;
    }
}

constexpr char InsulinRefusal[] =
    "The conversion factor for insulin must be a number from 2.315 to 20.835 (pmol/l per \u00b5U/ml); the usual value "
    "is 6.945";
constexpr char SpecificInsulinRefusal[] =
    "The conversion factor for specific insulin must be a number from 2.28 to 20.55";
// The bounds and the usual value are written with the separator the user types, so that the
// numbers shown can be entered as they stand.
constexpr char CPeptideRefusalWithCommas[] =
    "The conversion factor for C-peptide must be a number from 0,111 to 0,999 (nmol/l per ng/ml); the usual value is "
    "0,333";
constexpr char CPeptideRefusal[] =
    "The conversion factor for C-peptide must be a number from 0.111 to 0.999 (nmol/l per ng/ml); the usual value is "
    "0.333";

// The ends themselves are accepted, while 2.314 and 20.551, a step of 0.001 beyond, are refused.
// InsulinFactorTakenForCPeptide has 0.333, a usual C-peptide factor, in the insulin box: a
// plausible number, but far below 2.315.
const FactorCase FactorCases[] = {
    {"AllGood", U'.', {"7", "6.9", "0.3"}, std::nullopt, 7.0, ""},
    {"UsersSeparator", U',', {"7,5", "6,9", "0,3"}, std::nullopt, 7.5, ""},
    {"AtTheLowestEnds", U'.', {"2.315", "2.28", "0.111"}, std::nullopt, 2.315, ""},
    {"AtTheHighestEnds", U'.', {"20.835", "20.55", "0.999"}, std::nullopt, 20.835, ""},
    {"NotANumber", U'.', {"7", "abc", "0.3"}, 1, 6.945, SpecificInsulinRefusal},
    {"Zero", U'.', {"0", "6.9", "0.3"}, 0, 6.945, InsulinRefusal},
    {"Negative", U'.', {"7", "6.9", "-0.3"}, 2, 6.945, CPeptideRefusal},
    {"TooLarge", U'.', {"7", "6.9", "2000000"}, 2, 6.945, CPeptideRefusal},
    {"TooSmall", U'.', {"0.0000001", "6.9", "0.3"}, 0, 6.945, InsulinRefusal},
    {"InsulinJustBelowItsSpan", U'.', {"2.314", "6.9", "0.3"}, 0, 6.945, InsulinRefusal},
    {"SpecificInsulinJustAboveItsSpan", U'.', {"7", "20.551", "0.3"}, 1, 6.945, SpecificInsulinRefusal},
    {"ReciprocalCPeptideFactor", U'.', {"7", "6.9", "3.003"}, 2, 6.945, CPeptideRefusal},
    {"InsulinFactorTakenForCPeptide", U'.', {"0.333", "6.9", "0.3"}, 0, 6.945, InsulinRefusal},
    {"RefusalInTheUsersSeparator", U',', {"7", "6,9", "3,003"}, 2, 6.945, CPeptideRefusalWithCommas},
};

INSTANTIATE_TEST_SUITE_P(Core, AcceptFactorsTest, ::testing::ValuesIn(FactorCases), vemra::test::CaseName());

TEST(PreferencesTextTest, FactorsWithThreeDecimalsAndCaptionsThatSayTheDirection) {
    Settings settings;
    // A third has no end in decimals, so it shows the rounding to 0,333, while 6.85 shows the zero
    // added to make three decimals.
    settings.InsConv = 6.945, settings.SpecInsConv = 6.85, settings.CPepConv = 1.0 / 3.0;
    EXPECT_EQ(FactorTextsOf(settings, U','), (FactorTexts{"6,945", "6,850", "0,333"}));
    EXPECT_EQ(DefaultFactorTexts(U'.'), (FactorTexts{"6.945", "6.850", "0.333"}));
    EXPECT_EQ(FactorCaption(HormoneCPeptide), "nmol/l = 1 ng/ml");  // 0.333 nmol/l = 1 ng/ml
}

// The blank stands where a minus would, and at most 15 significant digits are written, hence the
// fifteen threes for a third.
TEST(NumberTextTest, PlainNumberFormWritesAPointAndABlankForNonNegatives) {
    EXPECT_EQ(FormatPlainNumber(6.945), " 6.945");
    EXPECT_EQ(FormatPlainNumber(0.333), " 0.333");
    EXPECT_EQ(FormatPlainNumber(-2.5), "-2.5");
    EXPECT_EQ(FormatPlainNumber(1.0 / 3.0), " 0.333333333333333");
    // The text for so small a number is left open; what counts is that reading skips the blank and
    // returns the very same double.
    EXPECT_EQ(ReadLeadingPlainNumber(FormatPlainNumber(1e-20)), 1e-20);
}

TEST(NumberTextTest, BoxNumbersUseTheUsersSeparator) {
    EXPECT_EQ(FormatFixed(5.4945, 1, U','), "5,5");
    EXPECT_EQ(FormatFixed(99.099, 0, U'.'), "99");
    // A value that rounds to zero loses its minus, so no box shows "-0.0"; -0.06 still rounds to
    // -0.1 and keeps it.
    EXPECT_EQ(FormatFixed(-0.01, 1, U'.'), "0.0");
    EXPECT_EQ(FormatFixed(-0.06, 1, U'.'), "-0.1");
    EXPECT_EQ(FormatFixed(0.15, 1, U'.'), "0.2");  // as read, not as stored in binary
    // 1.25 is exact in binary and so a true tie: rounding halves to even would give 1.2, but here
    // the half goes up.
    EXPECT_EQ(FormatFixed(1.25, 1, U'.'), "1.3");
    // The carry runs through all the digits and adds one in front.
    EXPECT_EQ(FormatFixed(99.96, 1, U'.'), "100.0");
    EXPECT_EQ(FormatFixed(6.85, 3, U'.'), "6.850");
    // Large values are written out in full, never with an exponent.
    EXPECT_EQ(FormatFixed(1e20, 0, U'.'), "100000000000000000000");
    EXPECT_EQ(FormatFixed(5.5, 1, U'\u066B'), "5\u066B5");
}

}  // namespace
}  // namespace vemra::app::testing
