// The vemra tool as a user runs it: output, JSON and exit statuses.
#include "RunProgram.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "CaseName.h"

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

TEST_P(VemraTool, PrintsAndExitsAsDocumented) {
    const Case& c = GetParam();
    const ProgramRun run = RunVemra(c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    if (c.out) {
        EXPECT_EQ(run.output, c.out) << c.args;
    }
}

// Pieces of the JSON answers: the head with the code and its message, and the
// outputs that end the object.
#define REVERSE_100_100 "\"glucose\":4.9,\"insulin\":53.8,\"specificInsulin\":46.9,\"cPeptide\":0.46}\n"
#define NO_REVERSE_OUTPUTS "\"glucose\":null,\"insulin\":null,\"specificInsulin\":null,\"cPeptide\":null}\n"
#define NO_FORWARD_OUTPUTS "\"percentB\":null,\"percentS\":null,\"ir\":null}\n"
#define SUCCESS "{\"code\":0,\"message\":\"success\","
#define INVALID_INPUT "{\"code\":-6,\"message\":\"an input is zero, negative or not a number\","

INSTANTIATE_TEST_SUITE_P(
    Commands, VemraTool,
    testing::Values(Case{"JsonReverse", "--json reverse 100 100", 0, SUCCESS REVERSE_100_100},
                    Case{"JsonOptionAfterOperands", "reverse 100 100 --json", 0, SUCCESS REVERSE_100_100},
                    Case{"JsonReverseRefused", "--json reverse -0.1 100", 1, INVALID_INPUT NO_REVERSE_OUTPUTS},
                    Case{"JsonForwardInsulin", "--json forward 5.0 60", 0,
                         SUCCESS "\"percentB\":102.8,\"percentS\":89.2,\"ir\":1.1}\n"},
                    Case{"JsonForwardSpecificInsulin", "--json forward 8.6 79.3 --hormone specific-insulin", 0,
                         SUCCESS "\"percentB\":50.2,\"percentS\":50,\"ir\":2.0}\n"},
                    Case{"JsonForwardCPeptideWithEquals", "--json forward 4.9 0.46 --hormone=c-peptide", 0,
                         SUCCESS "\"percentB\":99.8,\"percentS\":99.4,\"ir\":1.0}\n"},
                    Case{"TextReverse", "reverse 100 100", 0,
                         "Result code 0: success\nGlucose           4.9 mmol/l\nInsulin           53.8 pmol/l\n"
                         "Specific insulin  46.9 pmol/l\nC-peptide         0.46 nmol/l\n"},
                    Case{"TextForwardWithIr", "forward 5.0 60", 0,
                         "Result code 0: success\n%B  102.8\n%S  89.2\nIR  1.1\n"},
                    Case{"Help", "--help", 0, nullptr},
                    // Usage errors.
                    Case{"NoArguments", "", 2, ""}, Case{"UnknownCommand", "sideways 1 2", 2, ""},
                    Case{"MissingOperand", "reverse 100", 2, ""}, Case{"WordOperand", "reverse 100 abc", 2, ""},
                    Case{"ExtraOperand", "reverse 100 100 7", 2, ""},
                    Case{"UnknownHormone", "forward 5 60 --hormone glucagon", 2, ""},
                    Case{"HormoneWithoutValue", "forward 5 60 --hormone", 2, ""},
                    Case{"NumberWithTrailingText", "forward 5 60x", 2, ""},
                    Case{"UnknownOption", "forward 5 60 --fast", 2, ""}),
    vemra::test::CaseName());

// A code other than 0 prints the code and its message and no output: the
// engine's outputs on such a path are no result (-5 leaves a %B of 37942.8,
// -7 a %B of 0, -21 the last steady state tried).
INSTANTIATE_TEST_SUITE_P(
    EngineRefusals, VemraTool,
    testing::Values(
        Case{"TextResidualTooLarge", "forward 0.62 1087.85 --any-range", 1,
             "Result code -5: the solution misses a measurement by more than 0.05\n"},
        Case{"JsonResidualTooLarge", "--json forward 0.62 1087.85 --any-range", 1,
             "{\"code\":-5,\"message\":\"the solution misses a measurement by more than 0.05\"," NO_FORWARD_OUTPUTS},
        Case{"TextGlucoseAboveLimit", "forward 30 60 --any-range", 1,
             "Result code -7: glucose is 25.2 mmol/l or more\n"},
        Case{"JsonGlucoseAboveLimit", "--json forward 25.2 60 --any-range", 1,
             "{\"code\":-7,\"message\":\"glucose is 25.2 mmol/l or more\"," NO_FORWARD_OUTPUTS},
        Case{"TextForwardInvalidInput", "forward 0 60 --any-range", 1,
             "Result code -6: an input is zero, negative or not a number\n"},
        Case{"TextReverseIterationLimit", "reverse 0.0049153047653741058 86859993.300048023", 1,
             "Result code -21: the steady-state search stopped at its iteration limit\n"},
        Case{
            "JsonReverseIterationLimit", "--json reverse 0.0049153047653741058 86859993.300048023", 1,
            "{\"code\":-21,\"message\":\"the steady-state search stopped at its iteration limit\"," NO_REVERSE_OUTPUTS},
        Case{"TextReverseNoSteadyState", "reverse 100 1e308", 1,
             "Result code -11: no steady state: the glucose balance does not change sign\n"}),
    vemra::test::CaseName());

// forward applies the calculator's accepted ranges unless told otherwise;
// both ends are accepted. A refusal is exit status 2, with --json also an
// object whose code is null.
INSTANTIATE_TEST_SUITE_P(
    AcceptedRanges, VemraTool,
    testing::Values(Case{"GlucoseBelow", "--json forward 2 60", 2,
                         "{\"code\":null,\"message\":\"Glucose must be between 3 and 25 mmol/l\"," NO_FORWARD_OUTPUTS},
                    Case{"GlucoseAboveInText", "forward 25.2 60", 2, ""},
                    Case{
                        "HormoneAbove", "--json forward 5 401", 2,
                        "{\"code\":null,\"message\":\"Insulin must be between 20 and 400 pmol/l\"," NO_FORWARD_OUTPUTS},
                    Case{"SpecificInsulinAbove", "forward 5 301 --hormone specific-insulin", 2, ""},
                    Case{"CPeptideBelow", "forward 5 0.19 --hormone c-peptide", 2, ""},
                    Case{"NotANumber", "forward nan 60", 2, ""}, Case{"MinusInfinity", "forward 5 -inf", 2, ""},
                    Case{"GlucoseFirst", "--json forward 2 1000", 2,
                         "{\"code\":null,\"message\":\"Glucose must be between 3 and 25 mmol/l\"," NO_FORWARD_OUTPUTS},
                    Case{"LowerBounds", "--json forward 3 20", 0, nullptr},
                    Case{"UpperBounds", "--json forward 25 400", 0, nullptr},
                    Case{"AnyRangeReachesTheModel", "--json forward 2 60 --any-range", 0,
                         SUCCESS "\"percentB\":657,\"percentS\":119,\"ir\":0.8}\n"},
                    // The old flag is still taken, and changes nothing.
                    Case{"CheckRangesStillRefuses", "forward 2 60 --check-ranges", 2, ""},
                    Case{"CheckRangesStillAccepts", "--json forward --check-ranges 5 60", 0,
                         SUCCESS "\"percentB\":102.8,\"percentS\":89.2,\"ir\":1.1}\n"}),
    vemra::test::CaseName());

// Arguments that are numbers are operands wherever they stand, signs and
// infinities included; the engine's own checks then give the code.
INSTANTIATE_TEST_SUITE_P(
    Numbers, VemraTool,
    testing::Values(
        Case{"MinusInfinityGlucose", "--json forward -inf 60 --any-range", 1, INVALID_INPUT NO_FORWARD_OUTPUTS},
        Case{"MinusNotANumber", "--json forward 5 -nan --any-range", 1, INVALID_INPUT NO_FORWARD_OUTPUTS},
        Case{"NotANumberAfterOption", "--json forward --hormone c-peptide nan 0.5 --any-range", 1,
             INVALID_INPUT NO_FORWARD_OUTPUTS},
        Case{"PlusSigns", "--json forward +5.0 +60", 0, SUCCESS "\"percentB\":102.8,\"percentS\":89.2,\"ir\":1.1}\n"},
        Case{"PlusExponent", "--json forward +5e0 6e+1", 0,
             SUCCESS "\"percentB\":102.8,\"percentS\":89.2,\"ir\":1.1}\n"},
        Case{"NegativeReverse", "--json reverse -0.1 -inf", 1, INVALID_INPUT NO_REVERSE_OUTPUTS},
        Case{"DoubleDashEndsOptions", "--json forward -- 5 60", 0,
             SUCCESS "\"percentB\":102.8,\"percentS\":89.2,\"ir\":1.1}\n"},
        Case{"DoubleDashReverse", "--json reverse -- 100 100", 0, SUCCESS REVERSE_100_100},
        // No success with an output that is not a number.
        Case{"HugeBetaCellFunction", "--json reverse 1e200 100", 1,
             "{\"code\":-11,\"message\":\"no steady state: the glucose balance does not change "
             "sign\"," NO_REVERSE_OUTPUTS},
        // Still refused.
        Case{"DoublePlus", "forward ++5 60", 2, ""}, Case{"PlusMinus", "forward +-5 60", 2, ""},
        Case{"UnknownOptionBeforeNumbers", "forward --fast 5 60", 2, ""},
        Case{"WordAfterDoubleDash", "forward -- 5 --fast", 2, ""},
        Case{"OptionInReverse", "reverse --fast 100 100", 2, ""}),
    vemra::test::CaseName());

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
// calculator's words, on standard error, also beside the JSON object.
TEST(VemraTool, RangeRefusalGivesTheCalculatorsMessage) {
    for (const char* json : {"", "--json "}) {
        const ProgramRun run = RunVemra(std::string(json) + "forward 5 0.1 --hormone c-peptide");
        EXPECT_EQ(run.status, 2) << json;
        EXPECT_EQ(run.errors, "vemra: C-Peptide must be between 0.2 and 3.5 nmol/l\n") << json;
    }
}

TEST(VemraTool, HelpSaysWhatJsonAndTheRangesDo) {
    const std::string help = RunVemra("--help").output;
    for (const char* said : {"every output without a value is null",
                             "forward and batch apply the calculator's accepted ranges by\ndefault",
                             "--any-range hands every value to the model", "--check-ranges"})
        EXPECT_NE(help.find(said), std::string::npos) << said << " in\n" << help;
}

// Output that never arrived fails the run with status 1, for every command and
// every way out: standard output, an output file, a plot. A command that
// wrote nothing keeps its own status.
TEST(VemraTool, LostOutputIsAWriteError) {
    struct WriteCase {
        const char* name;
        const char* command;  // run in a folder holding in.csv and full.svg, a link to /dev/full
        int status;
    };
    const WriteCase cases[] = {
        {"forward", "forward 5 60 >/dev/full", 1},
        {"forward as JSON", "--json forward 5 60 >/dev/full", 1},
        {"forward refused by the engine", "forward 30 60 --any-range >/dev/full", 1},
        {"forward's range refusal as JSON", "--json forward 2 60 >/dev/full", 1},
        {"reverse", "reverse 100 100 >/dev/full", 1},
        {"reverse as JSON", "--json reverse 100 100 >/dev/full", 1},
        {"help", "--help >/dev/full", 1},
        {"closed standard output", "forward 5 60 >&-", 1},
        {"batch to standard output", "batch in.csv >/dev/full", 1},
        {"batch to a file", "batch in.csv -o /dev/full", 1},
        {"batch's plot", "batch in.csv -o out.csv --plot full.svg", 1},
        {"a range refusal writes nothing", "forward 2 60 >/dev/full", 2},
        {"a usage error writes nothing", "forward 5 >/dev/full", 2},
    };
    char folder[] = "/tmp/vemra-cli-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::filesystem::path dir = folder;
    std::ofstream(dir / "in.csv") << "glucose,insulin\n5.0,60\n";
    std::filesystem::create_symlink("/dev/full", dir / "full.svg");
    for (const WriteCase& c : cases) {
        const ProgramRun run = RunProgram("cd '" + dir.string() + "' && " + Vemra + " " + c.command);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.errors;
        const bool reported = run.errors.find("vemra: write error: ") != std::string::npos;
        EXPECT_EQ(reported, c.status == 1) << c.name << ": " << run.errors;
    }
    std::filesystem::remove_all(dir);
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
