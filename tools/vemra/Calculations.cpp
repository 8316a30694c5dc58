// `vemra reverse` and `vemra forward`: one calculation, printed for a person or as JSON.
#include <cstdio>
#include <string>

#include "Cli.h"
#include "engine/rules/FormatNumber.h"
#include "engine/rules/InputCheck.h"
#include "engine/rules/InsulinResistance.h"
#include "engine/rules/Quantities.h"
#include "engine/rules/ResultText.h"

namespace vemra::cli {
namespace {

// Callers pass the operands left after option parsing, so options never count towards the total.
void RequireCount(const std::vector<std::string_view>& positional, size_t count, std::string_view usage) {
    if (positional.size() != count)
        throw UsageError(std::string(positional.size() < count ? "missing" : "too many") +
                         " arguments; usage: " + std::string(usage));
}

// Every engine failure gives the same exit status; the particular code is found only in the
// printed result.
int ExitFor(int code) {
    return code == ResultOk ? ExitOk : ExitEngineFailure;
}

void PrintCode(int code) {
    std::printf("Result code %d: %s\n", code, rules::ResultText(code).data());
}

// IR as the calculator shows it beside %S, with one decimal; empty when %S has no value.
constexpr int IrDecimals = 1;
// The engine's code is tested first, so a %S from a failed calculation is never used. Callers
// print the empty string as null in JSON and as "no value" in text.
std::string InsulinResistanceText(int code, double percentS) {
    if (code != ResultOk || percentS == EngineNoValue || percentS == 0) return {};
    return format::FormatFixed(rules::InsulinResistance(percentS), IrDecimals);
}

// With --check-ranges, a value outside the calculator's accepted range is
// refused with the calculator's own message, before the model sees it.
void RequireAcceptedRange(rules::Quantity quantity, double value) {
    // The value is taken as typed, in the quantity's first unit. Any status but Usable ends the
    // command with the range message.
    const rules::CheckedInput checked = rules::CheckInput(quantity, rules::Unit::First, value, 0);
    if (checked.status != rules::InputStatus::Usable)
        throw UsageError(*rules::RangeMessage(quantity, rules::Unit::First, 0));
}

}  // namespace

// Needs exactly two numbers; negative ones pass as operands, because OperandsOnly asks IsOperand.
// Usage errors are thrown before the engine runs, so nothing is printed for them.
int RunReverse(const CommandLine& line) {
    constexpr std::string_view Usage = "vemra reverse PERCENT_B PERCENT_S";
    const std::vector<std::string_view> operands = OperandsOnly(line.args, Usage);
    RequireCount(operands, 2, Usage);
    const double percentB = ParseNumber(operands[0], "PERCENT_B");
    const double percentS = ParseNumber(operands[1], "PERCENT_S");

    double glucose, insulin, specificInsulin, cPeptide;
    // All four outputs are printed whatever the code, so this relies on the engine setting them on
    // failure too.
    const int code = CalcReverse(percentB, percentS, glucose, insulin, specificInsulin, cPeptide);
    if (line.json) {
        std::printf("{\"code\":%d,\"glucose\":%s,\"insulin\":%s,\"specificInsulin\":%s,\"cPeptide\":%s}\n", code,
                    JsonNumber(glucose).c_str(), JsonNumber(insulin).c_str(), JsonNumber(specificInsulin).c_str(),
                    JsonNumber(cPeptide).c_str());
    } else {
        PrintCode(code);
        std::printf("Glucose           %s mmol/l\n", HumanValue(glucose, 1).c_str());
        std::printf("Insulin           %s pmol/l\n", HumanValue(insulin, 1).c_str());
        std::printf("Specific insulin  %s pmol/l\n", HumanValue(specificInsulin, 1).c_str());
        std::printf("C-peptide         %s nmol/l\n", HumanValue(cPeptide, 2).c_str());
    }
    return ExitFor(code);
}

// Options and operands may come in any order, and the last --hormone wins. The hormone name is
// looked up only after the loop, so an unknown option is reported before an unknown hormone, and
// both before a wrong operand count.
int RunForward(const CommandLine& line) {
    constexpr std::string_view Usage =
        "vemra forward GLUCOSE HORMONE [--hormone insulin|specific-insulin|c-peptide] [--check-ranges]";
    std::vector<std::string_view> positional;
    std::string_view hormoneName = "insulin";
    bool checkRanges = false;
    bool optionsEnded = false;
    for (size_t k = 0; k < line.args.size(); ++k) {
        const std::string_view arg = line.args[k];
        // Tested before the option names, so that -1.5 is read as a number and not as an unknown
        // option. After "--" everything is an operand.
        if (optionsEnded || IsOperand(arg)) {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--hormone") {
            // Steps to the next argument before testing for the end. That argument is taken as the
            // value whatever it looks like, so "--hormone --check-ranges" names a hormone and
            // switches no check on.
            if (++k == line.args.size()) throw UsageError("--hormone needs a value; usage: " + std::string(Usage));
            hormoneName = line.args[k];
        } else if (arg.starts_with("--hormone=")) {
            // sizeof counts the closing null, hence the minus 1: 11 - 1 = 10 characters are cut,
            // and "--hormone=c-peptide" leaves "c-peptide".
            hormoneName = arg.substr(sizeof "--hormone=" - 1);
        } else if (arg == "--check-ranges") {
            checkRanges = true;
        } else {
            throw UsageError("unknown option '" + std::string(arg) + "'; usage: " + std::string(Usage));
        }
    }
    const std::optional<rules::Quantity> hormone = rules::HormoneNamed(hormoneName);
    if (!hormone)
        throw UsageError("unknown hormone '" + std::string(hormoneName) +
                         "'; use insulin, specific-insulin or c-peptide");
    RequireCount(positional, 2, Usage);
    const double glucose = ParseNumber(positional[0], "GLUCOSE");
    const double value = ParseNumber(positional[1], "HORMONE");
    // Runs before the engine, glucose first, so only the glucose message appears when both values
    // are out of range.
    if (checkRanges) {
        RequireAcceptedRange(rules::Quantity::Glucose, glucose);
        RequireAcceptedRange(*hormone, value);
    }

    double percentB, percentS;
    const int code = CalcForward(glucose, value, rules::KindOf(*hormone), percentB, percentS);
    // Already rounded text, used by both formats. In JSON, ir therefore has one decimal while
    // percentB and percentS keep their full precision.
    const std::string ir = InsulinResistanceText(code, percentS);
    if (line.json) {
        std::printf("{\"code\":%d,\"percentB\":%s,\"percentS\":%s,\"ir\":%s}\n", code, JsonNumber(percentB).c_str(),
                    JsonNumber(percentS).c_str(), ir.empty() ? "null" : ir.c_str());
    } else {
        PrintCode(code);
        std::printf("%%B  %s\n", HumanValue(percentB, 1).c_str());
        std::printf("%%S  %s\n", HumanValue(percentS, 1).c_str());
        std::printf("IR  %s\n", ir.empty() ? "no value" : ir.c_str());
    }
    // A failed calculation still prints its code and values; scripts can tell it from the exit
    // status alone.
    return ExitFor(code);
}

}  // namespace vemra::cli
