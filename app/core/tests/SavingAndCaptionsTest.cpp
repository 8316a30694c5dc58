// What a save writes and when the results go after Preferences; the
// captions' access keys; the messages of a build without a support address.
#include "CoreFakes.h"
#include "app/core/Captions.h"
#include "app/core/Preferences.h"

#include <gtest/gtest.h>

#include "CaseName.h"

#include <map>
#include <set>

namespace vemra::app::testing {
namespace {

// All eight keys as a save writes them, with the defaults.
const std::map<std::string, std::string> WrittenDefaults = {
    {"Hormone", "0"},       {"SIGlucose", "True"}, {"SIInsulin", "True"},    {"SISpecificInsulin", "True"},
    {"SICpeptide", "True"}, {"InsConv", " 6.945"}, {"SpecInsConv", " 6.85"}, {"CPepConv", " 0.333"},
};

// One start-up: the entries the profile holds beforehand and the keys the start must write.
// Written keys are expected with their WrittenDefaults text, so a key may stand in writtenAtStart
// only if its entry reads as the default, as "1" does for SIGlucose ("True") and the damaged "abc"
// for Hormone ("0").
struct StartCase {
    const char* name;
    std::map<std::string, std::string> file;
    std::set<std::string> writtenAtStart;
};

class StartSaveTest : public ::testing::TestWithParam<StartCase> {};

// The start-up's selections save only the keys whose text would change:
// missing and damaged entries, and other spellings of a value.
TEST_P(StartSaveTest, WritesOnlyTheKeysWhoseTextChanges) {
    const StartCase& c = GetParam();
    Settings settings;
    MemoryProfile profile;
    profile.entries = c.file;
    RecordingView view;
    // The start needs no calculation, so nullptr stands in for the function that would make one.
    Calculator calculator(settings, profile, view, nullptr, U'.', "");
    calculator.Load();
    // Comparing as sets leaves out the order of the writes and any repeat of a key.
    EXPECT_EQ(std::set<std::string>(profile.writtenKeys.begin(), profile.writtenKeys.end()), c.writtenAtStart);
    std::map<std::string, std::string> expected = c.file;  // the rest as it was
    for (const std::string& key : c.writtenAtStart) expected[key] = WrittenDefaults.at(key);
    // The whole map is compared, so an entry that was changed, added or lost without being
    // expected fails too.
    EXPECT_EQ(profile.entries, expected);
}

// A factor without its leading blank counts as the same text: "6.945" is left alone although a
// save writes " 6.945". Case does count: "true" is rewritten as "True", and "1" as well, though
// both already read as true.
const StartCase StartCases[] = {
    {"AsWritten", WrittenDefaults, {}},
    {"NoFile",
     {},
     {"Hormone", "SIGlucose", "SIInsulin", "SISpecificInsulin", "SICpeptide", "InsConv", "SpecInsConv", "CPepConv"}},
    {"BlanksAroundValuesKept",
     {{"Hormone", "0"},
      {"SIGlucose", "True"},
      {"SIInsulin", "True"},
      {"SISpecificInsulin", "True"},
      {"SICpeptide", "True"},
      {"InsConv", "6.945"},
      {"SpecInsConv", "6.85"},
      {"CPepConv", "0.333"}},
     {}},
    {"OtherSpellingsAndDamage",
     {{"Hormone", "abc"},
      {"SIGlucose", "1"},
      {"SIInsulin", "true"},
      {"SISpecificInsulin", "True"},
      {"SICpeptide", "True"},
      {"InsConv", " 6.945"},
      {"SpecInsConv", " 6.85"},
      {"CPepConv", " 0.333"}},
     {"Hormone", "SIGlucose", "SIInsulin"}},
};

INSTANTIATE_TEST_SUITE_P(Core, StartSaveTest, ::testing::ValuesIn(StartCases), vemra::test::CaseName());

// Two instances: each save writes only what this instance changed, so
// that what the other wrote meanwhile stays.
TEST(SaveSettingsTest, KeepsWhatAnotherInstanceWroteMeanwhile) {
    // Entries already in their written form give the start nothing to save, as in the AsWritten
    // case, so the exact match on writtenKeys below sees the click alone.
    CoreFixture core('.', WrittenDefaults);
    core.profile.entries["InsConv"] = " 10";  // the other instance's Preferences
    core.profile.entries["SIInsulin"] = "False";
    // The second unit turns SIGlucose to False. This instance still holds 6.945 for insulin, so a
    // save of all eight keys would put " 6.945" over the other's " 10".
    core.calculator.GlucoseUnitsClick(rules::Unit::Second);
    EXPECT_EQ(core.profile.writtenKeys, std::vector<std::string>{"SIGlucose"});
    EXPECT_EQ(core.profile.entries["InsConv"], " 10");
    EXPECT_EQ(core.profile.entries["SIInsulin"], "False");

    // Preferences' OK writes the factor that changed, not the other two.
    core.profile.writtenKeys.clear();
    core.profile.entries["CPepConv"] = " 0.3";
    // What counts as changed is measured against this instance's settings, not against the file.
    // The insulin text 6.945 equals the value held here, so the file's " 10" stays; 6.9 differs
    // from 6.85 and is written; 0.333 is unchanged here, so the " 0.3" just put in the file
    // survives. An empty result means the factors were taken.
    ASSERT_FALSE(AcceptFactors({"6.945", "6.9", "0.333"}, U'.', core.settings, core.profile));
    EXPECT_EQ(core.profile.writtenKeys, std::vector<std::string>{"SpecInsConv"});
    EXPECT_EQ(core.profile.entries["CPepConv"], " 0.3");
}

// A save that cannot write the file (a link to another user's file, a
// folder the user cannot write) says so with the write message, once a
// run; the next save that works writes what the failed one could not.
TEST(SaveSettingsTest, AFailedWriteIsToldOnce) {
    CoreFixture core('.', WrittenDefaults);
    // From here on the profile turns writes away, while the settings in memory still follow the
    // clicks.
    core.profile.refusesWrites = true;
    core.calculator.GlucoseUnitsClick(rules::Unit::Second);
    // ASSERT rather than EXPECT, because the lines below index the first message.
    ASSERT_EQ(core.view.messages.size(), 1u);
    EXPECT_EQ(core.view.messages[0].text,
              "An error has occured while attempting write defaults\r\nPlease report the following code to "
              "support@example.org\r\nCode : 70 Permission denied");
    EXPECT_EQ(core.view.messages[0].icon, MessageIcon::Exclamation);
    // Going back and forth ends on the second unit again, so SIGlucose is False in memory and
    // still "True" in the profile. The message count must stay at one through these clicks.
    core.calculator.GlucoseUnitsClick(rules::Unit::First);
    core.calculator.GlucoseUnitsClick(rules::Unit::Second);
    EXPECT_EQ(core.view.messages.size(), 1u);

    core.profile.refusesWrites = false;
    // This click changes SIInsulin alone, yet SIGlucose must arrive with it. A key whose write
    // failed therefore has to stay marked as unsaved; if a failed save counted as done, the file
    // would keep "True" for glucose.
    core.calculator.HormoneUnitsClick(rules::Unit::Second);
    EXPECT_EQ(core.profile.entries["SIGlucose"], "False");
    EXPECT_EQ(core.profile.entries["SIInsulin"], "False");
}

// A file that could not be read at start-up is never written in that run,
// and Preferences has something to say about it.
TEST(SaveSettingsTest, AFileThatCouldNotBeReadIsNeverWritten) {
    std::map<std::string, std::string> file = WrittenDefaults;
    // A value inside the span allowed for insulin, so that finding 6.945 after the load shows the
    // entries were not used, rather than that a bad factor was reset.
    file["InsConv"] = " 10";
    Settings settings;
    MemoryProfile profile;
    profile.entries = file;
    // A text in problem is what marks the profile as unreadable; the entries are still there, so
    // an overwrite would show.
    profile.problem = "C:\\Users\\u\\VEMRACalculator.ini is in use by another program";
    RecordingView view;
    Calculator calculator(settings, profile, view, nullptr, U'.', "");
    calculator.Load();
    EXPECT_EQ(settings.InsConv, 6.945);  // the run works on the defaults
    // Three ways to a save follow: the choice of hormone, the choice of unit and Preferences' OK.
    // None may write, as the defaults in memory would replace the user's own values.
    calculator.HormoneClick(HormoneCPeptide);
    calculator.HormoneUnitsClick(rules::Unit::Second);
    // The factors are still accepted without a refusal; it is the writing that is held back.
    EXPECT_FALSE(AcceptFactors({"7", "6.85", "0.333"}, U'.', settings, profile));
    EXPECT_EQ(profile.writes, 0);
    EXPECT_EQ(profile.entries, file);

    // The notice is built from the profile's problem text, set between "The settings file " and a
    // full stop, so that text must read on as the rest of a sentence. Once problem is cleared
    // there is no notice.
    const auto notice = SettingsFileNotice(profile);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text,
              "The settings file C:\\Users\\u\\VEMRACalculator.ini is in use by another program.\r\nThe calculator "
              "works with the default settings and saves no change until it is started again.");
    EXPECT_EQ(notice->title, AppTitle);
    profile.problem.clear();
    EXPECT_FALSE(SettingsFileNotice(profile));
}

struct PreferencesCase {
    const char* name;
    int hormone;
    bool firstUnit;
    FactorTexts texts;  // as OK takes them
    bool resultsGo;
};

class PreferencesClosedTest : public ::testing::TestWithParam<PreferencesCase> {};

TEST_P(PreferencesClosedTest, ResultsGoWhenTheFactorInUseChanged) {
    const PreferencesCase& c = GetParam();
    // Indexed by the hormone number, so the order must stay that of the Hormone constants:
    // insulin, specific insulin, C-peptide.
    const char* flagKeys[] = {"SIInsulin", "SISpecificInsulin", "SICpeptide"};
    CoreFixture core('.', {{"Hormone", std::to_string(c.hormone)}, {flagKeys[c.hormone], c.firstUnit ? "1" : "0"}});
    core.view.texts[Box::HormoneValue] = "8.6";
    // The result is put in the box by hand and Copy enabled to match; no calculation runs here.
    core.view.texts[Box::PercentB] = "102.8";
    core.view.enabled[Command::Copy] = true;
    // A copy, not a reference: AcceptFactors changes core.settings in place, and PreferencesClosed
    // needs the earlier values to find what changed.
    const Settings before = core.settings;
    ASSERT_FALSE(AcceptFactors(c.texts, U'.', core.settings, core.profile));
    core.calculator.PreferencesClosed(before);
    EXPECT_EQ(core.view.texts[Box::PercentB], c.resultsGo ? "" : "102.8");
    // Copy goes together with the results, so that emptied boxes can't be copied.
    EXPECT_EQ(core.view.enabled[Command::Copy], !c.resultsGo);
    EXPECT_EQ(core.view.texts[Box::HormoneValue], "8.6");  // the input stays as entered
}

// A factor matters only while its hormone is selected and shown in the second unit. Insulin going
// from 6.945 to 6 clears the results in the second unit, but leaves them in the first; a C-peptide
// change to 0.3 leaves insulin results alone.
const PreferencesCase PreferencesCases[] = {
    {"InsulinInMicroUnits", HormoneInsulin, false, {"6", "6.85", "0.333"}, true},
    {"InsulinInPmolPerL", HormoneInsulin, true, {"6", "6.85", "0.333"}, false},
    {"AnotherHormonesFactor", HormoneInsulin, false, {"6.945", "6.85", "0.3"}, false},
    {"CPeptideInNgPerMl", HormoneCPeptide, false, {"6.945", "6.85", "0.3"}, true},
    {"SameFactors", HormoneSpecificInsulin, false, {"6.945", "6.85", "0.333"}, false},
};

INSTANTIATE_TEST_SUITE_P(Core, PreferencesClosedTest, ::testing::ValuesIn(PreferencesCases), vemra::test::CaseName());

// A caption and the key it gives, in upper case where the script has one; nullopt means that it
// has none.
struct AccessKeyCase {
    const char* name;
    const char* caption;
    std::optional<char32_t> key;
};

class AccessKeyTest : public ::testing::TestWithParam<AccessKeyCase> {};

TEST_P(AccessKeyTest, IsTheCharacterAfterTheFirstSingleAmpersand) {
    EXPECT_EQ(AccessKey(GetParam().caption), GetParam().key);
}

// A doubled ampersand has to be skipped as a pair: in "R&&D &x" the key is X, whereas reading the
// second ampersand on its own would give D. Raising the letter makes &g and &G the same key, which
// the uniqueness check further down relies on, and it reaches beyond ASCII.
const AccessKeyCase AccessKeyCases[] = {
    {"Leading", "&Calculate", 'C'},
    {"Inside", "C&opy", 'O'},
    {"LowerCaseRaised", "Plasma &glucose :", 'G'},
    {"NoMark", "Fasting Values", std::nullopt},
    {"DoubledIsText", "R&&D", std::nullopt},
    {"AfterADoubled", "R&&D &x", 'X'},
    {"MarkAtTheEnd", "Exit&", std::nullopt},
    {"LatinLowerRaised", "&\u00fcbernehmen", U'\u00dc'},
    {"ArabicAsItIs", "\u0627\u062d\u0633&\u0628", U'\u0628'},
    {"ChineseInParentheses", "\u8ba1\u7b97(&C)", U'C'},
};

INSTANTIATE_TEST_SUITE_P(Core, AccessKeyTest, ::testing::ValuesIn(AccessKeyCases), vemra::test::CaseName());

// A key in parentheses, added to captions whose script has no such letter, goes with its
// parentheses, and text after it stays, such as the wide colon. "(&)" holds no letter, so it loses
// just the mark.
TEST(CaptionsTest, PlainCaptionsLoseTheirAccessKeyMarks) {
    const std::pair<const char*, const char*> cases[] = {
        {"&Calculate", "Calculate"},
        {"Plasma &glucose :", "Plasma glucose :"},
        {"R&&D &x", "R&D x"},
        {"\u8ba1\u7b97(&C)", "\u8ba1\u7b97"},
        {"\u8840\u6d46\u8461\u8404\u7cd6(&G)\uff1a", "\u8840\u6d46\u8461\u8404\u7cd6\uff1a"},
        {"(&)", "()"},
        {"Fasting Values", "Fasting Values"},
        {"Exit&", "Exit"},
    };
    for (const auto& [caption, plain] : cases) EXPECT_EQ(PlainCaption(caption), plain) << caption;
}

// Within each window no access key is marked twice, and every button and
// every label of a box has one.
template <std::size_t N>
void ExpectUniqueAccessKeys(rules::Language language, const ControlCaption (&captions)[N],
                            std::set<std::string> withoutKey) {
    // Access key to the control that claimed it first.
    std::map<char32_t, std::string> owners;
    for (const ControlCaption& entry : captions) {
        const std::string_view caption = CaptionOf(language, captions, entry.control);
        const auto key = AccessKey(caption);
        if (!key) {
            // The list permits a missing key but doesn't demand it: a listed control that has a
            // key goes on to the check for duplicates.
            EXPECT_TRUE(withoutKey.contains(entry.control)) << caption << " has no access key";
            continue;
        }
        // emplace leaves an existing entry as it is, so on a clash owner points to the earlier
        // control and the failure can name both captions.
        const auto [owner, added] = owners.emplace(*key, entry.control);
        EXPECT_TRUE(added) << caption << " and " << CaptionOf(language, captions, owner->second)
                           << " share an access key";
    }
}

TEST(CaptionsTest, AccessKeysAreUniqueWithinEachWindow) {
    for (const rules::Language language : rules::Languages()) {
        SCOPED_TRACE(std::string(rules::LanguageTag(language)));
        // A separate call for each window starts with empty owners, so the two windows may use the
        // same key.
        ExpectUniqueAccessKeys(language, MainWindowCaptions, {"Frame1", "Label16", "Label14", "Label2"});
        ExpectUniqueAccessKeys(language, PreferencesCaptions, {"Frame1"});
    }
    // Made string_views so that the texts are compared; two char pointers would be compared by
    // address.
    EXPECT_EQ(std::string_view(CaptionOf(MainWindowCaptions, "BtnCopy")), "C&opy");
    EXPECT_EQ(std::string_view(CaptionOf(PreferencesCaptions, "Label3")), "C-&Peptide :");
}

// The address a build is given and the words its messages must end up naming.
struct AddressCase {
    const char* name;
    const char* supportEmail;
    const char* recipient;
};

class SupportAddressTest : public ::testing::TestWithParam<AddressCase> {};

// The messages that ask for a report name the address, or, in a build
// without one, the user's system administrator.
TEST_P(SupportAddressTest, MessagesNameTheAddressOrTheSystemAdministrator) {
    const AddressCase& c = GetParam();
    const std::string recipient = c.recipient;
    EXPECT_EQ(ErrorReport("An error has occured while attempting write defaults", TypeMismatch(), c.supportEmail),
              "An error has occured while attempting write defaults\r\nPlease report the following code to " +
                  recipient + "\r\nCode : 13 Type mismatch");

    Settings settings;
    MemoryProfile profile;
    RecordingView view;
    CalculationScript script;
    // NoValue for %B makes the calculation end without a result, which leads to the second message
    // that names the recipient.
    script.percentB = NoValue;
    // The lambda holds script by reference and makes a new calculation at each call, so script has
    // to outlive the calculator; it is declared first for that.
    Calculator calculator(
        settings, profile, view, [&script] { return std::make_unique<ScriptedCalculation>(script); }, U'.',
        c.supportEmail);
    calculator.Load();
    // Ordinary inputs, so that the message comes from the missing result and not from a box that
    // can't be read.
    view.texts[Box::Glucose] = "5";
    view.texts[Box::HormoneValue] = "60";
    calculator.Calculate();
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].text,
              "Unable to calculate using these input parameters\r\nPlease report the values to " + recipient);
}

const AddressCase AddressCases[] = {
    {"NoAddress", "", "your system administrator"},
    {"Address", "help@lab.example", "help@lab.example"},
};

INSTANTIATE_TEST_SUITE_P(Core, SupportAddressTest, ::testing::ValuesIn(AddressCases), vemra::test::CaseName());

}  // namespace
}  // namespace vemra::app::testing
