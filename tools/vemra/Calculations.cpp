// `vemra reverse` and `vemra forward`: one calculation, printed for a person or as JSON.
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "Cli.h"
#include "engine/rules/FormatNumber.h"
#include "engine/rules/InputCheck.h"
#include "engine/rules/InsulinResistance.h"
#include "engine/rules/Quantities.h"
#include "engine/rules/ResultText.h"
#include "engine/rules/ShownDigits.h"

namespace vemra::cli {
namespace {

void RequireCount(const std::vector<std::string_view>& positional, size_t count, std::string_view usage) {
    if (positional.size() != count)
        throw UsageError(std::string(positional.size() < count ? "missing" : "too many") +
                         " arguments; usage: " + std::string(usage));
}

int ExitFor(int code) {
    return code == ResultOk ? ExitOk : ExitEngineFailure;
}

void PrintCode(int code) {
    std::printf("Result code %d: %s\n", code, rules::ResultText(code).data());
}

// The start of every JSON answer: the engine's code (null when the engine was
// not asked) and its message.
std::string JsonHead(std::optional<int> code, std::string_view message) {
    return "{\"code\":" + (code ? std::to_string(*code) : std::string("null")) + ",\"message\":" + JsonString(message);
}

// A named output of a JSON answer; null unless the engine succeeded.
struct JsonOutput {
    std::string_view key;
    std::string value;
};

void PrintJson(std::optional<int> code, std::string_view message, std::initializer_list<JsonOutput> outputs) {
    std::string json = JsonHead(code, message);
    for (const JsonOutput& output : outputs)
        json += ",\"" + std::string(output.key) + "\":" + (code == ResultOk ? output.value : "null");
    std::printf("%s}\n", json.c_str());
}

// IR as the calculator shows it beside %S; empty when %S has no value.
std::string InsulinResistanceText(int code, double percentS) {
    if (code != ResultOk || percentS == EngineNoValue || percentS == 0) return {};
    return format::FormatFixed(rules::InsulinResistance(percentS), rules::ResultDecimals);
}

// The calculator's message for the first value outside its accepted range,
// glucose first; nothing when both are accepted.
std::optional<std::string> RangeRefusal(double glucose, rules::Quantity hormone, double value) {
    const std::pair<rules::Quantity, double> inputs[] = {{rules::Quantity::Glucose, glucose}, {hormone, value}};
    for (const auto& [quantity, input] : inputs)
        if (rules::CheckInput(quantity, rules::Unit::First, input, 0).status != rules::InputStatus::Usable)
            return rules::RangeMessage(quantity, rules::Unit::First, 0);
    return std::nullopt;
}

struct ForwardRequest {
    double glucose = 0;
    double value = 0;
    rules::Quantity hormone = rules::Quantity::Insulin;
    bool anyRange = false;
};

constexpr std::string_view ForwardUsage =
    "vemra forward GLUCOSE HORMONE [--hormone insulin|specific-insulin|c-peptide] [--any-range]";

ForwardRequest ParseForward(const std::vector<std::string_view>& args) {
    ForwardRequest request;
    std::vector<std::string_view> positional;
    std::string_view hormoneName = "insulin";
    bool optionsEnded = false;
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string_view arg = args[k];
        if (optionsEnded || IsOperand(arg)) {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--hormone") {
            if (++k == args.size()) throw UsageError("--hormone needs a value; usage: " + std::string(ForwardUsage));
            hormoneName = args[k];
        } else if (arg.starts_with("--hormone=")) {
            hormoneName = arg.substr(sizeof "--hormone=" - 1);
        } else if (arg == "--any-range") {
            request.anyRange = true;
        } else if (arg == "--check-ranges") {
            // The ranges apply by default now; the old flag is still taken.
        } else {
            throw UsageError("unknown option '" + std::string(arg) + "'; usage: " + std::string(ForwardUsage));
        }
    }
    const std::optional<rules::Quantity> hormone = rules::HormoneNamed(hormoneName);
    if (!hormone)
        throw UsageError("unknown hormone '" + std::string(hormoneName) +
                         "'; use insulin, specific-insulin or c-peptide");
    request.hormone = *hormone;
    RequireCount(positional, 2, ForwardUsage);
    request.glucose = ParseNumber(positional[0], "GLUCOSE");
    request.value = ParseNumber(positional[1], "HORMONE");
    return request;
}

}  // namespace

int RunReverse(const CommandLine& line) {
    constexpr std::string_view Usage = "vemra reverse PERCENT_B PERCENT_S";
    const std::vector<std::string_view> operands = OperandsOnly(line.args, Usage);
    RequireCount(operands, 2, Usage);
    const double percentB = ParseNumber(operands[0], "PERCENT_B");
    const double percentS = ParseNumber(operands[1], "PERCENT_S");

    double glucose, insulin, specificInsulin, cPeptide;
    const int code = CalcReverse(percentB, percentS, glucose, insulin, specificInsulin, cPeptide);
    if (line.json) {
        PrintJson(code, rules::ResultText(code),
                  {{"glucose", JsonNumber(glucose)},
                   {"insulin", JsonNumber(insulin)},
                   {"specificInsulin", JsonNumber(specificInsulin)},
                   {"cPeptide", JsonNumber(cPeptide)}});
    } else {
        PrintCode(code);
        if (code == ResultOk) {
            constexpr const char* Labels[] = {"Glucose", "Insulin", "Specific insulin", "C-peptide"};
            const double values[] = {glucose, insulin, specificInsulin, cPeptide};
            for (int k = 0; k < rules::QuantityCount; ++k)
                std::printf("%-18s%s %s\n", Labels[k], HumanValue(values[k], rules::SteadyStateDecimals[k]).c_str(),
                            rules::QuantityRules[k].firstUnit.data());
        }
    }
    return ExitFor(code);
}

int RunForward(const CommandLine& line) {
    const ForwardRequest request = ParseForward(line.args);
    if (!request.anyRange) {
        if (const std::optional<std::string> refusal = RangeRefusal(request.glucose, request.hormone, request.value)) {
            if (line.json) PrintJson(std::nullopt, *refusal, {{"percentB", {}}, {"percentS", {}}, {"ir", {}}});
            throw UsageError(*refusal);
        }
    }

    double percentB, percentS;
    const int code = CalcForward(request.glucose, request.value, rules::KindOf(request.hormone), percentB, percentS);
    const std::string ir = InsulinResistanceText(code, percentS);
    if (line.json) {
        PrintJson(
            code, rules::ResultText(code),
            {{"percentB", JsonNumber(percentB)}, {"percentS", JsonNumber(percentS)}, {"ir", ir.empty() ? "null" : ir}});
    } else {
        PrintCode(code);
        if (code == ResultOk) {
            std::printf("%%B  %s\n", HumanValue(percentB, rules::ResultDecimals).c_str());
            std::printf("%%S  %s\n", HumanValue(percentS, rules::ResultDecimals).c_str());
            std::printf("IR  %s\n", ir.empty() ? "no value" : ir.c_str());
        }
    }
    return ExitFor(code);
}

}  // namespace vemra::cli
