/*
 * Checks how a language is chosen and what is known about each one. Preferences reach the code
 * from environment variables or from an Accept-Language header, and both readers return an ordered
 * list of tags, the same shape of list that the choice of a language takes. These three steps are
 * tested apart, as tables of cases run through value-parameterised fixtures. The two plain tests
 * at the end go through the language list itself, for text direction and for tags that lead back
 * to their language.
 */
#include "engine/rules/Language.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"

namespace {

using vemra::rules::Language;

struct TagCase {
    const char* name;
    std::vector<std::string> preferred;
    Language chosen;
};

class ChooseLanguageTest : public testing::TestWithParam<TagCase> {};

TEST_P(ChooseLanguageTest, TakesTheFirstTagWithACatalogue) {
    // Tags are tried in order and the first one that fits wins, so {"ja-JP", "pt-BR", "es"} passes
    // over two tags and gives Spanish. If none fits, or the list is empty, the result is English.
    EXPECT_EQ(vemra::rules::ChooseLanguage(GetParam().preferred), GetParam().chosen);
}

// "C" and "POSIX" count as English and end the search: {"C", "de"} never reaches German. The
// language part must match as a whole, so "deu" and "dex-AT" are not German although both start
// with "de". Traditional Chinese tags are skipped, not served with the simplified catalogue.
const TagCase TagCases[] = {
    {"Bcp47Region", {"de-AT"}, Language::German},
    {"PosixWithEncoding", {"de_DE.UTF-8"}, Language::German},
    {"PosixWithModifier", {"fr_FR@euro"}, Language::French},
    {"UpperCase", {"ES-MX"}, Language::Spanish},
    {"ChineseScriptAndRegion", {"zh-Hans-CN"}, Language::ChineseSimplified},
    {"ChineseBcp47", {"zh-CN"}, Language::ChineseSimplified},
    {"ChinesePosix", {"zh_CN.UTF-8"}, Language::ChineseSimplified},
    {"ChineseAlone", {"zh"}, Language::ChineseSimplified},
    {"Singapore", {"zh-SG"}, Language::ChineseSimplified},
    {"TraditionalSkipped", {"zh-TW", "fr"}, Language::French},
    {"TraditionalScriptSkipped", {"zh-Hant", "ar"}, Language::Arabic},
    {"HongKongSkipped", {"zh_HK.UTF-8"}, Language::English},
    {"Arabic", {"ar-EG"}, Language::Arabic},
    {"PosixC", {"C", "de"}, Language::English},
    {"PosixCWithEncoding", {"C.UTF-8"}, Language::English},
    {"Posix", {"POSIX"}, Language::English},
    {"EnglishBeforeOthers", {"en-GB", "de"}, Language::English},
    {"UnknownSkipped", {"ja-JP", "pt-BR", "es"}, Language::Spanish},
    {"NoneFits", {"ja", "ko"}, Language::English},
    {"Empty", {}, Language::English},
    {"EmptyTagSkipped", {"", "de"}, Language::German},
    {"PrefixIsNoLanguage", {"deu", "dex-AT"}, Language::English},
    {"PseudoLanguage", {"qps-ploc"}, Language::Pseudo},
    {"PseudoLanguagePosix", {"qps_PLOC.UTF-8"}, Language::Pseudo},
};

INSTANTIATE_TEST_SUITE_P(Tags, ChooseLanguageTest, testing::ValuesIn(TagCases), vemra::test::CaseName());

struct EnvironmentCase {
    const char* name;
    // A name absent from the map is unset, while one mapped to "" is set but empty; the cases need
    // both states.
    std::map<std::string, std::string> variables;
    std::vector<std::string> preferred;
};

class EnvironmentLanguagesTest : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(EnvironmentLanguagesTest, ReadsThemInGettextsOrder) {
    const auto& variables = GetParam().variables;
    // Keeps the test independent of the real process environment. Like std::getenv it returns
    // nullptr for an unset name, and its pointers stay valid because the map belongs to the test
    // parameter.
    const auto getenv = [&](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(vemra::rules::EnvironmentLanguages(getenv), GetParam().preferred);
}

// The locale is the first non-empty one of LC_ALL, LC_MESSAGES and LANG, and just that one is
// listed. LANGUAGE goes before it, split at colons with empty parts dropped: "ja:zh_CN::de" with
// LANG "fr_FR.UTF-8" gives four tags. A locale of C or POSIX switches LANGUAGE off.
const EnvironmentCase EnvironmentCases[] = {
    {"Nothing", {}, {}},
    {"Lang", {{"LANG", "de_DE.UTF-8"}}, {"de_DE.UTF-8"}},
    {"MessagesBeforeLang", {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, {"fr_FR.UTF-8"}},
    {"AllBeforeMessages", {{"LC_ALL", "es_ES.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, {"es_ES.UTF-8"}},
    {"EmptyIsUnset", {{"LC_ALL", ""}, {"LANG", "ar_EG.UTF-8"}}, {"ar_EG.UTF-8"}},
    {"LanguageListFirst",
     {{"LANGUAGE", "ja:zh_CN::de"}, {"LANG", "fr_FR.UTF-8"}},
     {"ja", "zh_CN", "de", "fr_FR.UTF-8"}},
    {"LanguageWithoutLocale", {{"LANGUAGE", "fr"}}, {"fr"}},
    {"CLocaleIgnoresLanguage", {{"LANGUAGE", "de"}, {"LC_ALL", "C"}}, {"C"}},
    {"PosixLocaleIgnoresLanguage", {{"LANGUAGE", "de"}, {"LANG", "POSIX"}}, {"POSIX"}},
};

INSTANTIATE_TEST_SUITE_P(Variables, EnvironmentLanguagesTest, testing::ValuesIn(EnvironmentCases),
                         vemra::test::CaseName());

struct AcceptCase {
    const char* name;
    const char* header;
    std::vector<std::string> tags;
};

class AcceptLanguageTest : public testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptLanguageTest, OrdersByWeight) {
    EXPECT_EQ(vemra::rules::AcceptLanguageTags(GetParam().header), GetParam().tags);
}

// An item without a weight counts as 1, so "fr;q=0.5, de-CH, en;q=0.8" sorts as 1, 0.8, 0.5. Ties
// keep the header's order, which needs a stable sort. A weight of zero or one that cannot be read
// drops its item.
const AcceptCase AcceptCases[] = {
    {"Empty", "", {}},
    {"One", "de-AT", {"de-AT"}},
    {"Weighted", "fr;q=0.5, de-CH, en;q=0.8", {"de-CH", "en", "fr"}},
    {"EqualWeightsKeepOrder", "es;q=0.7,ar;q=0.7", {"es", "ar"}},
    {"ZeroWeightRefused", "de;q=0, fr", {"fr"}},
    {"WildcardDropped", "*;q=0.9, zh-CN;q=0.1", {"zh-CN"}},
    {"BlanksAndEmptyItems", " , ja ,, ko;q=0.3 ", {"ja", "ko"}},
    {"UnreadableWeightRefused", "de;q=x, es", {"es"}},
};

INSTANTIATE_TEST_SUITE_P(Headers, AcceptLanguageTest, testing::ValuesIn(AcceptCases), vemra::test::CaseName());

TEST(LanguageTest, OnlyArabicIsRightToLeft) {
    for (const Language language : vemra::rules::Languages())
        EXPECT_EQ(vemra::rules::IsRightToLeft(language), language == Language::Arabic)
            << vemra::rules::LanguageTag(language);
}

TEST(LanguageTest, EachTagNamesItsLanguage) {
    // A language has a catalogue tag and a BCP 47 tag, which may be spelt differently, so both
    // must lead back to it.
    for (const Language language : vemra::rules::Languages()) {
        EXPECT_EQ(vemra::rules::LanguageOfTag(vemra::rules::LanguageTag(language)), language);
        EXPECT_EQ(vemra::rules::LanguageOfTag(vemra::rules::LanguageBcp47(language)), language);
    }
}

}  // namespace
