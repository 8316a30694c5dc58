/*
 * Turns a result code into words by way of a map that is built from ResultMeanings at the first
 * request. The map holds the plain codes and the composed ones, while NamedResults hands out the
 * table itself and so the plain codes only. NoSolutionStatus uses neither: it writes whatever
 * number it is given.
 */
#include "engine/rules/ResultText.h"

#include "engine/Engine.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/TextMarks.h"

#include <map>

namespace vemra::rules {
namespace {

constexpr NamedResult ResultMeanings[] = {
    {ResultOk, N_("success")},
    {ResultEvaluationLimit, N_("the solver reached its limit of evaluations")},
    {ResultToleranceTooSmall, N_("the solver's tolerance is too small for further progress")},
    {ResultNoProgress, N_("the solver is not making progress")},
    {ResultResidualTooLarge, N_("the solution misses a measurement by more than 0.05")},
    {ResultInvalidInput, N_("an input is zero, negative or not a number")},
    {ResultGlucoseTooHigh, N_("glucose is 25.2 mmol/l or more")},
    {ResultNonPositiveSolution, N_("the solution has a %B or %S that is not positive")},
    {ResultNoSignChange, N_("no steady state: the glucose balance does not change sign")},
    {ResultInsulinNotConverged, N_("no steady state: the insulin equation did not converge")},
    {ResultIterationLimit, N_("the steady-state search stopped at its iteration limit")},
};

// Every text, the composed ones included, made once.
const std::map<int, std::string>& Texts() {
    // Initialised once, even when several threads ask first together, and not changed afterwards,
    // so the views that ResultText returns into its strings stay valid.
    static const std::map<int, std::string> texts = [] {
        std::map<int, std::string> made;
        for (const NamedResult& meaning : ResultMeanings) made.emplace(meaning.code, meaning.text);
        // Must follow the loop over the plain codes, because emplace keeps an entry that is
        // already there. Code 0 composes to 0 - 21 = -21, which thus keeps its own text instead of
        // "success" with the ending; -2 composes to -23, a new entry.
        for (const NamedResult& meaning : ResultMeanings)
            made.emplace(meaning.code + ResultIterationLimit,
                         std::string(meaning.text) + std::string(AfterIterationLimitText));
        return made;
    }();
    return texts;
}

}  // namespace

std::string_view ResultText(int code) {
    const auto& texts = Texts();
    const auto found = texts.find(code);
    return found == texts.end() ? UnknownResultText : std::string_view(found->second);
}

std::span<const NamedResult> NamedResults() {
    return ResultMeanings;
}

std::string NoSolutionStatus(int code) {
    return FormatText(NoSolutionPattern, {{"code", std::to_string(code)}});
}

}  // namespace vemra::rules
