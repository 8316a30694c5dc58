// What the page does beyond the windows: the boxes a link fills, the link
// written from the boxes, the Reverse tab, the point the page draws and the
// Preferences boxes read in the page's form.
#include "CaseName.h"
#include "CoreFakes.h"
#include "app/core/PageFace.h"
#include "app/core/Preferences.h"
#include "engine/rules/ResultText.h"
#include "engine/rules/TranslatedRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vemra::app::testing {
namespace {

struct LinkValueCase {
    const char* name;
    const char* value;
    char32_t separator;
    const char* box;
};

class BoxTextFromLinkTest : public ::testing::TestWithParam<LinkValueCase> {};

TEST_P(BoxTextFromLinkTest, TakesDigitsWithOnePointThatFitTheBox) {
    const LinkValueCase& c = GetParam();
    EXPECT_EQ(BoxTextFromLink(c.value, c.separator), c.box);
}

const LinkValueCase LinkValueCases[] = {
    {"PointKept", "5.0", U'.', "5.0"},
    {"PointAsTheUsersComma", "5.0", U',', "5,0"},
    {"PointAsASeparatorOfTwoBytes", "5.5", U'\u066b', "5\u066b5"},
    {"FiveCharactersFit", "123.5", U'.', "123.5"},
    {"SixCharactersDoNot", "600000", U'.', ""},
    {"Letters", "abc", U'.', ""},
    {"ACommaIsNoPointOfTheLink", "1,5", U',', ""},
    {"TwoPoints", "1.2.3", U'.', ""},
    {"ASign", "-5", U'.', ""},
    {"ABlank", " 5", U'.', ""},
    {"Nothing", "", U'.', ""},
};

INSTANTIATE_TEST_SUITE_P(Page, BoxTextFromLinkTest, ::testing::ValuesIn(LinkValueCases), vemra::test::CaseName());

TEST(LinkTextFromBoxTest, WritesThePointForTheUsersSeparator) {
    EXPECT_EQ(LinkTextFromBox("5,5", U','), "5.5");
    EXPECT_EQ(LinkTextFromBox("5.5", U'.'), "5.5");
    EXPECT_EQ(LinkTextFromBox("5\u066b5", U'\u066b'), "5.5");
    EXPECT_EQ(LinkTextFromBox("60", U','), "60");
}

// An engine that records what it was given and answers as told.
struct ScriptedReverse {
    int code = 0;
    SteadyState state{4.94, 53.76, 46.94, 0.4551};
    std::vector<std::pair<double, double>> calls;

    ReverseCalculation Calculation() {
        return [this](double percentB, double percentS, SteadyState& out) {
            calls.emplace_back(percentB, percentS);
            out = state;
            return code;
        };
    }
};

TEST(CalculateReverseTest, WritesEachConcentrationWithItsDecimalsAndTheSeparator) {
    ScriptedReverse engine;
    const ReverseShown shown = CalculateReverse("100", "100,5", U',', engine.Calculation());
    const std::vector<std::pair<double, double>> calls = {{100.0, 100.5}};
    EXPECT_EQ(engine.calls, calls);
    EXPECT_EQ(shown.outputs, (std::array<std::string, SteadyStateCount>{"4,9", "53,8", "46,9", "0,46"}));
    EXPECT_EQ(shown.message, "");
}

TEST(CalculateReverseTest, ShowsTheEnginesTextOfItsCodeAndNoOutputs) {
    ScriptedReverse engine;
    engine.code = -11;
    const ReverseShown shown = CalculateReverse("400", "20", U'.', engine.Calculation());
    EXPECT_EQ(shown.message, rules::ResultText(-11));
    EXPECT_EQ(shown.outputs, (std::array<std::string, SteadyStateCount>{}));
}

struct ReverseBoxCase {
    const char* name;
    const char* box;
    bool isNumber;
    double value;
};

class ReverseBoxTest : public ::testing::TestWithParam<ReverseBoxCase> {};

// The engine refuses what is no number; the tab sends it no other.
TEST_P(ReverseBoxTest, ABoxThatHoldsNoNumberGoesToTheEngineAsNoNumber) {
    const ReverseBoxCase& c = GetParam();
    ScriptedReverse engine;
    CalculateReverse(c.box, "100", U'.', engine.Calculation());
    ASSERT_EQ(engine.calls.size(), 1u);
    const double given = engine.calls[0].first;
    if (c.isNumber)
        EXPECT_EQ(given, c.value);
    else
        EXPECT_TRUE(std::isnan(given)) << given;
}

const ReverseBoxCase ReverseBoxCases[] = {
    {"Digits", "102.8", true, 102.8},
    {"BlanksAround", " 100\t", true, 100.0},
    {"Empty", "", false, 0.0},
    {"ALonePoint", ".", false, 0.0},
    {"TheOtherMarkIsNotTheSeparator", "1,5", false, 0.0},
    {"ASign", "-5", false, 0.0},
};

INSTANTIATE_TEST_SUITE_P(Page, ReverseBoxTest, ::testing::ValuesIn(ReverseBoxCases), vemra::test::CaseName());

// The point the page draws: the unrounded %B and %S, and none where the
// object gives no result.
TEST(ResultsShownTest, GivesTheFaceTheUnroundedPercentagesOfAResult) {
    const auto shownFor = [](double percentB, double percentS) {
        CoreFixture core;
        core.script.percentB = percentB;
        core.script.percentS = percentS;
        core.view.texts[Box::Glucose] = "5.0";
        core.view.texts[Box::HormoneValue] = "60";
        core.calculator.Calculate();
        return core.view.resultsShown;
    };
    EXPECT_EQ(shownFor(102.8, 80.04), (std::pair{102.8, 80.04}));
    EXPECT_FALSE(shownFor(NoValue, 89.2));
}

// The page's boxes take only its separator: where it is the point, "6,945"
// is no number there, as the windows read it as 6.945.
TEST(PageFactorsTest, ThePagesFormRefusesTheOtherMark) {
    const FactorTexts texts{"6,945", "6.850", "0.333"};
    Settings settings;
    MemoryProfile profile;
    const auto refused = AcceptFactors(texts, rules::PageNumber(U'.'), settings, profile);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->hormone, HormoneInsulin);
    EXPECT_EQ(profile.writes, 0);
    EXPECT_FALSE(AcceptFactors(texts, U'.', settings, profile));
    EXPECT_EQ(settings.InsConv, 6.945);
}

// Preferences in a language: the factors written in its numbers, read in
// them (Arabic-Indic digits, its mark or the point), a grouped number
// refused, and the refusal in its words.
TEST(PageFactorsTest, ALanguageWritesReadsAndRefusesInItsNumbers) {
    const rules::LocaleNumbers& arabic = rules::NumbersOf(rules::Language::Arabic);
    const rules::LocaleNumbers& german = rules::NumbersOf(rules::Language::German);
    Settings settings;
    MemoryProfile profile;
    EXPECT_EQ(DefaultFactorTexts(arabic)[HormoneInsulin], "\u0666\u066b\u0669\u0664\u0665");
    EXPECT_EQ(DefaultFactorTexts(german)[HormoneCPeptide], "0,333");
    EXPECT_FALSE(
        AcceptFactors(rules::Language::Arabic, {"\u0667", "6.85", "\u0660\u066b\u0663"}, arabic, settings, profile));
    EXPECT_EQ(settings.InsConv, 7.0);
    EXPECT_EQ(settings.CPepConv, 0.3);
    const auto refused = AcceptFactors(rules::Language::German, {"6,945", "6,85", "1.234"}, german, settings, profile);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->hormone, HormoneCPeptide);
    EXPECT_EQ(refused->message.text, rules::FactorRefusal(rules::Language::German, rules::Quantity::CPeptide, german));
    EXPECT_NE(refused->message.text.find("0,333"), std::string::npos) << refused->message.text;
    EXPECT_EQ(settings.InsConv, 7.0) << "nothing changes until all three are taken";
}

// The page in a language: links written with the point and ASCII digits
// whatever the boxes show, the Reverse tab read and written in the
// language's numbers, its message in the language's words.
TEST(PageLanguageTest, LinksAndTheReverseTabFollowTheLanguagesNumbers) {
    const rules::LocaleNumbers& arabic = rules::NumbersOf(rules::Language::Arabic);
    const rules::LocaleNumbers& german = rules::NumbersOf(rules::Language::German);
    EXPECT_EQ(BoxTextFromLink("5.0", arabic), "\u0665\u066b\u0660");
    EXPECT_EQ(BoxTextFromLink("5.0", german), "5,0");
    EXPECT_EQ(BoxTextFromLink("1,5", german), "");
    EXPECT_EQ(LinkTextFromBox("\u0665\u066b\u0660", arabic), "5.0");
    EXPECT_EQ(LinkTextFromBox("\u06f6\u06f0", arabic), "60");
    EXPECT_EQ(LinkTextFromBox("5.5", arabic), "5.5");
    EXPECT_EQ(LinkTextFromBox("5,5", german), "5.5");

    ScriptedReverse engine;
    const ReverseShown shown =
        CalculateReverse("\u0661\u0660\u0660", "100.5", rules::Language::Arabic, engine.Calculation());
    const std::vector<std::pair<double, double>> calls = {{100.0, 100.5}};
    EXPECT_EQ(engine.calls, calls);
    EXPECT_EQ(shown.outputs[0], "\u0664\u066b\u0669");
    EXPECT_EQ(shown.outputs[3], "\u0660\u066b\u0664\u0666");

    engine.code = -11;
    const ReverseShown refused = CalculateReverse("1.234", "20", rules::Language::German, engine.Calculation());
    EXPECT_TRUE(std::isnan(engine.calls.back().first)) << "a grouped number is no number";
    EXPECT_EQ(refused.message, rules::ResultText(rules::Language::German, -11));
    EXPECT_NE(refused.message, rules::ResultText(-11));
}

}  // namespace
}  // namespace vemra::app::testing
