// The ASCII text rules: only 'A'-'Z' fold, only the given blanks trim.
#include "platform/text/AsciiText.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "CaseName.h"

namespace vemra::text {
namespace {

// Checks LowerAscii, both forms of EqualsIgnoreCase, EndsWithIgnoreCase, Trim and TrimEnd against
// tables of named rows. Each group is a plain struct for one row, an empty fixture that carries
// the row as its test parameter, one or two bodies that read it through GetParam, and a table that
// instantiates them. The bodies hold no data of their own, so a new case is one more row. Rows
// share no state and can run in any order.
struct FoldCase {
    const char* name;
    std::string_view text;
    std::string_view lower;
};

class Folding : public testing::TestWithParam<FoldCase> {};

TEST_P(Folding, LowersOnlyAsciiCapitals) {
    // The edge row pins both bounds: '@' and '[' stand right beside 'A' and 'Z' in ASCII and must
    // stay, while 'A' and 'Z' themselves must fold.
    EXPECT_EQ(LowerAscii(GetParam().text), GetParam().lower);
}

// Bytes of UTF-8 sequences stay as they are: "Μ" (capital mu) is not "μ".
INSTANTIATE_TEST_SUITE_P(AsciiText, Folding,
                         testing::Values(FoldCase{"Empty", "", ""},
                                         FoldCase{"Capitals", "HKEY_Classes", "hkey_classes"},
                                         FoldCase{"EdgesOfTheRange", "@AZ[`az{", "@az[`az{"},
                                         FoldCase{"DigitsAndSigns", "C-Peptide %B 2", "c-peptide %b 2"},
                                         FoldCase{"Utf8Untouched", "\xCE\x9C\xC2\xB5U/ml", "\xCE\x9C\xC2\xB5u/ml"}),
                         vemra::test::CaseName());

// Two texts and whether they are equal once folded. The rows keep to ASCII because one of the
// tests widens them char by char, which gives real UTF-16 only there.
struct CompareCase {
    const char* name;
    std::string_view a;
    std::string_view b;
    bool equal;
};

class Comparing : public testing::TestWithParam<CompareCase> {};

TEST_P(Comparing, EqualsIgnoringAsciiCase) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equal);
    // Swapping matters for OneLonger: std::equal walks the length of its first range only, so
    // "FLAGS" against "FLAGS0" would pass, and the reverse would read past the end, without the
    // size check.
    EXPECT_EQ(EqualsIgnoreCase(c.b, c.a), c.equal);
}

TEST_P(Comparing, WideTextComparesAlike) {
    const CompareCase& c = GetParam();
    const std::u16string a(c.a.begin(), c.a.end()), b(c.b.begin(), c.b.end());
    // Char is named because it cannot be deduced from a std::u16string; once it is fixed, the
    // strings convert to views.
    EXPECT_EQ(EqualsIgnoreCase<char16_t>(a, b), c.equal);
}

// '@' and '`', like '[' and '{', differ by just the 0x20 that separates capitals from small
// letters, so a fold that set that bit on any character would call them equal.
INSTANTIATE_TEST_SUITE_P(AsciiText, Comparing,
                         testing::Values(CompareCase{"SameText", "TypeLib", "TypeLib", true},
                                         CompareCase{"OtherCase", "INTERFACE\\", "interface\\", true},
                                         CompareCase{"BothEmpty", "", "", true},
                                         CompareCase{"OneLonger", "FLAGS", "FLAGS0", false},
                                         CompareCase{"NeighboursOfTheRange", "@[", "`{", false},
                                         CompareCase{"OtherLetter", "HELPDIR", "HELPDIS", false}),
                         vemra::test::CaseName());

struct SuffixCase {
    const char* name;
    std::string_view text;
    std::string_view suffix;
    bool ends;
};

class Suffix : public testing::TestWithParam<SuffixCase> {};

TEST_P(Suffix, EndsWithIgnoringAsciiCase) {
    EXPECT_EQ(EndsWithIgnoreCase(GetParam().text, GetParam().suffix), GetParam().ends);
}

// "svg" against ".svg" needs the size check before the substr: 3 - 4 wraps around to a huge
// position, and substr would throw.
INSTANTIATE_TEST_SUITE_P(AsciiText, Suffix,
                         testing::Values(SuffixCase{"SameCase", "cohort.svg", ".svg", true},
                                         SuffixCase{"CapitalText", "COHORT.PNG", ".png", true},
                                         SuffixCase{"CapitalSuffix", "cohort.png", ".PNG", true},
                                         SuffixCase{"OtherEnding", "cohort.svgz", ".svg", false},
                                         SuffixCase{"TextShorterThanSuffix", "svg", ".svg", false},
                                         SuffixCase{"EmptySuffix", "cohort", "", true}),
                         vemra::test::CaseName());

// One text and its blanks with two expected results: `trimmed` from Trim, and `endTrimmed` from
// TrimEnd, which keeps the blanks at the start.
struct TrimCase {
    const char* name;
    std::string_view text;
    std::string_view blanks;
    std::string_view trimmed;
    std::string_view endTrimmed;
};

class Trimming : public testing::TestWithParam<TrimCase> {};

TEST_P(Trimming, TakesOffTheBlanksAtTheEnds) {
    const TrimCase& c = GetParam();
    EXPECT_EQ(Trim(c.text, c.blanks), c.trimmed);
    EXPECT_EQ(TrimEnd(c.text, c.blanks), c.endTrimmed);
}

// Callers copy from the result's data(), which memcpy must not get as null
// even when nothing is left.
TEST_P(Trimming, GivesAViewInsideTheText) {
    const TrimCase& c = GetParam();
    for (const std::string_view result : {Trim(c.text, c.blanks), TrimEnd(c.text, c.blanks)}) {
        // Addresses are compared, not characters. For OnlyBlanks, Trim gives an empty view at the
        // text's end and TrimEnd one at its start; both pass, while a default view with null data
        // would fail.
        EXPECT_GE(result.data(), c.text.data());
        EXPECT_LE(result.data() + result.size(), c.text.data() + c.text.size());
    }
}

// In BothEnds the first kept character is at 2 and the last at 4, so Trim takes 4 - 2 + 1 = 3
// characters and TrimEnd takes the first 5.
INSTANTIATE_TEST_SUITE_P(AsciiText, Trimming,
                         testing::Values(TrimCase{"Empty", "", Blanks, "", ""},
                                         TrimCase{"OnlyBlanks", " \t \t", Blanks, "", ""},
                                         TrimCase{"BothEnds", " \t5,0 \t", Blanks, "5,0", " \t5,0"},
                                         TrimCase{"InnerBlanksStay", "  a b\tc  ", Blanks, "a b\tc", "  a b\tc"},
                                         TrimCase{"LineBreaksAreNoBlanks", " key\r\n", Blanks, "key\r\n", " key\r\n"},
                                         TrimCase{"OtherBlanks", " value \t\r", " \t\r", "value", " value"},
                                         TrimCase{"NothingToTrim", "x", Blanks, "x", "x"}),
                         vemra::test::CaseName());

}  // namespace
}  // namespace vemra::text
