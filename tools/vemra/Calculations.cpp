// `vemra reverse` and `vemra forward`: one calculation, printed for a person or as JSON.
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "Cli.h"
#include "engine/rules/FormatNumber.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/InputCheck.h"
#include "engine/rules/InsulinResistance.h"
#include "engine/rules/Quantities.h"
#include "engine/rules/ResultText.h"
#include "engine/rules/ShownDigits.h"
#include "engine/rules/Translate.h"
#include "engine/rules/TranslatedRules.h"

namespace vemra::cli {
namespace {

using rules::Language;
using rules::N_;

// xgettext:python-brace-format
constexpr std::string_view MissingArgumentsPattern = N_("missing arguments; usage: {usage}");
// xgettext:python-brace-format
constexpr std::string_view TooManyArgumentsPattern = N_("too many arguments; usage: {usage}");
// xgettext:python-brace-format
constexpr std::string_view NeedsValuePattern = N_("{option} needs a value; usage: {usage}");
// xgettext:python-brace-format
// TRANSLATORS: the words after "use" are the option's values, as typed.
constexpr std::string_view UnknownHormonePattern =
    N_("unknown hormone '{hormone}'; use insulin, specific-insulin or c-peptide");
// xgettext:python-brace-format
constexpr std::string_view ResultCodePattern = N_("Result code {code}: {text}");

// Returns only when the command has exactly `count` operands. With `count` 2, one operand gives
// the "missing arguments" text and three give "too many arguments"; both carry the usage line.
void RequireCount(const std::vector<std::string_view>& positional, size_t count, std::string_view usage,
                  Language language) {
    if (positional.size() != count)
        throw UsageError(rules::FormatText(
            rules::Translate(language, positional.size() < count ? MissingArgumentsPattern : TooManyArgumentsPattern),
            {{"usage", usage}}));
}

// Every failure code becomes the same exit status, so the engine's particular code is found only
// in the printed line or the JSON answer.
int ExitFor(int code) {
    return code == ResultOk ? ExitOk : ExitEngineFailure;
}

// Printed for success and failure alike. The number is isolated so that it keeps its place inside
// a right-to-left sentence.
void PrintCode(int code, Language language) {
    const std::string text = rules::FormatText(
        rules::Translate(language, ResultCodePattern),
        {{"code", rules::IsolatedFor(language, std::to_string(code))}, {"text", rules::ResultText(language, code)}});
    std::printf("%s\n", text.c_str());
}

// The language of what --json prints: data, English unless --lang names one.
Language JsonLanguage(const CommandLine& line) {
    // `line.language` may come from the environment, so it is not used here: the same command
    // gives the same JSON texts whatever the user's locale.
    return line.given.value_or(Language::English);
}

// A steady-state value and its unit as a line shows them, kept in order in a
// right-to-left language.
std::string ValueWithUnit(double value, int decimals, std::string_view unit, Language language) {
    return rules::IsolatedFor(language, HumanValue(value, decimals, language) + " " + std::string(unit));
}

// The start of every JSON answer: the engine's code (null when the engine was
// not asked) and its message.
std::string JsonHead(std::optional<int> code, std::string_view message) {
    // The object is left open on purpose: PrintJson appends the outputs and the closing brace.
    return "{\"code\":" + (code ? std::to_string(*code) : std::string("null")) + ",\"message\":" + JsonString(message);
}

// A named output of a JSON answer; null unless the engine succeeded.
struct JsonOutput {
    // Written between quotes without escaping, so it must be a plain name.
    std::string_view key;
    // Finished JSON text such as JsonNumber returns, inserted without quotes. It may be empty only
    // when the code is not ResultOk, because it is then not written.
    std::string value;
};

// Prints one object on one line. The keys stay the same on failure, so a reader can rely on
// finding them.
void PrintJson(std::optional<int> code, std::string_view message, std::initializer_list<JsonOutput> outputs) {
    std::string json = JsonHead(code, message);
    // An empty optional never equals ResultOk, so a refused input gets null outputs just as an
    // engine failure does.
    for (const JsonOutput& output : outputs)
        json += ",\"" + std::string(output.key) + "\":" + (code == ResultOk ? output.value : "null");
    std::printf("%s}\n", json.c_str());
}

// IR as the calculator shows it beside %S; empty when %S has no value.
std::string InsulinResistanceText(int code, double percentS) {
    // The code is tested first, so `percentS` is looked at only after a successful calculation.
    // The empty result is what RunForward turns into JSON null or the "no value" text.
    if (code != ResultOk || percentS == EngineNoValue || percentS == 0) return {};
    return format::FormatFixed(rules::InsulinResistance(percentS), rules::ResultDecimals);
}

// The calculator's message for the first value outside its accepted range,
// glucose first; nothing when both are accepted.
std::optional<std::string> RangeRefusal(double glucose, rules::Quantity hormone, double value, Language language) {
    // The array order decides which message the user sees when both values are out of range.
    const std::pair<rules::Quantity, double> inputs[] = {{rules::Quantity::Glucose, glucose}, {hormone, value}};
    // Any status but Usable refuses the value. RangeMessage gets the same quantity and unit as the
    // check, so the range it words is the one that was applied.
    for (const auto& [quantity, input] : inputs)
        if (rules::CheckInput(quantity, rules::Unit::First, input, 0).status != rules::InputStatus::Usable)
            return rules::RangeMessage(language, quantity, rules::Unit::First, 0);
    return std::nullopt;
}

struct ForwardRequest {
    double glucose = 0;
    double value = 0;
    rules::Quantity hormone = rules::Quantity::Insulin;
    bool anyRange = false;
};

// Leaves out --check-ranges, which ParseForward still accepts.
constexpr std::string_view ForwardUsage =
    "vemra forward GLUCOSE HORMONE [--hormone insulin|specific-insulin|c-peptide] [--any-range]";

// One pass separates operands from options, which may come in any order. Names, counts and numbers
// are checked after it, so an unknown option is reported before a malformed number.
ForwardRequest ParseForward(const std::vector<std::string_view>& args, Language language) {
    ForwardRequest request;
    std::vector<std::string_view> positional;
    std::string_view hormoneName = "insulin";
    bool optionsEnded = false;
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string_view arg = args[k];
        // Asked before the option tests, so that a negative number such as "-5" is an operand.
        // After "--" everything is one, even "--hormone".
        if (optionsEnded || IsOperand(arg)) {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--hormone") {
            // Takes the next argument as the value whatever it looks like, even one that starts
            // with '-'. Only the end of the list counts as a missing value.
            if (++k == args.size()) throw UsageError(NeedsValue(arg, ForwardUsage, language));
            hormoneName = args[k];
        } else if (arg.starts_with("--hormone=")) {
            // `sizeof` counts the literal's terminating zero: 11 - 1 = 10, the length of
            // "--hormone=".
            hormoneName = arg.substr(sizeof "--hormone=" - 1);
        } else if (arg == "--any-range") {
            request.anyRange = true;
        } else if (arg == "--check-ranges") {
            // The ranges apply by default now; the old flag is still taken.
        } else {
            UnknownOption(arg, ForwardUsage, language);
        }
    }
    // Looked up after the loop, so with several --hormone options only the last name counts, and
    // only that one is checked.
    const std::optional<rules::Quantity> hormone = rules::HormoneNamed(hormoneName);
    if (!hormone) throw UsageError(UnknownHormone(hormoneName, language));
    request.hormone = *hormone;
    // Must stay ahead of the two reads below, which index `positional` without a check of their
    // own.
    RequireCount(positional, 2, ForwardUsage, language);
    request.glucose = ParseNumber(positional[0], "GLUCOSE", language);
    request.value = ParseNumber(positional[1], "HORMONE", language);
    return request;
}

}  // namespace

std::string UnknownHormone(std::string_view name, Language language) {
    return rules::FormatText(rules::Translate(language, UnknownHormonePattern), {{"hormone", name}});
}

std::string NeedsValue(std::string_view option, std::string_view usage, Language language) {
    return rules::FormatText(rules::Translate(language, NeedsValuePattern), {{"option", option}, {"usage", usage}});
}

// Bad arguments throw before the engine is asked, so nothing has been printed by then. An engine
// failure is no exception: it is printed and returned as the exit status.
int RunReverse(const CommandLine& line) {
    constexpr std::string_view Usage = "vemra reverse PERCENT_B PERCENT_S";
    const std::vector<std::string_view> operands = OperandsOnly(line.args, Usage, line.language);
    RequireCount(operands, 2, Usage, line.language);
    const double percentB = ParseNumber(operands[0], "PERCENT_B", line.language);
    const double percentS = ParseNumber(operands[1], "PERCENT_S", line.language);

    double glucose, insulin, specificInsulin, cPeptide;
    const int code = CalcReverse(percentB, percentS, glucose, insulin, specificInsulin, cPeptide);
    if (line.json) {
        PrintJson(code, rules::ResultText(JsonLanguage(line), code),
                  {{"glucose", JsonNumber(glucose)},
                   {"insulin", JsonNumber(insulin)},
                   {"specificInsulin", JsonNumber(specificInsulin)},
                   {"cPeptide", JsonNumber(cPeptide)}});
    } else {
        PrintCode(code, line.language);
        if (code == ResultOk) {
            // N_ only marks the labels for translation; the lookup happens when a line is printed.
            // Their order must match `values`, QuantityRules and SteadyStateDecimals, since one
            // index `k` reads all four.
            constexpr std::string_view Labels[] = {N_("Glucose"), N_("Insulin"), N_("Specific insulin"),
                                                   N_("C-peptide")};
            const double values[] = {glucose, insulin, specificInsulin, cPeptide};
            for (int k = 0; k < rules::QuantityCount; ++k) {
                const rules::QuantityRule& rule = rules::QuantityRules[k];
                std::printf(
                    "%s%s\n", PaddedLabel(rules::Translate(line.language, Labels[k])).c_str(),
                    ValueWithUnit(values[k], rules::SteadyStateDecimals[k], rule.firstUnit, line.language).c_str());
            }
        }
    }
    return ExitFor(code);
}

int RunForward(const CommandLine& line) {
    const ForwardRequest request = ParseForward(line.args, line.language);
    if (!request.anyRange) {
        // A function rather than a stored text, because a refusal may be needed in two languages:
        // that of the messages and that of the JSON answer.
        const auto refusalIn = [&](Language language) {
            return RangeRefusal(request.glucose, request.hormone, request.value, language);
        };
        // With --json a refusal is reported twice: as an answer on standard output and, through
        // the exception, as a usage error. The second call in the JSON language can be
        // dereferenced because the language changes the wording, not the verdict.
        if (const std::optional<std::string> refusal = refusalIn(line.language)) {
            // The empty values are never written, as there is no code: the answer ends in
            // "percentB":null,"percentS":null,"ir":null.
            if (line.json)
                PrintJson(std::nullopt, *refusalIn(JsonLanguage(line)),
                          {{"percentB", {}}, {"percentS", {}}, {"ir", {}}});
            throw UsageError(*refusal);
        }
    }

    double percentB, percentS;
    const int code = CalcForward(request.glucose, request.value, rules::KindOf(request.hormone), percentB, percentS);
    // Worked out once for both forms of output, so JSON and text show the same digits of IR.
    const std::string ir = InsulinResistanceText(code, percentS);
    if (line.json) {
        // `ir` already is number text with fixed decimals and goes in as it stands, while the two
        // percentages are written in their shortest exact form.
        PrintJson(
            code, rules::ResultText(JsonLanguage(line), code),
            {{"percentB", JsonNumber(percentB)}, {"percentS", JsonNumber(percentS)}, {"ir", ir.empty() ? "null" : ir}});
    } else {
        PrintCode(code, line.language);
        if (code == ResultOk) {
            const Language language = line.language;
            std::printf("%%B  %s\n", HumanValue(percentB, rules::ResultDecimals, language).c_str());
            std::printf("%%S  %s\n", HumanValue(percentS, rules::ResultDecimals, language).c_str());
            // EngineNoValue is passed only to get the translated "no value" words; the 0 decimals
            // play no part then.
            std::printf("IR  %s\n", ir.empty() ? HumanValue(EngineNoValue, 0, language).c_str() : ir.c_str());
        }
    }
    return ExitFor(code);
}

}  // namespace vemra::cli
