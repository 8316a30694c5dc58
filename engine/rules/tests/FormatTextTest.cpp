/*
 * Checks how message patterns are filled in by name and how values are set apart in right-to-left
 * text. Each pattern gets the same three values, so the rows differ in the pattern alone.
 */
#include "engine/rules/FormatText.h"

#include <gtest/gtest.h>

#include "CaseName.h"

namespace {

struct FormatCase {
    const char* name;
    const char* pattern;
    const char* text;
};

class FormatTextTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTextTest, ReplacesNamedPlaceholders) {
    EXPECT_EQ(vemra::rules::FormatText(GetParam().pattern, {{"quantity", "Glucose"}, {"low", "3"}, {"high", "25"}}),
              GetParam().text);
}

// Text that matches no known placeholder stays as written, so a faulty pattern shows up in the
// message and does not fail. Doubled braces give single ones: "{{low}}" becomes "{low}", not
// "{3}".
const FormatCase FormatCases[] = {
    {"InOrder", "{quantity} must be between {low} and {high}", "Glucose must be between 3 and 25"},
    {"Reordered", "{high} > {quantity} > {low}", "25 > Glucose > 3"},
    {"Repeated", "{low}{low}", "33"},
    {"NoPlaceholder", "unknown result", "unknown result"},
    {"DoubledBraces", "{{low}} is {low}", "{low} is 3"},
    {"UnknownNameKept", "{unit} and {low}", "{unit} and 3"},
    {"UnclosedKept", "{low", "{low"},
    {"LoneClosingKept", "low}", "low}"},
    {"EmptyNameKept", "{}", "{}"},
    {"Empty", "", ""},
    {"Utf8Around", "\u00b5U/ml {low}\u2013{high}", "\u00b5U/ml 3\u201325"},
};

INSTANTIATE_TEST_SUITE_P(Patterns, FormatTextTest, testing::ValuesIn(FormatCases), vemra::test::CaseName());

TEST(IsolateTest, WrapsInALeftToRightIsolate) {
    EXPECT_EQ(vemra::rules::Isolate("3-25 mmol/l"), "\u20663-25 mmol/l\u2069");
}

// U+2066 opens the isolate and U+2069 closes it. German text gets neither.
TEST(IsolateTest, OnlyForARightToLeftLanguage) {
    EXPECT_EQ(vemra::rules::IsolatedFor(vemra::rules::Language::Arabic, "25"), "\u206625\u2069");
    EXPECT_EQ(vemra::rules::IsolatedFor(vemra::rules::Language::German, "25"), "25");
}

}  // namespace
