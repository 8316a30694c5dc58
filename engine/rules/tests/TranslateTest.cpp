/*
 * Tests the lookup of translated texts and the rule messages built from them. The first part looks
 * single texts up by their English wording, checks the pseudo-language and picks plural forms by
 * count. The second part calls the overloads that take a Language: in English they must equal the
 * rules' own functions, in other languages they must give whole translated sentences, and in
 * Arabic they must isolate numbers, units and link keys.
 */
#include "engine/rules/Translate.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/InputCheck.h"
#include "engine/rules/ResultText.h"
#include "engine/rules/TranslatedRules.h"

namespace {

using vemra::rules::Language;

struct LookupCase {
    const char* name;
    Language language;
    const char* text;
    const char* translation;
};

class TranslateTest : public testing::TestWithParam<LookupCase> {};

TEST_P(TranslateTest, FindsTheTranslation) {
    EXPECT_EQ(vemra::rules::Translate(GetParam().language, GetParam().text), GetParam().translation);
}

// The English text is the key, so English gives it back unchanged, and so does a language that has
// no entry for it. A misspelt key therefore shows up as English text and not as an error.
const LookupCase LookupCases[] = {
    {"English", Language::English, "Fasting Values", "Fasting Values"},
    {"German", Language::German, "Fasting Values", "N\u00fcchternwerte"},
    {"French", Language::French, "Conversion factors", "Facteurs de conversion"},
    {"Spanish", Language::Spanish, "Plasma glucose", "Glucosa plasm\u00e1tica"},
    {"Chinese", Language::ChineseSimplified, "C-peptide", "C\u80bd"},
    {"Arabic", Language::Arabic, "Insulin", "\u0627\u0644\u0623\u0646\u0633\u0648\u0644\u064a\u0646"},
    {"ModelNamesKept", Language::German, "%B :", "%B :"},
    {"UnknownTextIsItself", Language::German, "no such text", "no such text"},
    {"EmptyIsNotTheHeader", Language::French, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Catalogues, TranslateTest, testing::ValuesIn(LookupCases), vemra::test::CaseName());

TEST(TranslateTest, EveryCatalogueReads) {
    for (const Language language : vemra::rules::Languages()) {
        // English is skipped because its texts are the keys themselves. A catalogue that could not
        // be read would otherwise go unnoticed, since its lookups just fall back to English.
        if (language == Language::English) continue;
        EXPECT_GT(vemra::rules::CatalogueSize(language), 1u) << vemra::rules::LanguageTag(language);
    }
}

// The pseudo-language: every text rewritten and 40 % longer, with its
// placeholders and the model's names as they are.
TEST(TranslateTest, PseudoLanguageRewritesEveryText) {
    using vemra::rules::Translate;
    // 40 % of four characters is 1.6, which gives two dots at the end. Nothing else changes,
    // because the one letter belongs to the model's name %B.
    EXPECT_EQ(Translate(Language::Pseudo, "%B :"), "%B :\u00b7\u00b7");
    const std::string_view calculate = Translate(Language::Pseudo, "&Calculate");
    // The ampersand has to stay directly in front of the letter it marks, even though that letter
    // is rewritten.
    EXPECT_TRUE(calculate.starts_with("&\u0187")) << calculate;  // a C with a hook
    // Translated first and filled afterwards: the inserted word arrives in plain letters only if
    // {recipient} came through the rewriting intact.
    const std::string message = vemra::rules::FormatText(
        Translate(Language::Pseudo, "Please report the values to {recipient}"), {{"recipient", "support"}});
    EXPECT_NE(message.find("support"), std::string::npos) << message;
    // The first plain lower-case letter must be the start of the inserted word, so the letters
    // ahead of it were all rewritten. The check before this one is needed, because two npos
    // results would also be equal.
    EXPECT_EQ(message.find_first_of("abcdefghijklmnopqrstuvwxyz", 0), message.find("support")) << message;
    // Translate accepts the pseudo-language, but the list of languages on offer must not contain
    // it.
    const auto offered = vemra::rules::Languages();
    EXPECT_EQ(std::ranges::find(offered, Language::Pseudo), offered.end());
}

TEST(TranslateTest, ContextWithoutEntryFallsBack) {
    // NC_ ties a text to a context. With no entry for that pair the bare text comes back, without
    // the context in front.
    EXPECT_EQ(vemra::rules::Translate(Language::German, vemra::rules::NC_("no such context", "Insulin")), "Insulin");
}

TEST(TranslateTest, TranslatedPatternKeepsItsPlaceholders) {
    // The pattern is looked up with its braces still in it, as that is the key. A sentence already
    // filled in with numbers would not be found and would stay English.
    const std::string message =
        vemra::rules::FormatText(vemra::rules::Translate(Language::German, vemra::rules::RangeMessagePattern),
                                 {{"quantity", "Glukose"}, {"low", "3"}, {"high", "25"}, {"unit", "mmol/l"}});
    EXPECT_EQ(message, "Glukose muss zwischen 3 und 25 mmol/l liegen");
}

struct PluralCase {
    const char* name;
    Language language;
    unsigned long count;
    std::size_t form;
};

class PluralFormTest : public testing::TestWithParam<PluralCase> {};

TEST_P(PluralFormTest, FollowsTheLanguagesRule) {
    EXPECT_EQ(vemra::rules::PluralForm(GetParam().language, GetParam().count), GetParam().form);
}

// French counts zero as singular and English does not. Arabic goes by the last two digits from 3
// on: 103 leaves 3 and takes form 3, 11 takes form 4, and 100 leaves 0 and takes form 5.
const PluralCase PluralCases[] = {
    {"EnglishOne", Language::English, 1, 0},
    {"EnglishZero", Language::English, 0, 1},
    {"FrenchZero", Language::French, 0, 0},
    {"FrenchTwo", Language::French, 2, 1},
    {"ChineseMany", Language::ChineseSimplified, 7, 0},
    {"ArabicZero", Language::Arabic, 0, 0},
    {"ArabicOne", Language::Arabic, 1, 1},
    {"ArabicTwo", Language::Arabic, 2, 2},
    {"ArabicFew", Language::Arabic, 103, 3},
    {"ArabicMany", Language::Arabic, 11, 4},
    {"ArabicHundred", Language::Arabic, 100, 5},
};

INSTANTIATE_TEST_SUITE_P(Counts, PluralFormTest, testing::ValuesIn(PluralCases), vemra::test::CaseName());

}  // namespace

namespace {

using vemra::rules::Quantity;
using vemra::rules::Unit;

// Holds the two sets of functions together, so that a wording changed in one of them alone fails.
// It covers a composed code, a decimal comma and a censored value as well as plain texts.
TEST(TranslatedRulesTest, EnglishIsTheRulesOwnText) {
    EXPECT_EQ(vemra::rules::ResultText(Language::English, -25), vemra::rules::ResultText(-25));
    EXPECT_EQ(vemra::rules::ResultText(Language::English, -21), vemra::rules::ResultText(-21));
    EXPECT_EQ(vemra::rules::RangeMessage(Language::English, Quantity::Insulin, Unit::Second, 6.945, ","),
              vemra::rules::RangeMessage(Quantity::Insulin, Unit::Second, 6.945, ","));
    const vemra::rules::CensoredValue below{vemra::rules::CensoredSide::Below, "<20"};
    EXPECT_EQ(vemra::rules::CensoredStatus(Language::English, "insulin", below),
              vemra::rules::CensoredStatus("insulin", below));
    EXPECT_EQ(vemra::rules::NoSolutionStatus(Language::English, -7), vemra::rules::NoSolutionStatus(-7));
}

TEST(TranslatedRulesTest, ComposesInTheLanguage) {
    EXPECT_EQ(vemra::rules::ResultText(Language::German, -21),
              "die Suche nach dem station\u00e4ren Zustand brach an ihrer Iterationsgrenze ab");
    EXPECT_EQ(vemra::rules::ResultText(Language::Spanish, -25),
              "el resolvedor no avanza, despu\u00e9s de que un estado estacionario se detuviera en su l\u00edmite de "
              "iteraciones");
    EXPECT_EQ(vemra::rules::ResultText(Language::French, 7), "r\u00e9sultat inconnu");
    // The name goes in as lower-case "insulin" and comes out as the German noun with its capital,
    // so it is translated too and not just inserted. The text found in the cell, ND, is kept as it
    // is.
    EXPECT_EQ(
        vemra::rules::CensoredStatus(Language::German, "insulin", {vemra::rules::CensoredSide::NotDetected, "ND"}),
        "Insulin nicht nachweisbar (ND)");
}

TEST(TranslatedRulesTest, ArabicIsolatesNumbersAndUnits) {
    const auto message = vemra::rules::RangeMessage(Language::Arabic, Quantity::Glucose, Unit::First, 0.0555);
    ASSERT_TRUE(message);
    // U+2066 opens a left-to-right isolate and U+2069 closes it, so that a number or unit keeps
    // its own order inside right-to-left text. The upper limit and its unit get an isolate each,
    // with the space between them outside.
    EXPECT_NE(message->find("\u20663\u2069"), std::string::npos) << *message;
    EXPECT_NE(message->find("\u206625\u2069 \u2066mmol/l\u2069"), std::string::npos) << *message;
    // A brace left in the message would mean a placeholder that was not filled.
    EXPECT_EQ(message->find("{"), std::string::npos) << *message;
}

// The page's link refused with its messages in the language: English as the
// rules write it, German in the catalogue's words, Arabic with the link's
// keys, values and units isolated.
TEST(TranslatedRulesTest, LinkMessagesInTheLanguage) {
    // Glucose and insulin are given properly, so the unit is the one thing to refuse and a single
    // message is expected.
    constexpr std::string_view unknownUnit = "glucose=5&insulin=60&hormone-unit=pg/ml";
    EXPECT_EQ(vemra::rules::ReadPageLink(Language::English, unknownUnit, Quantity::Insulin).problems,
              vemra::rules::ReadPageLink(unknownUnit, Quantity::Insulin).problems);
    const std::vector<std::string> german = {
        "hormone-unit \"pg/ml\" des Links ist keine Einheit f\u00fcr Insulin (pmol/l oder \u00b5U/ml)"};
    EXPECT_EQ(vemra::rules::ReadPageLink(Language::German, unknownUnit, Quantity::Insulin).problems, german);
    // A key given twice is a problem of its own, reported once and by the key's name.
    EXPECT_EQ(vemra::rules::ReadPageLink(Language::French, "glucose=5&glucose=6", Quantity::Insulin).problems,
              std::vector<std::string>{"Le lien donne glucose deux fois"});
    const auto arabic = vemra::rules::ReadPageLink(Language::Arabic, unknownUnit, Quantity::Insulin).problems;
    // Ends the test before arabic[0] is read from an empty list.
    ASSERT_EQ(arabic.size(), 1u);
    // The quotation marks lie inside the isolate together with the value, so they stay on its two
    // sides.
    EXPECT_NE(arabic[0].find("\u2066\"pg/ml\"\u2069"), std::string::npos) << arabic[0];
    EXPECT_NE(arabic[0].find("\u2066hormone-unit\u2069"), std::string::npos) << arabic[0];
    EXPECT_EQ(arabic[0].find("{"), std::string::npos) << arabic[0];
}

}  // namespace
