/*
 * Tests the texts that stand for the engine's result codes. A table of codes checks single texts,
 * composed ones and the fallback for unknown codes, while the test of NamedResults checks the
 * whole list against ResultText and against the engine's own constants. A last test covers the
 * status that shows a code as a bare number.
 */
#include "engine/rules/ResultText.h"

#include "engine/Engine.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "CaseName.h"

namespace {

struct ResultCase {
    const char* name;
    int code;
    const char* text;
};

class ResultTextTest : public testing::TestWithParam<ResultCase> {};

TEST_P(ResultTextTest, NamesTheCode) {
    EXPECT_EQ(vemra::rules::ResultText(GetParam().code), GetParam().text);
}

// -25 and -32 are composed codes: their text joins the failure itself to the note that a steady
// state had stopped at its iteration limit before. A code without a text, negative or positive,
// gives "unknown result" and no error.
const ResultCase ResultCases[] = {
    {"Success", vemra::ResultOk, "success"},
    {"EvaluationLimit", -2, "the solver reached its limit of evaluations"},
    {"GlucoseTooHigh", vemra::ResultGlucoseTooHigh, "glucose is 25.2 mmol/l or more"},
    {"IterationLimit", vemra::ResultIterationLimit, "the steady-state search stopped at its iteration limit"},
    {"NoProgressAfterIterationLimit", -25,
     "the solver is not making progress, after a steady state stopped at its iteration limit"},
    {"NoSignChangeAfterIterationLimit", -32,
     "no steady state: the glucose balance does not change sign, after a steady state stopped at its iteration "
     "limit"},
    {"Unknown", -1, "unknown result"},
    {"UnknownPositive", 7, "unknown result"},
};

INSTANTIATE_TEST_SUITE_P(Codes, ResultTextTest, testing::ValuesIn(ResultCases), vemra::test::CaseName());

TEST(ResultText, IsTerminatedForCCallers) {
    const std::string_view text = vemra::rules::ResultText(-4);
    // A string_view does not promise a terminator. The character just past its end is read here
    // because a C caller gets data() without the length.
    EXPECT_EQ(text.data()[text.size()], '\0');
}

// The list holds every code the engine names, 0 first, each with the text
// that ResultText gives it, and no composed code.
TEST(NamedResults, ListsEachNamedCodeOnceWithItsText) {
    const auto named = vemra::rules::NamedResults();
    // front() on an empty list is undefined, so the test has to stop here.
    ASSERT_FALSE(named.empty());
    EXPECT_EQ(named.front().code, vemra::ResultOk);
    std::set<int> codes;
    for (const auto& [code, text] : named) {
        EXPECT_EQ(vemra::rules::ResultText(code), text) << code;
        EXPECT_EQ(text.data()[text.size()], '\0') << code;
        // insert reports false for a code already in the set. Without this check a duplicate would
        // go unseen, since the set compared below holds it just once.
        EXPECT_TRUE(codes.insert(code).second) << code;
    }
    // Written out by hand and compared as a whole, so a code missing from the list fails as well
    // as one too many. A new engine code with a text has to be added here.
    const std::set<int> engineCodes = {vemra::ResultOk,
                                       vemra::ResultEvaluationLimit,
                                       vemra::ResultToleranceTooSmall,
                                       vemra::ResultNoProgress,
                                       vemra::ResultResidualTooLarge,
                                       vemra::ResultInvalidInput,
                                       vemra::ResultGlucoseTooHigh,
                                       vemra::ResultNonPositiveSolution,
                                       vemra::ResultNoSignChange,
                                       vemra::ResultInsulinNotConverged,
                                       vemra::ResultIterationLimit};
    EXPECT_EQ(codes, engineCodes);
}

TEST(NoSolutionStatus, NamesTheCode) {
    EXPECT_EQ(vemra::rules::NoSolutionStatus(-7), "no solution (code -7)");
}

}  // namespace
