// The main window's behaviour, run on the calculator's core with a window
// that only records: the key filter, the unit toggles, the hormone
// selection, the Calculate command's checks and results, and Copy's text.
#include "CoreFakes.h"

#include <gtest/gtest.h>

#include "CaseName.h"

#include "engine/rules/InputCheck.h"
#include "engine/rules/Translate.h"

#include <cmath>

namespace vemra::app::testing {
namespace {

constexpr char32_t Backspace = 8;

// The row order is box, text, selected, typed, while TypedCharacter takes the box, the key and
// then the selection.
struct KeyCase {
    const char* name;
    char32_t separator;
    Box box;
    const char* text;  // the box's text before the key
    // How many characters of the box are selected. A key that replaces a selection can fit a box
    // that is otherwise full.
    std::size_t selected;
    char32_t typed;
    std::optional<char32_t> expected;  // what the box takes; nothing: discarded
    // Kept apart from `expected` because the two do not always go together: a digit refused by a
    // full box still clears the results, and Enter passes through without clearing them.
    bool clearsResults;
};

class KeyFilterTest : public ::testing::TestWithParam<KeyCase> {};

// The filter only answers which character the box may take and does not insert it, so the box's
// own text is not checked here, only the answer and the side effect on the results.
TEST_P(KeyFilterTest, AdmitsDigitsOneSeparatorAndBackspace) {
    const KeyCase& c = GetParam();
    CoreFixture core(c.separator);
    core.view.texts[c.box] = c.text;
    // A result already on show makes clearing visible. This comes after the box's own text is set,
    // so the case on the %B box needs the same "102.8" as its text.
    core.view.texts[Box::PercentB] = "102.8";
    EXPECT_EQ(core.calculator.TypedCharacter(c.box, c.typed, c.selected), c.expected);
    EXPECT_EQ(core.view.texts[Box::PercentB].empty(), c.clearsResults);
}

// The rows fix these rules. A box holds five characters, so "123.4" refuses a further digit unless
// one selected character makes room. A second separator is refused even when the whole text is
// selected, because the existing text is searched without regard to the selection. Point and comma
// stand in for each other and come back as the user's separator, but neither stands in for the
// Arabic one. The result boxes take nothing, not even Backspace.
const KeyCase KeyCases[] = {
    {"Digit", U'.', Box::Glucose, "5", 0, U'7', U'7', true},
    {"FirstSeparator", U'.', Box::Glucose, "5", 0, U'.', U'.', true},
    {"SecondSeparator", U'.', Box::Glucose, "5.5", 0, U'.', std::nullopt, false},
    {"SeparatorOverWholeSelection", U'.', Box::Glucose, "5.5", 3, U'.', std::nullopt, false},
    {"Letter", U'.', Box::Glucose, "5", 0, U'a', std::nullopt, false},
    {"Minus", U'.', Box::HormoneValue, "", 0, U'-', std::nullopt, false},
    {"Space", U'.', Box::HormoneValue, "6", 0, U' ', std::nullopt, false},
    {"Exponent", U'.', Box::HormoneValue, "6", 0, U'e', std::nullopt, false},
    {"Backspace", U'.', Box::HormoneValue, "60", 0, Backspace, Backspace, true},
    {"BackspaceInFullBox", U'.', Box::HormoneValue, "123.4", 0, Backspace, Backspace, true},
    {"DigitInFullBox", U'.', Box::HormoneValue, "123.4", 0, U'5', std::nullopt, true},
    {"DigitOverSelectionInFullBox", U'.', Box::HormoneValue, "123.4", 1, U'5', U'5', true},
    {"CommaWherePointIsTheSeparator", U'.', Box::HormoneValue, "7", 0, U',', U'.', true},
    {"CommaAfterAPoint", U'.', Box::HormoneValue, "7.5", 0, U',', std::nullopt, false},
    {"PointWhereCommaIsTheSeparator", U',', Box::Glucose, "5", 0, U'.', U',', true},
    {"CommaWhereCommaIsTheSeparator", U',', Box::Glucose, "5", 0, U',', U',', true},
    {"PointAfterAComma", U',', Box::Glucose, "5,5", 0, U'.', std::nullopt, false},
    {"OtherMarkOfAnotherSeparatorStaysRefused", U'\u066B', Box::Glucose, "5", 0, U',', std::nullopt, false},
    {"ArabicSeparator", U'\u066B', Box::Glucose, "5", 0, U'\u066B', U'\u066B', true},
    {"EnterIsNoText", U'.', Box::Glucose, "5", 0, U'\r', U'\r', false},
    {"DigitInPercentB", U'.', Box::PercentB, "102.8", 0, U'1', std::nullopt, false},
    {"BackspaceInIr", U'.', Box::VEMRAIR, "1.1", 0, Backspace, std::nullopt, false},
};

// GoogleTest takes each test's name from the last argument's generator. Names must be unique
// within the suite and use only letters, digits and underscores, so a new row needs a name of that
// form.
INSTANTIATE_TEST_SUITE_P(Core, KeyFilterTest, ::testing::ValuesIn(KeyCases), vemra::test::CaseName());

// A unit click on a box holding `text`, with the first unit in force or not.
struct ToggleCase {
    const char* name;
    char32_t separator;
    UnitPair pair;
    // Index in the hormone list: 0 insulin, 1 specific insulin, 2 C-peptide. Glucose rows leave it
    // at 0.
    int hormone;
    // The unit in force before the click. It reaches the calculator through the settings entry,
    // not through a click, so the click under test is the first one.
    bool firstUnitBefore;
    const char* text;
    rules::Unit click;
    const char* expected;
};

class UnitToggleTest : public ::testing::TestWithParam<ToggleCase> {};

// One click is made on a calculator that has just loaded its settings. The converted text, the
// cleared results and the saved flag are then checked together, since a click touches all three.
TEST_P(UnitToggleTest, ConvertsTheShownTextOnlyWhenTheUnitChanges) {
    const ToggleCase& c = GetParam();
    // Each hormone keeps a unit flag of its own, so the key depends on the selected hormone as
    // well as on the pair.
    const char* flagKey = c.pair == UnitPair::Glucose ? "SIGlucose"
                          : c.hormone == 0            ? "SIInsulin"
                          : c.hormone == 1            ? "SISpecificInsulin"
                                                      : "SICPeptide";
    // The flag is given as "1" or "0" here and expected as "True" or "False" below, so both
    // spellings have to be understood when the settings are loaded.
    CoreFixture core(c.separator, {{"Hormone", std::to_string(c.hormone)}, {flagKey, c.firstUnitBefore ? "1" : "0"}});
    const Box box = c.pair == UnitPair::Glucose ? Box::Glucose : Box::HormoneValue;
    core.view.texts[box] = c.text;
    core.view.texts[Box::PercentS] = "89.2";
    if (c.pair == UnitPair::Glucose)
        core.calculator.GlucoseUnitsClick(c.click);
    else
        core.calculator.HormoneUnitsClick(c.click);
    EXPECT_EQ(core.view.texts[box], c.expected);
    EXPECT_EQ(core.view.texts[Box::PercentS], "");  // every click clears the results
    EXPECT_FALSE(core.view.enabled[Command::Copy]);
    // A click saves the flag when it changes it; the unit already in force
    // leaves the file alone.
    const bool changesTheFlag = c.firstUnitBefore != (c.click == rules::Unit::First);
    // The fixture zeroes this counter after Load, so only the click's own writing counts. It
    // counts calls of Write, not keys.
    EXPECT_EQ(core.profile.writes, changesTheFlag ? 1 : 0);
    // The profile finds keys without regard to letter case, but this map does not. Write replaces
    // an entry under the spelling it is given, hence "SICpeptide" here against "SICPeptide" in the
    // starting file. When the unit does not change, "True" is still expected with no write
    // counted, so the starting "1" must already have been rewritten during Load.
    EXPECT_EQ(
        core.profile.entries[c.pair == UnitPair::Glucose ? "SIGlucose" : (c.hormone == 2 ? "SICpeptide" : flagKey)],
        c.click == rules::Unit::First ? "True" : "False");
}

// Second-unit values are the first divided by the factor: 5.5 / 0.0555 = 99.1, shown as "99", and
// 60 / 6.945 = 8.64, shown as "8.6". Going back starts from the rounded text, so 8.6 * 6.945 =
// 59.73 gives "59.7" and not the original 60. 99999 / 0.0555 is about 1.8 million, which does not
// fit five characters, so the box is emptied rather than cut short. A lone separator counts as
// zero here, while Calculate reports it as a type mismatch.
const ToggleCase ToggleCases[] = {
    {"GlucoseToMgPerDl", U'.', UnitPair::Glucose, 0, true, "5.5", rules::Unit::Second, "99"},
    {"GlucoseBackToMmol", U'.', UnitPair::Glucose, 0, false, "99", rules::Unit::First, "5.5"},
    {"GlucoseWithCommaSeparator", U',', UnitPair::Glucose, 0, true, "5,5", rules::Unit::Second, "99"},
    {"InsulinToMicroUnits", U'.', UnitPair::Hormone, 0, true, "60", rules::Unit::Second, "8.6"},
    {"InsulinBackToPmol", U'.', UnitPair::Hormone, 0, false, "8.6", rules::Unit::First, "59.7"},
    {"SpecificInsulinToMicroUnits", U'.', UnitPair::Hormone, 1, true, "68.5", rules::Unit::Second, "10.0"},
    {"CPeptideToNgPerMl", U'.', UnitPair::Hormone, 2, true, "0.333", rules::Unit::Second, "1.0"},
    {"EmptyBoxStaysEmpty", U'.', UnitPair::Glucose, 0, true, "", rules::Unit::Second, ""},
    {"SameUnitConvertsNothing", U'.', UnitPair::Hormone, 0, true, "60", rules::Unit::First, "60"},
    {"LoneSeparatorReadsAsZero", U'.', UnitPair::Glucose, 0, true, ".", rules::Unit::Second, "0"},
    {"TooLongForTheBoxEmptiesIt", U'.', UnitPair::Glucose, 0, true, "99999", rules::Unit::Second, ""},
};

INSTANTIATE_TEST_SUITE_P(Core, UnitToggleTest, ::testing::ValuesIn(ToggleCases), vemra::test::CaseName());

// Insulin is put in its second unit, C-peptide is selected and insulin is selected again. Coming
// back must find insulin's second unit, which shows that the choice is held per hormone and not
// per unit pair.
TEST(HormoneSelectionTest, EmptiesTheBoxAndRestoresEachHormonesOwnUnit) {
    CoreFixture core;
    core.view.texts[Box::HormoneValue] = "8.6";
    core.calculator.HormoneUnitsClick(rules::Unit::Second);  // insulin in µU/ml
    // A number typed for one hormone means nothing for another, so selecting a hormone empties the
    // box instead of converting it.
    core.calculator.HormoneClick(HormoneCPeptide);
    EXPECT_EQ(core.view.texts[Box::HormoneValue], "");
    EXPECT_EQ(core.view.captions, std::make_pair(std::string("nmol/l"), std::string("ng/ml")));
    EXPECT_EQ(core.view.names, std::make_pair(std::string("C-Peptide"), std::string("C-Peptide unit")));
    // C-peptide has no entry in the file and has not been clicked, so it starts in its first unit
    // although insulin was just switched to its second.
    EXPECT_EQ(core.view.selected[UnitPair::Hormone], rules::Unit::First);
    // Fills the box again so that the emptying on the way back to insulin can be seen too.
    core.view.texts[Box::HormoneValue] = "1.5";
    core.calculator.HormoneClick(HormoneInsulin);
    EXPECT_EQ(core.view.texts[Box::HormoneValue], "");
    EXPECT_EQ(core.view.captions, std::make_pair(std::string("pmol/l"), std::string("\u00b5U/ml")));
    EXPECT_EQ(core.view.selected[UnitPair::Hormone], rules::Unit::Second);
    EXPECT_EQ(core.profile.entries["Hormone"], "0");
}

// Load alone has to bring the window into the saved state, as no click is made here. A flag of
// "False" means that the second unit is selected.
TEST(StartUpTest, RestoresThePreviousRunAndFallsBackFromAnIndexTheListCannotShow) {
    CoreFixture previous(U'.', {{"Hormone", "1"}, {"SIGlucose", "False"}, {"SISpecificInsulin", "False"}});
    EXPECT_EQ(previous.view.entries.size(), 3u);
    EXPECT_EQ(previous.view.hormone, 1);
    EXPECT_EQ(previous.view.selected[UnitPair::Glucose], rules::Unit::Second);
    EXPECT_EQ(previous.view.selected[UnitPair::Hormone], rules::Unit::Second);
    EXPECT_FALSE(previous.view.enabled[Command::Copy]);

    // The list has three entries, 0 to 2, so 7 cannot be shown. The fallback must reach the
    // window, the calculator and the stored entry alike, or the next start would meet the same
    // index again.
    CoreFixture outside(U'.', {{"Hormone", "7"}});
    EXPECT_EQ(outside.view.hormone, 0);
    EXPECT_EQ(outside.calculator.HormoneSelected(), 0);
    EXPECT_EQ(outside.profile.entries["Hormone"], "0");
}

// Calculate with values typed in the given units; what it says and where
// the focus goes.
struct CheckCase {
    const char* name;
    int hormone;
    bool glucoseFirstUnit;
    bool hormoneFirstUnit;
    const char* glucose;
    const char* hormoneValue;
    // An empty message marks a row whose values are accepted. The test then returns early, so the
    // buttons, title and focus of such a row are not looked at.
    const char* message;  // empty: none
    MessageButtons buttons;
    const char* title;
    std::optional<Box> focus;
};

class CalculateCheckTest : public ::testing::TestWithParam<CheckCase> {};

// Builds the starting settings for a hormone and its units. `hormone` indexes the array and must
// be 0, 1 or 2. Only the selected hormone's flag is written, so the other two keep their defaults.
std::map<std::string, std::string> UnitsFile(int hormone, bool glucoseFirst, bool hormoneFirst) {
    const char* flags[] = {"SIInsulin", "SISpecificInsulin", "SICPeptide"};
    return {{"Hormone", std::to_string(hormone)},
            {"SIGlucose", glucoseFirst ? "True" : "False"},
            {flags[hormone], hormoneFirst ? "True" : "False"}};
}

// Calculate stops at the first check that fails, so a refused row yields exactly one message
// however many boxes are wrong.
TEST_P(CalculateCheckTest, ShowsOneMessageAndFocusesTheOffendingBox) {
    const CheckCase& c = GetParam();
    CoreFixture core(U'.', UnitsFile(c.hormone, c.glucoseFirstUnit, c.hormoneFirstUnit));
    core.view.texts[Box::Glucose] = c.glucose;
    core.view.texts[Box::HormoneValue] = c.hormoneValue;
    core.calculator.Calculate();
    // Accepted values go through to the scripted object, whose default answers fill the %B box. A
    // filled box therefore shows that the calculation ran.
    if (*c.message == '\0') {
        EXPECT_TRUE(core.view.messages.empty());
        EXPECT_FALSE(core.view.texts[Box::PercentB].empty());
        return;
    }
    // An ASSERT, because the next line reads the first message and must not run on an empty list.
    ASSERT_EQ(core.view.messages.size(), 1u);
    EXPECT_EQ(core.view.messages[0], (Message{c.message, c.buttons, MessageIcon::None, c.title}));
    EXPECT_EQ(core.view.focus, c.focus);
    // The calculation object is made only once the input has passed its checks, so a refused value
    // must not have created one.
    EXPECT_EQ(core.created, 0);
    EXPECT_TRUE(core.view.enabled[Command::Calculate]);
}

constexpr auto Ok = MessageButtons::Ok;
constexpr auto OkCancel = MessageButtons::OkCancel;

// Limits are shown rounded but applied unrounded. 25 mmol/l is 25 / 0.0555 = 450.45 mg/dl, shown
// as 450.5, yet a typed 450.5 is 25.003 mmol/l and is refused. The lower limit goes the other way:
// 54.1 mg/dl is 3.003 mmol/l and is accepted. Likewise 57.6 µU/ml of insulin is 400.03 pmol/l,
// just above 400. A missing value shows Ok under the application title, and a value out of range
// shows Ok and Cancel under the window caption.
const CheckCase CheckCases[] = {
    {"GlucoseEmptyBeforeAnythingElse", 0, true, true, "", "", "A value for glucose must be specified", Ok, AppTitle,
     Box::Glucose},
    {"GlucoseLowerBoundAccepted", 0, true, true, "3", "60", "", Ok, "", std::nullopt},
    {"GlucoseUpperBoundAccepted", 0, true, true, "25", "60", "", Ok, "", std::nullopt},
    {"GlucoseBelowRange", 0, true, true, "2.9", "60", "Glucose must be between 3 and 25 mmol/l", OkCancel,
     WindowCaption, Box::Glucose},
    {"GlucoseAboveRange", 0, true, true, "25.1", "60", "Glucose must be between 3 and 25 mmol/l", OkCancel,
     WindowCaption, Box::Glucose},
    {"GlucoseShownUpperBoundRefusedInMgPerDl", 0, false, true, "450.5", "60",
     "Glucose must be between 54.1 and 450.5 mg/dl", OkCancel, WindowCaption, Box::Glucose},
    {"GlucoseShownLowerBoundAcceptedInMgPerDl", 0, false, true, "54.1", "60", "", Ok, "", std::nullopt},
    {"InsulinEmpty", 0, true, true, "5", "", "A value for Insulin must be specified", Ok, AppTitle, Box::HormoneValue},
    {"SpecificInsulinEmpty", 1, true, true, "5", "", "A value for specific insulin must be specified", Ok, AppTitle,
     Box::HormoneValue},
    {"CPeptideEmpty", 2, true, true, "5", "", "A value for C-Peptide must be specified", Ok, AppTitle,
     Box::HormoneValue},
    {"InsulinShownBoundRefusedInMicroUnits", 0, true, false, "5", "57.6",
     "Insulin must be between 2.9 and 57.6 \u00b5U/ml", OkCancel, WindowCaption, Box::HormoneValue},
    {"SpecificInsulinShownBoundRefusedInMicroUnits", 1, true, false, "5", "2.9",
     "Specific insulin must be between 2.9 and 43.8 \u00b5U/ml", OkCancel, WindowCaption, Box::HormoneValue},
    {"CPeptideShownBoundRefusedInNgPerMl", 2, true, false, "5", "0.6", "C-Peptide must be between 0.6 and 10.5 ng/ml",
     OkCancel, WindowCaption, Box::HormoneValue},
    {"CPeptideBoundsAccepted", 2, true, true, "5", "3.5", "", Ok, "", std::nullopt},
    {"InsulinAboveRange", 0, true, true, "5", "401", "Insulin must be between 20 and 400 pmol/l", OkCancel,
     WindowCaption, Box::HormoneValue},
};

INSTANTIATE_TEST_SUITE_P(Core, CalculateCheckTest, ::testing::ValuesIn(CheckCases), vemra::test::CaseName());

// IR is 100 / %S. With 80.04 that is 1.2494, shown as "1.2". Taken from the displayed "80.0" it
// would be exactly 1.25, on the rounding edge where rounding half up gives "1.3".
TEST(CalculateTest, ShowsResultsWithIrFromTheUnroundedPercentS) {
    CoreFixture core;
    core.script.percentS = 80.04;  // IR 1.2494, shown from this, not from "80.0"
    core.view.texts[Box::Glucose] = "5.0";
    core.view.texts[Box::HormoneValue] = "60";
    core.calculator.Calculate();
    EXPECT_EQ(core.view.texts[Box::PercentB], "102.8");
    EXPECT_EQ(core.view.texts[Box::PercentS], "80.0");
    EXPECT_EQ(core.view.texts[Box::VEMRAIR], "1.2");
    EXPECT_TRUE(core.view.enabled[Command::Copy] && core.view.enabled[Command::Print]);
    EXPECT_TRUE(core.view.messages.empty());
    // The inputs must be set before the results are read, and each result is read once. The
    // scripted object logs a read with 0.0 as filler, so that number is not a value passed by the
    // calculator.
    const std::vector<std::pair<std::string, double>> calls = {
        {"Glucose", 5.0}, {"Insulin", 60.0}, {"PercentB", 0.0}, {"PercentS", 0.0}};
    EXPECT_EQ(core.script.calls, calls);
}

// Both boxes are in their second units, so both are converted before they reach the object: 90 *
// 0.0555 = 4.995 and 8.6 * 6.85 = 58.91. Insulin's own factor, 6.945, would give 59.73 instead.
TEST(CalculateTest, ConvertsSecondUnitsWithTheFactorOfTheRangeCheck) {
    CoreFixture core(U'.', UnitsFile(HormoneSpecificInsulin, false, false));
    core.view.texts[Box::Glucose] = "90";
    core.view.texts[Box::HormoneValue] = "8.6";
    core.calculator.Calculate();
    ASSERT_EQ(core.script.calls.size(), 4u);
    // The doubles are compared exactly. The calculator has to multiply by this same factor;
    // dividing by a reciprocal could differ in the last bit and fail here.
    EXPECT_EQ(core.script.calls[0], std::make_pair(std::string("Glucose"), 90 * 0.0555));
    EXPECT_EQ(core.script.calls[1], std::make_pair(std::string("SpecificInsulin"), 8.6 * 6.85));
}

// "7,5" typed where the point is the separator is 7.5, not 75.
TEST(CalculateTest, TheOtherDecimalMarkTypedIsTheUsersSeparator) {
    CoreFixture core;
    // Type sends each character through the key filter, unlike setting the text directly, so the
    // comma is replaced before it reaches the box.
    core.Type(Box::Glucose, "5,0");
    core.Type(Box::HormoneValue, "60,5");
    EXPECT_EQ(core.view.texts[Box::HormoneValue], "60.5");
    core.calculator.Calculate();
    ASSERT_GE(core.script.calls.size(), 2u);
    EXPECT_EQ(core.script.calls[1], std::make_pair(std::string("Insulin"), 60.5));
}

// NoValue from the object is an answer and not an error. It gets its own message without an icon,
// and Copy and Print are enabled, whereas the failures below leave Copy disabled.
TEST(CalculateTest, NoSolutionLeavesTheResultsEmptyAndEnablesCopyAndPrint) {
    CoreFixture core;
    core.script.percentB = NoValue;
    core.view.texts[Box::Glucose] = "5";
    core.view.texts[Box::HormoneValue] = "60";
    core.calculator.Calculate();
    ASSERT_EQ(core.view.messages.size(), 1u);
    EXPECT_EQ(core.view.messages[0],
              (Message{"Unable to calculate using these input parameters\r\nPlease report the values to "
                       "support@example.org",
                       MessageButtons::Ok, MessageIcon::None, WindowCaption}));
    EXPECT_EQ(core.view.texts[Box::PercentB], "");
    EXPECT_TRUE(core.view.enabled[Command::Copy] && core.view.enabled[Command::Print]);
}

struct FailureCase {
    const char* name;
    const char* hormoneValue;
    // Thrown by the factory, before there is an object to set anything on.
    std::optional<RunError> failOnCreate;
    // Thrown while %B is being read, so the object exists and has already been given its inputs.
    std::optional<RunError> failOnPercentB;
    double percentS;
    // The third line of the message. A positive code has a space where a negative one has its
    // minus sign, as in "Code : 13" and "Code :-2147221164".
    const char* codeLine;
    bool copyEnabled;
};

class CalculateFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Failures from different places, such as reading the text, creating the object, reading a result
// or dividing, must all end in the same message form and leave Calculate usable for another try.
TEST_P(CalculateFailureTest, ShowsTheThreeLineMessageAndEnablesCalculate) {
    const FailureCase& c = GetParam();
    CoreFixture core;
    core.script.failOnCreate = c.failOnCreate;
    core.script.failOnPercentB = c.failOnPercentB;
    core.script.percentS = c.percentS;
    core.view.texts[Box::Glucose] = "5";
    core.view.texts[Box::HormoneValue] = c.hormoneValue;
    core.calculator.Calculate();
    ASSERT_EQ(core.view.messages.size(), 1u);
    EXPECT_EQ(core.view.messages[0],
              (Message{std::string("An error has occured while attempting to calculate the results\r\n"
                                   "Please report the following code to support@example.org\r\n") +
                           c.codeLine,
                       MessageButtons::Ok, MessageIcon::Exclamation, WindowCaption}));
    EXPECT_TRUE(core.view.enabled[Command::Calculate]);
    EXPECT_EQ(core.view.enabled[Command::Copy], c.copyEnabled);
}

// The lone "." is not empty, so it passes the check for a missing value and fails only when read
// as a number, with code 13. A %S of zero would make IR 100 / 0; this is reported as code 11
// instead of being shown as an infinite result.
const FailureCase FailureCases[] = {
    {"LoneSeparator", ".", std::nullopt, std::nullopt, 89.2, "Code : 13 Type mismatch", false},
    {"ObjectNotCreated", "60", RunError{-2147221164, "Class not registered"}, std::nullopt, 89.2,
     "Code :-2147221164 Class not registered", false},
    {"ObjectRefusesARead", "60", std::nullopt, RunError{380, "Insulin value is out of range"}, 89.2,
     "Code : 380 Insulin value is out of range", false},
    {"PercentSZero", "60", std::nullopt, std::nullopt, 0.0, "Code : 11 Division by zero", false},
};

INSTANTIATE_TEST_SUITE_P(Core, CalculateFailureTest, ::testing::ValuesIn(FailureCases), vemra::test::CaseName());

// The object outlives a calculation and is used again after the hormone changes. The second run
// must set the glucose and the new hormone and must not pass on the insulin value from the first.
TEST(CalculateTest, KeepsOneObjectAndGivesTheNewHormoneOnly) {
    CoreFixture core;
    core.view.texts[Box::Glucose] = "5";
    core.view.texts[Box::HormoneValue] = "60";
    core.calculator.Calculate();
    core.calculator.HormoneClick(HormoneCPeptide);
    // Selecting C-peptide has just emptied the box, so a value is needed before Calculate can pass
    // its checks.
    core.view.texts[Box::HormoneValue] = "0.5";
    // Clearing the log makes the four entries checked below belong to the second calculation
    // alone.
    core.script.calls.clear();
    core.calculator.Calculate();
    EXPECT_EQ(core.created, 1);
    ASSERT_EQ(core.script.calls.size(), 4u);
    EXPECT_EQ(core.script.calls[1], std::make_pair(std::string("CPeptide"), 0.5));
}

struct CopyCase {
    const char* name;
    int hormone;
    bool glucoseFirst;
    bool hormoneFirst;
    const char* expected;
};

class CopyTextTest : public ::testing::TestWithParam<CopyCase> {};

// Copy takes the boxes' texts as they are and pairs them with the units in force, with no
// conversion or checking, so "5.0" is copied as mg/dl as readily as mmol/l.
TEST_P(CopyTextTest, FiveTabSeparatedLinesOfTheBoxesAsTheyStand) {
    const CopyCase& c = GetParam();
    CoreFixture core(U'.', UnitsFile(c.hormone, c.glucoseFirst, c.hormoneFirst));
    // Assigning the whole map drops the old entries, so all five boxes are listed. The recording
    // window reads a box with at(), which throws for a box that is not there.
    core.view.texts = {{Box::Glucose, "5.0"},
                       {Box::HormoneValue, "8.6"},
                       {Box::PercentB, "102.8"},
                       {Box::PercentS, "89.2"},
                       {Box::VEMRAIR, ""}};
    EXPECT_EQ(core.calculator.ResultsText(), c.expected);
}

// An empty IR still gets its line, label and tab, so the copied text keeps its five rows. The
// labels differ in letter case from the list and the window: "Specific insulin" and "C-peptide"
// here, "Specific Insulin" and "C-Peptide" there.
const CopyCase CopyCases[] = {
    {"InsulinInMicroUnits", 0, true, false,
     "Plasma glucose\t5.0\tmmol/l\r\nInsulin\t8.6\t\u00b5U/ml\r\nVEMRA %B\t102.8\r\nVEMRA %S\t89.2\r\nVEMRA IR\t\r\n"},
    {"SpecificInsulinInPmol", 1, false, true,
     "Plasma glucose\t5.0\tmg/dl\r\nSpecific insulin\t8.6\tpmol/l\r\nVEMRA %B\t102.8\r\nVEMRA %S\t89.2\r\nVEMRA "
     "IR\t\r\n"},
    {"CPeptideInNgPerMl", 2, true, false,
     "Plasma glucose\t5.0\tmmol/l\r\nC-peptide\t8.6\tng/ml\r\nVEMRA %B\t102.8\r\nVEMRA %S\t89.2\r\nVEMRA IR\t\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Core, CopyTextTest, ::testing::ValuesIn(CopyCases), vemra::test::CaseName());

// The calculator in a language: its list, its messages and Copy's labels in
// that language; the numbers and units of a right-to-left message isolated.
struct LanguageCase {
    const char* name;
    rules::Language language;
    const char* specificInsulinEntry;
    const char* glucoseMissing;
    // Only the beginning of the copied text, enough to show a translated label beside an
    // untranslated number and unit.
    const char* copyStart;
    const char* rangeMessage;
};

class CalculatorLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(CalculatorLanguageTest, ListMessagesAndCopyInTheLanguage) {
    const LanguageCase& c = GetParam();
    // The separator is given on its own here, so the numbers keep ASCII digits and the point in
    // each language. Numbers in a language's own writing are tested further down with
    // LanguageFixture.
    CoreFixture core(U'.', UnitsFile(0, true, true), c.language);
    ASSERT_EQ(core.view.entries.size(), 3u);
    EXPECT_EQ(core.view.entries[1], c.specificInsulinEntry);
    // Both input boxes are still empty, which yields the message about the missing glucose. The
    // next attempt, with 2.9, falls below the limit of 3 and yields the range message.
    core.calculator.Calculate();
    core.view.texts[Box::Glucose] = "2.9";
    core.view.texts[Box::HormoneValue] = "60";
    core.calculator.Calculate();
    ASSERT_EQ(core.view.messages.size(), 2u);
    EXPECT_EQ(core.view.messages[0].text, c.glucoseMissing);
    EXPECT_EQ(core.view.messages[1].text, c.rangeMessage);
    core.view.texts[Box::Glucose] = "5.0";
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with copyStart.
    EXPECT_EQ(core.calculator.ResultsText().rfind(c.copyStart, 0), 0u) << core.calculator.ResultsText();
}

// In the Arabic range message U+2066 opens a left-to-right isolate and U+2069 closes it, around
// each number and around the unit. Without them the surrounding right-to-left text could change
// the order in which "mmol/l" is displayed.
const LanguageCase LanguageCases[] = {
    {"English", rules::Language::English, "Specific Insulin", "A value for glucose must be specified",
     "Plasma glucose\t5.0\tmmol/l\r\n", "Glucose must be between 3 and 25 mmol/l"},
    {"Spanish", rules::Language::Spanish, "Insulina espec\u00edfica", "Debe indicarse un valor de glucosa",
     "Glucosa plasm\u00e1tica\t5.0\tmmol/l\r\n", "Glucosa debe estar entre 3 y 25 mmol/l"},
    {"Arabic", rules::Language::Arabic, "الأنسولين النوعي",
     "يجب إدخال قيمة "
     "للجلوكوز",
     "جلوكوز البلازما\t5.0\tmmol/l\r\n",
     "يجب أن تكون قيمة الجلوكوز بين \u20663\u2069 و\u206625\u2069 \u2066mmol/l\u2069"},
};

INSTANTIATE_TEST_SUITE_P(Core, CalculatorLanguageTest, ::testing::ValuesIn(LanguageCases), vemra::test::CaseName());

struct PastedCase {
    const char* name;
    char32_t separator;
    const char* pasted;
    // No value means the paste is refused. An empty string is different: the paste is accepted and
    // holds nothing.
    std::optional<std::string> held;
};

class PastedTextTest : public ::testing::TestWithParam<PastedCase> {};

// Pasted text does not pass through the key filter one key at a time, so EnterableText has to
// reach the same result for the whole text at once.
TEST_P(PastedTextTest, HoldsOnlyWhatTypingCouldHaveEntered) {
    const PastedCase& c = GetParam();
    EXPECT_EQ(EnterableText(c.pasted, c.separator), c.held);
}

// White space around the number is dropped, as a copied cell often ends in a line break. Otherwise
// the text is taken whole or refused: "123456" is not shortened to the five characters a box
// holds, and "1e5" is not cut at the letter.
const PastedCase PastedCases[] = {
    {"SpreadsheetCell", U'.', " 5.5\r\n", "5.5"},
    {"OtherMarkBecomesTheSeparator", U'.', "7,5", "7.5"},
    {"PointWhereCommaIsTheSeparator", U',', "7.5", "7,5"},
    {"TwoMarks", U'.', "7.5,", std::nullopt},
    {"TooLong", U'.', "123456", std::nullopt},
    {"Sign", U'.', "-1", std::nullopt},
    {"Exponent", U'.', "1e5", std::nullopt},
    {"Empty", U'.', "", ""},
};

INSTANTIATE_TEST_SUITE_P(Core, PastedTextTest, ::testing::ValuesIn(PastedCases), vemra::test::CaseName());

// Factors of the file outside their spans: the window works on the usual
// ones; once it is open the user is told, in the user's separator, and the
// usual ones are written back; a second Opened says nothing.
TEST(OpenedTest, TellsOnceOfTheFactorsThatWereResetAndWritesTheirUsualValues) {
    // 0.144 is about 1 / 6.945, the factor turned upside down, and lies far below the span of
    // 2.315 to 20.835, a third to three times the usual value. The 0.5 lies within its own span
    // and must stay.
    CoreFixture core(U',', {{"InsConv", "0.144"}, {"CPepConv", " 0.5"}});
    // Checked before Opened is called: the usual factor has to be in force as soon as the settings
    // are loaded, even though the user is told later.
    EXPECT_EQ(core.settings.InsConv, 6.945);
    EXPECT_EQ(core.settings.CPepConv, 0.5);
    core.calculator.Opened();
    ASSERT_EQ(core.view.messages.size(), 1u);
    const Message& notice = core.view.messages[0];
    EXPECT_EQ(notice.icon, MessageIcon::Exclamation);
    EXPECT_EQ(notice.title, AppTitle);
    EXPECT_EQ(notice.text.rfind("Factors written by an older version may now be reset.", 0), 0u) << notice.text;
    // The numbers in the notice use the user's comma, while the entry in the file keeps the point
    // and its leading space, as checked below.
    EXPECT_NE(notice.text.find("\r\nInsulin: 0,144 is now 6,945 (the factor must be from 2,315 to 20,835)\r\n"),
              std::string::npos)
        << notice.text;
    EXPECT_EQ(notice.text.find("C-Peptide"), std::string::npos) << notice.text;
    EXPECT_EQ(core.profile.entries["InsConv"], " 6.945");
    EXPECT_EQ(core.profile.entries["CPepConv"], " 0.5");

    core.calculator.Opened();
    EXPECT_EQ(core.view.messages.size(), 1u);
}

// A factor may differ from the usual 6.945, as 6 does, provided it lies in its span. An empty
// entry reads the same as a missing one, so it is not reported either.
TEST(OpenedTest, SaysNothingWhenEveryFactorLiesInItsSpan) {
    CoreFixture core(U'.', {{"InsConv", " 6"}, {"SpecInsConv", ""}});
    core.calculator.Opened();
    EXPECT_TRUE(core.view.messages.empty());
    EXPECT_EQ(core.profile.writes, 0);
}

// The calculator in a language that writes its own numbers: what is typed
// (its digits or ASCII ones, its mark or the point), the results shown in
// its numerals, and its messages from the catalogue.
struct NumbersCase {
    const char* name;
    rules::Language language;
    // UTF-32, so that one element is one key even for digits and marks that take several bytes in
    // UTF-8.
    std::u32string typedGlucose;  // typed key by key
    std::string glucoseShown;
    std::string percentB;  // 102.8 as the language writes it
};

class LanguageTest : public ::testing::TestWithParam<NumbersCase> {};

// A calculator that speaks a language, in its numbers, started as a window starts it.
struct LanguageFixture {
    // Passes the language's full set of numbers where CoreFixture passes only a separator, so
    // digits are converted too. Messages from Load are dropped so that a test sees only its own.
    // The factory here neither counts its calls nor throws the script's failOnCreate.
    explicit LanguageFixture(rules::Language language)
        : calculator(
              settings, profile, view,
              [this]() -> std::unique_ptr<CalculationObject> { return std::make_unique<ScriptedCalculation>(script); },
              language, rules::NumbersOf(language), "support@example.org") {
        calculator.Load();
        view.messages.clear();
    }

    // Member order matters: the calculator is given the settings, profile and view, so it is
    // declared last, to be constructed after them and destroyed before them.
    Settings settings;
    MemoryProfile profile;
    RecordingView view;
    CalculationScript script;
    Calculator calculator;
};

// Typed keys, the value handed to the object and the displayed result are followed in one run,
// because a number must survive the way from the language's writing to a double and back.
TEST_P(LanguageTest, TakesAndShowsTheLanguagesNumbersAndSpeaksIt) {
    const NumbersCase& c = GetParam();
    LanguageFixture core(c.language);
    EXPECT_EQ(core.calculator.Separator(), rules::NumbersOf(c.language).decimalMark);
    core.view.texts[Box::Glucose].clear();
    // Does the window's part: the filter returns the character to insert, which may differ from
    // the key pressed, and a refused key adds nothing.
    for (const char32_t key : c.typedGlucose)
        if (const auto admitted = core.calculator.TypedCharacter(Box::Glucose, key, 0))
            core.view.texts[Box::Glucose] += text::Utf8(*admitted);
    EXPECT_EQ(core.view.texts[Box::Glucose], c.glucoseShown);
    core.view.texts[Box::HormoneValue] = "60";
    core.calculator.Calculate();
    EXPECT_EQ(core.view.texts[Box::PercentB], c.percentB);
    // Whatever digits and mark were typed, the object must receive the plain number 5.
    EXPECT_EQ(core.script.calls.at(0), std::make_pair(std::string("Glucose"), 5.0));

    core.view.texts[Box::HormoneValue].clear();
    core.calculator.Calculate();
    ASSERT_EQ(core.view.messages.size(), 1u);
    EXPECT_EQ(core.view.messages[0].text,
              rules::Translate(c.language, rules::MissingMessage(rules::Quantity::Insulin)));
    // Guards against a catalogue without this entry: if Translate returned the English text, the
    // comparison above would still hold.
    EXPECT_NE(core.view.messages[0].text, "A value for Insulin must be specified");
}

// Input is normalised to one digit system. ASCII digits and the extended digits from U+06F0 both
// appear in the box as the Arabic-Indic digits from U+0660, and the results use the same ones.
const NumbersCase NumbersCases[] = {
    {"GermanWithItsComma", rules::Language::German, U"5,0", "5,0", "102,8"},
    {"GermanWithThePoint", rules::Language::German, U"5.0", "5,0", "102,8"},
    {"ArabicWithItsDigits", rules::Language::Arabic, U"\u0665\u066B\u0660", "\u0665\u066B\u0660",
     "\u0661\u0660\u0662\u066B\u0668"},
    {"ArabicWithAsciiDigitsAndThePoint", rules::Language::Arabic, U"5.0", "\u0665\u066B\u0660",
     "\u0661\u0660\u0662\u066B\u0668"},
    {"ArabicWithExtendedDigits", rules::Language::Arabic, U"\u06F5\u066B\u06F0", "\u0665\u066B\u0660",
     "\u0661\u0660\u0662\u066B\u0668"},
    {"ChineseWithThePoint", rules::Language::ChineseSimplified, U"5.0", "5.0", "102.8"},
    {"ChineseWithTheCommaOutOfHabit", rules::Language::ChineseSimplified, U"5,0", "5.0", "102.8"},
};

INSTANTIATE_TEST_SUITE_P(Core, LanguageTest, ::testing::ValuesIn(NumbersCases), vemra::test::CaseName());

// A number refused in the language (grouped, or of two digit systems) is
// no number: Calculate reports it as the type mismatch it is, and a unit
// toggle leaves it as typed rather than converting part of it.
TEST(LanguageTest, GroupedAndMixedNumbersAreRefused) {
    // In German the point groups thousands, so "1.234" could mean 1234 and is refused rather than
    // guessed at. The other text mixes an ASCII 1 with an Arabic-Indic 2. Both are put straight
    // into the box, as the key filter is not under test.
    for (const std::string text : {"1.234", "1\u0662"}) {
        SCOPED_TRACE(text);
        LanguageFixture core(rules::Language::German);
        core.view.texts[Box::Glucose] = text;
        core.view.texts[Box::HormoneValue] = "60";
        core.calculator.GlucoseUnitsClick(rules::Unit::Second);
        EXPECT_EQ(core.view.texts[Box::Glucose], text);
        // Returns to the first unit before calculating. That neither click spoke up is covered by
        // the single message expected below.
        core.calculator.GlucoseUnitsClick(rules::Unit::First);
        core.calculator.Calculate();
        ASSERT_EQ(core.view.messages.size(), 1u);
        EXPECT_NE(core.view.messages[0].text.find("Typ"), std::string::npos) << core.view.messages[0].text;
        // The text is read as a number before anything is passed to the object, so a refused
        // number leaves no input set on it.
        EXPECT_TRUE(core.script.calls.empty());
    }
}

// Digits, marks and surrounding spaces are handled together. The German cases show the limit of
// replacing marks: "1.5" becomes "1,5", but "1.234", with three digits after the point, reads as a
// grouped number and is refused although its five characters would fit.
TEST(LanguageTest, PastedTextTakesTheLanguagesDigitsAndMarks) {
    const rules::LocaleNumbers& arabic = rules::NumbersOf("ar");
    EXPECT_EQ(EnterableText(" \u0665.\u0660 ", arabic), "\u0665\u066B\u0660");
    EXPECT_EQ(EnterableText("5\u066B0", arabic), "\u0665\u066B\u0660");
    EXPECT_EQ(EnterableText("\u06F5\u06F0", arabic), "\u0665\u0660");
    EXPECT_EQ(EnterableText("5\u0660", arabic), std::nullopt);  // two digit systems
    EXPECT_EQ(EnterableText("5,0", rules::NumbersOf("de")), "5,0");
    EXPECT_EQ(EnterableText("1,2,3", rules::NumbersOf("de")), std::nullopt);
    EXPECT_EQ(EnterableText("1.5", rules::NumbersOf("de")), "1,5");
    EXPECT_EQ(EnterableText("1.234", rules::NumbersOf("de")), std::nullopt);  // grouped in German
    EXPECT_EQ(EnterableText("7,5", rules::NumbersOf("en")), "7.5");           // the comma out of habit
}

}  // namespace
}  // namespace vemra::app::testing
