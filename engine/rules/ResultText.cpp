#include "engine/rules/ResultText.h"

#include "engine/Engine.h"

#include <map>

namespace vemra::rules {
namespace {

constexpr NamedResult ResultMeanings[] = {
    {ResultOk, "success"},
    {ResultEvaluationLimit, "the solver reached its limit of evaluations"},
    {ResultToleranceTooSmall, "the solver's tolerance is too small for further progress"},
    {ResultNoProgress, "the solver is not making progress"},
    {ResultResidualTooLarge, "the solution misses a measurement by more than 0.05"},
    {ResultInvalidInput, "an input is zero, negative or not a number"},
    {ResultGlucoseTooHigh, "glucose is 25.2 mmol/l or more"},
    {ResultNonPositiveSolution, "the solution has a %B or %S that is not positive"},
    {ResultNoSignChange, "no steady state: the glucose balance does not change sign"},
    {ResultInsulinNotConverged, "no steady state: the insulin equation did not converge"},
    {ResultIterationLimit, "the steady-state search stopped at its iteration limit"},
};

constexpr std::string_view AfterIterationLimit = ", after a steady state stopped at its iteration limit";
constexpr std::string_view UnknownResult = "unknown result";

// Every text, the composed ones included, made once.
const std::map<int, std::string>& Texts() {
    static const std::map<int, std::string> texts = [] {
        std::map<int, std::string> made;
        for (const NamedResult& meaning : ResultMeanings) made.emplace(meaning.code, meaning.text);
        for (const NamedResult& meaning : ResultMeanings)
            made.emplace(meaning.code + ResultIterationLimit,
                         std::string(meaning.text) + std::string(AfterIterationLimit));
        return made;
    }();
    return texts;
}

}  // namespace

std::string_view ResultText(int code) {
    const auto& texts = Texts();
    const auto found = texts.find(code);
    return found == texts.end() ? UnknownResult : std::string_view(found->second);
}

std::span<const NamedResult> NamedResults() {
    return ResultMeanings;
}

std::string NoSolutionStatus(int code) {
    return "no solution (code " + std::to_string(code) + ")";
}

}  // namespace vemra::rules
