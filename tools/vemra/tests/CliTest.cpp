// The vemra tool as a user runs it: output, JSON and exit statuses.
#include "RunProgram.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using vemra::test::ProgramRun;
using vemra::test::RunProgram;
using vemra::test::Streams;

// A std::string, so that commands can be put together with + and a prefix such as an environment
// setting can stand before the program.
const std::string Vemra = VEMRA_BINARY;

// Standard output and the exit status; standard error kept apart.
ProgramRun RunVemra(const std::string& args) {
    // The arguments pass through as shell text, so a case can hold several of them in one string.
    return RunProgram(Vemra + " " + args, Streams::ErrorsApart);
}

struct Case {
    // Becomes the last part of the test's name, so it must consist of letters and digits and be
    // unique within its table.
    const char* name;
    const char* args;
    // 0 for a result, 1 when the engine gives no solution, 2 for a usage error or a value refused
    // by --check-ranges.
    int status;
    const char* out;  // exact standard output, or nullptr to skip
};

class VemraTool : public testing::TestWithParam<Case> {};

// The output is compared whole, line end included. An empty wanted text is a check too: with
// status 2 nothing may reach standard output, so a script reading JSON never receives half an
// answer.
TEST_P(VemraTool, PrintsAndExitsAsDocumented) {
    const Case& c = GetParam();
    const ProgramRun run = RunVemra(c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    if (c.out) {
        EXPECT_EQ(run.output, c.out) << c.args;
    }
}

// The engine's codes pass straight through: -999 marks a value it did not produce, and the tool
// turns a missing IR into null. Numbers in JSON drop a trailing zero, as in "percentS":50, while
// IR keeps its one decimal, as in 2.0. For glucose 2 the IR is 100 / 119 = 0.84, shown as 0.8. A
// nan is neither below nor above a limit, yet --check-ranges has to refuse it.
INSTANTIATE_TEST_SUITE_P(
    Commands, VemraTool,
    testing::Values(
        Case{"JsonReverse", "--json reverse 100 100", 0,
             "{\"code\":0,\"glucose\":4.9,\"insulin\":53.8,\"specificInsulin\":46.9,\"cPeptide\":0.46}\n"},
        Case{"JsonOptionAfterOperands", "reverse 100 100 --json", 0,
             "{\"code\":0,\"glucose\":4.9,\"insulin\":53.8,\"specificInsulin\":46.9,\"cPeptide\":0.46}\n"},
        Case{"JsonReverseRefused", "--json reverse -0.1 100", 1,
             "{\"code\":-6,\"glucose\":-999,\"insulin\":-999,\"specificInsulin\":-999,\"cPeptide\":-999}\n"},
        Case{"JsonForwardInsulin", "--json forward 5.0 60", 0,
             "{\"code\":0,\"percentB\":102.8,\"percentS\":89.2,\"ir\":1.1}\n"},
        Case{"JsonForwardSpecificInsulin", "--json forward 8.6 79.3 --hormone specific-insulin", 0,
             "{\"code\":0,\"percentB\":50.2,\"percentS\":50,\"ir\":2.0}\n"},
        Case{"JsonForwardCPeptideWithEquals", "--json forward 4.9 0.46 --hormone=c-peptide", 0,
             "{\"code\":0,\"percentB\":99.8,\"percentS\":99.4,\"ir\":1.0}\n"},
        Case{"JsonForwardGlucoseAboveLimit", "--json forward 25.2 60", 1,
             "{\"code\":-7,\"percentB\":0,\"percentS\":-999,\"ir\":null}\n"},
        Case{"TextReverse", "reverse 100 100", 0,
             "Result code 0: success\nGlucose           4.9 mmol/l\nInsulin           53.8 pmol/l\n"
             "Specific insulin  46.9 pmol/l\nC-peptide         0.46 nmol/l\n"},
        Case{"TextForwardRefused", "forward 0 60", 1,
             "Result code -6: an input is zero, negative or not a number\n%B  no value\n%S  no value\nIR  no value\n"},
        Case{"TextForwardWithIr", "forward 5.0 60", 0, "Result code 0: success\n%B  102.8\n%S  89.2\nIR  1.1\n"},
        // The accepted ranges apply only when asked for; both ends are accepted.
        Case{"OutOfRangeReachesTheModel", "--json forward 2 60", 0,
             "{\"code\":0,\"percentB\":657,\"percentS\":119,\"ir\":0.8}\n"},
        Case{"CheckRangesRefusesGlucose", "--json forward 2 60 --check-ranges", 2, ""},
        Case{"CheckRangesRefusesHormone", "forward 5 401 --check-ranges", 2, ""},
        Case{"CheckRangesRefusesCPeptide", "forward 5 0.19 --hormone c-peptide --check-ranges", 2, ""},
        Case{"CheckRangesRefusesNotANumber", "forward nan 60 --check-ranges", 2, ""},
        Case{"CheckRangesAcceptsBounds", "--json forward --check-ranges 25 20", 0, nullptr},
        Case{"CheckRangesAcceptsUpperHormone", "--json forward --check-ranges 3 400", 0, nullptr},
        Case{"Help", "--help", 0, nullptr},
        // Usage errors.
        Case{"NoArguments", "", 2, ""}, Case{"UnknownCommand", "sideways 1 2", 2, ""},
        Case{"MissingOperand", "reverse 100", 2, ""}, Case{"WordOperand", "reverse 100 abc", 2, ""},
        Case{"ExtraOperand", "reverse 100 100 7", 2, ""},
        Case{"UnknownHormone", "forward 5 60 --hormone glucagon", 2, ""},
        Case{"HormoneWithoutValue", "forward 5 60 --hormone", 2, ""},
        Case{"NumberWithTrailingText", "forward 5 60x", 2, ""}, Case{"UnknownOption", "forward 5 60 --fast", 2, ""}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Arguments that are numbers are operands wherever they stand, signs and
// infinities included; the engine's own checks then give the code.
INSTANTIATE_TEST_SUITE_P(
    Numbers, VemraTool,
    testing::Values(
        Case{"MinusInfinityGlucose", "--json forward -inf 60", 1,
             "{\"code\":-6,\"percentB\":-999,\"percentS\":-999,\"ir\":null}\n"},
        Case{"MinusNotANumber", "--json forward 5 -nan", 1,
             "{\"code\":-6,\"percentB\":-999,\"percentS\":-999,\"ir\":null}\n"},
        Case{"NotANumberAfterOption", "--json forward --hormone c-peptide nan 0.5", 1,
             "{\"code\":-6,\"percentB\":-999,\"percentS\":-999,\"ir\":null}\n"},
        Case{"PlusSigns", "--json forward +5.0 +60", 0,
             "{\"code\":0,\"percentB\":102.8,\"percentS\":89.2,\"ir\":1.1}\n"},
        Case{"PlusExponent", "--json forward +5e0 6e+1", 0,
             "{\"code\":0,\"percentB\":102.8,\"percentS\":89.2,\"ir\":1.1}\n"},
        Case{"NegativeReverse", "--json reverse -0.1 -inf", 1,
             "{\"code\":-6,\"glucose\":-999,\"insulin\":-999,\"specificInsulin\":-999,\"cPeptide\":-999}\n"},
        Case{"DoubleDashEndsOptions", "--json forward -- 5 60", 0,
             "{\"code\":0,\"percentB\":102.8,\"percentS\":89.2,\"ir\":1.1}\n"},
        Case{"DoubleDashReverse", "--json reverse -- 100 100", 0,
             "{\"code\":0,\"glucose\":4.9,\"insulin\":53.8,\"specificInsulin\":46.9,\"cPeptide\":0.46}\n"},
        // No success with an output that is not a number.
        Case{"HugeBetaCellFunction", "--json reverse 1e200 100", 1,
             "{\"code\":-11,\"glucose\":-999,\"insulin\":-999,\"specificInsulin\":-999,\"cPeptide\":-999}\n"},
        Case{"LargestSensitivity", "reverse 100 1e308", 1, nullptr},
        // Still refused.
        Case{"DoublePlus", "forward ++5 60", 2, ""}, Case{"PlusMinus", "forward +-5 60", 2, ""},
        Case{"UnknownOptionBeforeNumbers", "forward --fast 5 60", 2, ""},
        Case{"WordAfterDoubleDash", "forward -- 5 --fast", 2, ""},
        Case{"OptionInReverse", "reverse --fast 100 100", 2, ""}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Plain tests may share this suite name with the parameterised fixture, since those cases run
// under names prefixed by Commands/ or Numbers/.
TEST(VemraTool, UsageErrorIsOneLineOnStandardError) {
    const std::string err = RunVemra("reverse 100").errors;
    // Needed before the next check: for an empty string, size() - 1 wraps round to npos, which is
    // also what find returns, so silence would pass as one line.
    ASSERT_FALSE(err.empty());
    // The first line end is also the last character, so there is exactly one line and it is
    // complete.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

// A refused range names the quantity and its accepted range in the
// calculator's words; --help says which way each command decides.
TEST(VemraTool, CheckRangesGivesTheCalculatorsMessage) {
    const ProgramRun run = RunVemra("forward 5 0.1 --hormone c-peptide --check-ranges");
    EXPECT_EQ(run.output, "");
    // Compared in full, because the wording, the unit and both limits are all part of what is
    // promised. 0.1 lies under the lower limit of 0.2.
    EXPECT_EQ(run.errors, "vemra: C-Peptide must be between 0.2 and 3.5 nmol/l\n");
}

// The two commands have opposite defaults: forward calculates outside the accepted ranges unless
// told otherwise, while batch refuses such rows unless given --any-range.
TEST(VemraTool, HelpNamesTheDefaultOfTheRangeCheck) {
    const std::string help = RunVemra("--help").output;
    EXPECT_NE(help.find("forward hands every value to the model by default"), std::string::npos) << help;
    // The line break is part of the text searched for, so wrapping the help differently makes this
    // fail even when the words are unchanged.
    EXPECT_NE(help.find("batch applies those ranges\nby default"), std::string::npos) << help;
}

// The plotting toolkit is a module loaded for --plot only: a calculation
// loads none of its libraries.
TEST(VemraTool, CalculationLoadsNoPlottingToolkit) {
    // LD_DEBUG makes the dynamic loader list on standard error the files it handles, including
    // modules opened while the program runs, so a toolkit loaded late would show up as well.
    const std::string loaded = RunProgram("LD_DEBUG=files " + Vemra + " forward 5 60", Streams::ErrorsApart).errors;
    // Guards the check below: without a trace the search for the toolkit would find nothing and
    // prove nothing.
    ASSERT_NE(loaded.find("libc.so"), std::string::npos) << "the loader's trace is missing: " << loaded;
    EXPECT_EQ(loaded.find("libQt6"), std::string::npos) << loaded;
}

}  // namespace
