// How the web page's links read: which tab they fill, with which hormone,
// units and values, and the messages of a link that cannot be used.
#include "engine/rules/PageLink.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vemra::rules {
namespace {

constexpr LinkTab Calculate = LinkTab::Calculate;
constexpr LinkTab Reverse = LinkTab::Reverse;
constexpr Unit First = Unit::First;
constexpr Unit Second = Unit::Second;

// Filled by position in the table: a reverse case gives two empty strings before its percentages.
// Fields left out stay empty, which is also what a link without that key must give.
struct Values {
    std::string glucose{}, hormoneValue{}, percentB{}, percentS{};
};

struct LinkCase {
    const char* name;
    const char* link;
    // The hormone selected before the link is read. It counts when the link names none, and also
    // decides which units hormone-unit may have.
    Quantity inUse;
    LinkTab tab;
    Quantity hormone;
    Unit glucoseUnit;
    Unit hormoneUnit;
    Values values;
};

TEST(PageLink, UsableLinksGiveTheirTabUnitsAndValues) {
    const Quantity insulin = Quantity::Insulin;
    const LinkCase cases[] = {
        {"as the page writes it",
         "#glucose=5.0&glucose-unit=mmol/l&insulin=60&hormone-unit=pmol/l",
         insulin,
         Calculate,
         insulin,
         First,
         First,
         {"5.0", "60"}},
        {"without the hash, units left out",
         "glucose=5.0&insulin=60",
         insulin,
         Calculate,
         insulin,
         First,
         First,
         {"5.0", "60"}},
        {"units in any letter case, escaped",
         "glucose=90&glucose-unit=mg/dL&insulin=8.6&hormone-unit=%C2%B5U/mL",
         insulin,
         Calculate,
         insulin,
         Second,
         Second,
         {"90", "8.6"}},
        {"units in the spellings batch reads",
         "glucose=5&specific-insulin=6&hormone-unit=uU/ml",
         insulin,
         Calculate,
         Quantity::SpecificInsulin,
         First,
         Second,
         {"5", "6"}},
        {"the Greek mu",
         "glucose=5&insulin=6&hormone-unit=%CE%BCU/ml",
         insulin,
         Calculate,
         insulin,
         First,
         Second,
         {"5", "6"}},
        {"mU/l", "glucose=5&insulin=6&hormone-unit=MU/L", insulin, Calculate, insulin, First, Second, {"5", "6"}},
        {"C-peptide in ng/ml",
         "glucose=5&c-peptide=1.0&hormone-unit=NG/ML",
         insulin,
         Calculate,
         Quantity::CPeptide,
         First,
         Second,
         {"5", "1.0"}},
        {"keys in any letter case",
         "GLUCOSE=5&Specific-Insulin=40",
         insulin,
         Calculate,
         Quantity::SpecificInsulin,
         First,
         First,
         {"5", "40"}},
        {"escaped keys", "glucose%2Dunit=mg%2Fdl&glucose=90", insulin, Calculate, insulin, Second, First, {"90", ""}},
        {"no hormone: the one in use, in its units",
         "glucose=5&hormone-unit=ng/ml",
         Quantity::CPeptide,
         Calculate,
         Quantity::CPeptide,
         First,
         Second,
         {"5", ""}},
        {"glucose in use reads as insulin",
         "glucose=5",
         Quantity::Glucose,
         Calculate,
         insulin,
         First,
         First,
         {"5", ""}},
        {"units alone", "glucose-unit=mg/dl", insulin, Calculate, insulin, Second, First, {}},
        {"values kept as written, for the boxes to judge",
         "glucose=abc&insulin=600000",
         insulin,
         Calculate,
         insulin,
         First,
         First,
         {"abc", "600000"}},
        {"empty pairs and a key without a value",
         "#&glucose&&insulin=60&",
         insulin,
         Calculate,
         insulin,
         First,
         First,
         {"", "60"}},
        {"a value that is no UTF-8",
         "glucose=5%FF&insulin=%C2",
         insulin,
         Calculate,
         insulin,
         First,
         First,
         {"5\uFFFD", "\uFFFD"}},
        {"reverse",
         "#percentB=102.8&percentS=89.2",
         insulin,
         Reverse,
         insulin,
         First,
         First,
         {"", "", "102.8", "89.2"}},
        {"reverse keys in any letter case",
         "percentb=100&PERCENTS=1%2E5",
         insulin,
         Reverse,
         insulin,
         First,
         First,
         {"", "", "100", "1.5"}},
        {"nothing", "#", insulin, LinkTab::None, insulin, First, First, {}},
        {"empty", "", Quantity::SpecificInsulin, LinkTab::None, Quantity::SpecificInsulin, First, First, {}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PageLink link = ReadPageLink(c.link, c.inUse);
        // Compared with an empty list, not tested with empty(), so that a failure prints the
        // messages.
        EXPECT_EQ(link.problems, std::vector<std::string>{});
        // A unit key alone is enough to choose the Calculate tab, while "#" and an empty link
        // choose none.
        EXPECT_EQ(link.tab, c.tab);
        // Glucose is a quantity but no hormone, so a link read with glucose in use falls back to
        // insulin.
        EXPECT_EQ(link.hormone, c.hormone);
        EXPECT_EQ(link.glucoseUnit, c.glucoseUnit);
        EXPECT_EQ(link.hormoneUnit, c.hormoneUnit);
        EXPECT_EQ(link.glucose, c.values.glucose);
        EXPECT_EQ(link.hormoneValue, c.values.hormoneValue);
        EXPECT_EQ(link.percentB, c.values.percentB);
        EXPECT_EQ(link.percentS, c.values.percentS);
    }
}

// The list as the unknown-key message prints it, in the same order and letter case. A new key has
// to be added here too.
constexpr const char* Keys =
    "glucose, glucose-unit, insulin, specific-insulin, c-peptide, hormone-unit, percentB, percentS";

TEST(PageLink, LinksThatCannotBeUsedSayWhy) {
    struct Case {
        const char* name;
        const char* link;
        LinkTab tab;  // where the messages show
        // Compared as whole sentences and in the order the problems occur in the link, so a change
        // of wording or order fails the test.
        std::vector<std::string> problems;
    };
    // A unit is judged against its own quantity: ng/ml suits C-peptide but is refused when the
    // hormone is insulin. Units and keys are quoted unescaped, with control characters and stray
    // bytes written out, so %1B shows as \\x1B. A broken escape is the exception: there the pair
    // is quoted as it stood in the link.
    const Case cases[] = {
        {"a unit nobody knows",
         "glucose=5&insulin=60&hormone-unit=pg/ml",
         Calculate,
         {"The link's hormone-unit \"pg/ml\" is not a unit of Insulin (pmol/l or \u00b5U/ml)"}},
        {"a unit of another quantity",
         "glucose=5&glucose-unit=pmol/l&insulin=60",
         Calculate,
         {"The link's glucose-unit \"pmol/l\" is not a unit of Glucose (mmol/l or mg/dl)"}},
        {"insulin's unit for C-peptide",
         "glucose=5&c-peptide=1&hormone-unit=%C2%B5U/ml",
         Calculate,
         {"The link's hormone-unit \"\u00b5U/ml\" is not a unit of C-Peptide (nmol/l or ng/ml)"}},
        // The page, like the windows, offers two units; C-peptide's pmol/l is the columns' only.
        {"C-peptide's scaled unit",
         "glucose=5&c-peptide=330&hormone-unit=pmol/l",
         Calculate,
         {"The link's hormone-unit \"pmol/l\" is not a unit of C-Peptide (nmol/l or ng/ml)"}},
        {"the unit read in the hormone in use",
         "glucose=5&hormone-unit=ng/ml",
         Calculate,
         {"The link's hormone-unit \"ng/ml\" is not a unit of Insulin (pmol/l or \u00b5U/ml)"}},
        {"a mu that is no UTF-8",
         "insulin=60&hormone-unit=%B5U/ml",
         Calculate,
         {"The link's hormone-unit \"\\xB5U/ml\" is not a unit of Insulin (pmol/l or \u00b5U/ml)"}},
        {"an unknown key",
         "glucose=5&insulin=60&foo=1",
         Calculate,
         {std::string("The link's key \"foo\" is not one of ") + Keys}},
        {"an unknown key in a reverse link",
         "percentB=100&percentS=100&percentC=1",
         Reverse,
         {std::string("The link's key \"percentC\" is not one of ") + Keys}},
        {"an unknown key alone", "top", LinkTab::None, {std::string("The link's key \"top\" is not one of ") + Keys}},
        {"control characters shown, not obeyed",
         "%1B%5D0%3Bx%07%0A=1",
         LinkTab::None,
         {std::string("The link's key \"\\x1B]0;x\\x07\\x0A\" is not one of ") + Keys}},
        {"a key twice", "glucose=5&glucose=6&insulin=60", Calculate, {"The link gives glucose twice"}},
        {"two hormones",
         "glucose=5&insulin=60&c-peptide=1",
         Calculate,
         {"The link gives two hormones, insulin and c-peptide"}},
        {"both tabs",
         "glucose=5&percentB=100&insulin=60",
         LinkTab::None,
         {"The link gives values of both tabs, glucose and percentB"}},
        {"a broken escape",
         "glucose=5%ZZ&insulin=60",
         Calculate,
         {"The link's \"glucose=5%ZZ\" has a '%' without two hexadecimal digits after it"}},
        {"a broken escape in a value: its key's tab",
         "percentB=1%ZZ",
         Reverse,
         {"The link's \"percentB=1%ZZ\" has a '%' without two hexadecimal digits after it"}},
        {"an escape cut short",
         "glucose=5&insulin=6%4",
         Calculate,
         {"The link's \"insulin=6%4\" has a '%' without two hexadecimal digits after it"}},
        {"every problem, in the link's order",
         "foo=1&glucose=5&glucose-unit=mg/l&insulin=60",
         Calculate,
         {std::string("The link's key \"foo\" is not one of ") + Keys,
          "The link's glucose-unit \"mg/l\" is not a unit of Glucose (mmol/l or mg/dl)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PageLink link = ReadPageLink(c.link, Quantity::Insulin);
        EXPECT_EQ(link.problems, c.problems);
        // A problem does not clear the tab, since the messages are shown on it: "percentB=1%ZZ"
        // still gives Reverse, its key being readable. None is left for links with values of both
        // tabs or with no known key.
        EXPECT_EQ(link.tab, c.tab);
    }
}

TEST(PageLink, WrittenLinksReadBackAsWritten) {
    struct Case {
        const char* name;
        Quantity hormone;
        Unit glucoseUnit;
        const char* glucose;
        Unit hormoneUnit;
        const char* hormoneValue;
        const char* link;
        // Differs from hormone in one row: glucose is written under the insulin key and so reads
        // back as insulin.
        Quantity readHormone;
    };
    // Characters that have a meaning in a link are escaped in the values: "5&x=1" is written
    // "5%26x%3D1", as otherwise the reader would see a second pair with the unknown key x. The
    // slash in units stays as it is, and the mu goes out as its two UTF-8 bytes, %C2%B5. Empty
    // values keep their key.
    const Case cases[] = {
        {"first units", Quantity::Insulin, First, "5.0", First, "60",
         "glucose=5.0&glucose-unit=mmol/l&insulin=60&hormone-unit=pmol/l", Quantity::Insulin},
        {"the mu escaped, the slash kept", Quantity::SpecificInsulin, First, "6.1", Second, "40.5",
         "glucose=6.1&glucose-unit=mmol/l&specific-insulin=40.5&hormone-unit=%C2%B5U/ml", Quantity::SpecificInsulin},
        {"second units", Quantity::CPeptide, Second, "90", Second, "1.4",
         "glucose=90&glucose-unit=mg/dl&c-peptide=1.4&hormone-unit=ng/ml", Quantity::CPeptide},
        {"values that would split the link", Quantity::Insulin, First, "5&x=1", First, "6 %",
         "glucose=5%26x%3D1&glucose-unit=mmol/l&insulin=6%20%25&hormone-unit=pmol/l", Quantity::Insulin},
        {"no hormone writes as insulin", Quantity::Glucose, First, "", First, "",
         "glucose=&glucose-unit=mmol/l&insulin=&hormone-unit=pmol/l", Quantity::Insulin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string written = CalculateLink(c.hormone, c.glucoseUnit, c.glucose, c.hormoneUnit, c.hormoneValue);
        EXPECT_EQ(written, c.link);
        // Read with C-peptide in use, so the insulin rows pass only if the hormone comes from the
        // link itself.
        const PageLink read = ReadPageLink(written, Quantity::CPeptide);
        EXPECT_EQ(read.problems, std::vector<std::string>{});
        EXPECT_EQ(read.tab, Calculate);
        EXPECT_EQ(read.hormone, c.readHormone);
        EXPECT_EQ(read.glucoseUnit, c.glucoseUnit);
        EXPECT_EQ(read.hormoneUnit, c.hormoneUnit);
        EXPECT_EQ(read.glucose, c.glucose);
        EXPECT_EQ(read.hormoneValue, c.hormoneValue);
    }
    EXPECT_EQ(ReverseLink("102.8", "89.2"), "percentB=102.8&percentS=89.2");
    // The empty percentage is written and read back as empty, without a change of tab.
    const PageLink reverse = ReadPageLink(ReverseLink("1.5", ""), Quantity::Insulin);
    EXPECT_EQ(reverse.tab, Reverse);
    EXPECT_EQ(reverse.percentB, "1.5");
    EXPECT_EQ(reverse.percentS, "");
}

TEST(PageLink, QueryChoosesALanguageItSpeaks) {
    struct Case {
        const char* name;
        const char* query;
        // Empty when the query settles nothing. ChooseLanguage would end in English there; here
        // "?lang=en-GB" and "?lang=ja" stay distinguishable, so a caller can go on to another
        // source.
        std::optional<Language> language;
    };
    // The key must be "lang" as a whole, in any letter case: "language" does not count. With two
    // of them the first decides, so "?lang=de&lang=fr" is German. The value is unescaped before it
    // is matched, so "zh%5FCN" reads as zh_CN, and a broken escape gives no language rather than a
    // message.
    const Case cases[] = {
        {"German", "?lang=de", Language::German},
        {"without the question mark", "lang=fr", Language::French},
        {"a region and a script", "?lang=zh-Hans-CN", Language::ChineseSimplified},
        {"a POSIX tag, escaped", "?lang=zh%5FCN", Language::ChineseSimplified},
        {"the key in capitals", "?LANG=ar", Language::Arabic},
        {"among other parameters", "?light-0&lang=es&x=1", Language::Spanish},
        {"the first lang counts", "?lang=de&lang=fr", Language::German},
        {"English by name", "?lang=en-GB", Language::English},
        {"a language the calculator does not speak", "?lang=ja", std::nullopt},
        {"traditional Chinese", "?lang=zh-TW", std::nullopt},
        {"an empty value", "?lang=", std::nullopt},
        {"a key without a value", "?lang", std::nullopt},
        {"a broken escape", "?lang=d%Ze", std::nullopt},
        {"a key that only starts like it", "?language=de", std::nullopt},
        {"no query", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QueryLanguage(c.query), c.language);
    }
}

}  // namespace
}  // namespace vemra::rules
