// The request reader: a request body to the inputs of one calculation, or the
// reason it cannot give them. Every refusal names its HTTP status, its FHIR
// issue code and the parameter at fault, in the words the batch uses for a
// cell where there are such words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "JsonText.h"
#include "engine/rules/Language.h"
#include "engine/rules/Quantities.h"

namespace vemra::fhir {

// HTTP statuses of the service's answers.
inline constexpr int StatusOk = 200;
inline constexpr int StatusNoContent = 204;
inline constexpr int StatusBadRequest = 400;
inline constexpr int StatusNotFound = 404;
inline constexpr int StatusMethodNotAllowed = 405;
inline constexpr int StatusTooLarge = 413;
inline constexpr int StatusUnsupportedMediaType = 415;
inline constexpr int StatusUnprocessable = 422;
inline constexpr int StatusHeadersTooLarge = 431;
inline constexpr int StatusServerError = 500;
inline constexpr int StatusUnavailable = 503;

struct Refusal {
    int status;
    std::string_view issueCode;  // structure, required, value, too-long, not-supported
    std::string diagnostics;
    std::string expression;  // FHIRPath of the parameter at fault; empty when none
};

// The inputs of a forward calculation, in the first units.
struct ForwardInput {
    rules::Quantity hormone = rules::Quantity::Insulin;
    double glucose = 0;
    double hormoneValue = 0;
    std::vector<std::string> conversions;          // "insulin: u[IU]/mL to pmol/L with factor 6.945"
    std::vector<std::string> observationIds;       // of the input Observations that have one
    std::optional<std::string> effectiveDateTime;  // when every input Observation has the same
};

struct ReverseInput {
    double percentB = 0;
    double percentS = 0;
};

// A body as a Parameters resource: 400 when it is no JSON or no Parameters.
// Every refusal's text is in `texts`' language.
std::variant<Json, Refusal> ReadParameters(std::string_view body, const rules::TextLanguage& texts = {});

// 422 when the Parameters cannot be used. The refusals' texts (the batch's
// words for a value among them) and the conversions are in `texts`'
// language; the codes never change.
std::variant<ForwardInput, Refusal> ReadForward(const Json& parameters, const rules::TextLanguage& texts = {});
std::variant<ReverseInput, Refusal> ReadReverse(const Json& parameters, const rules::TextLanguage& texts = {});

}  // namespace vemra::fhir
