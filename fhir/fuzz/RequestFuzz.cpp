// Request bodies of any content, read as the service reads them: each body
// posted to both operations and as a batch. Every answer is one of the
// service's statuses with a resource that writes as JSON and reads back; a
// refusal is an OperationOutcome that says why; inputs that are read lie in
// the accepted ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "Reader.h"
#include "Service.h"
#include "engine/rules/InputCheck.h"

using namespace vemra;

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

const fhir::Service& TheService() {
    static const fhir::Service service(fhir::ServiceSettings{"", "fuzz"});
    return service;
}

bool InRange(rules::Quantity quantity, double firstUnitValue) {
    return rules::CheckInput(quantity, rules::Unit::First, firstUnitValue, 0).status == rules::InputStatus::Usable;
}

void CheckReader(std::string_view body) {
    std::variant<fhir::Json, fhir::Refusal> parameters = fhir::ReadParameters(body);
    if (const auto* refusal = std::get_if<fhir::Refusal>(&parameters)) {
        Require(refusal->status == fhir::StatusBadRequest && !refusal->diagnostics.empty());
        return;
    }
    const fhir::Json& read = std::get<fhir::Json>(parameters);
    std::variant<fhir::ForwardInput, fhir::Refusal> forward = fhir::ReadForward(read);
    if (const auto* input = std::get_if<fhir::ForwardInput>(&forward)) {
        Require(InRange(rules::Quantity::Glucose, input->glucose));
        Require(InRange(input->hormone, input->hormoneValue));
    } else {
        Require(!std::get<fhir::Refusal>(forward).diagnostics.empty());
    }
    std::variant<fhir::ReverseInput, fhir::Refusal> reverse = fhir::ReadReverse(read);
    if (const auto* refusal = std::get_if<fhir::Refusal>(&reverse)) Require(!refusal->diagnostics.empty());
}

void CheckAnswer(std::string_view path, std::string_view body) {
    const fhir::Answer answer = TheService().Handle({"POST", path, "application/fhir+json", body, {}});
    const bool known = answer.status == fhir::StatusOk || answer.status == fhir::StatusBadRequest ||
                       answer.status == fhir::StatusTooLarge || answer.status == fhir::StatusUnprocessable;
    Require(known);
    const fhir::Json written = fhir::Json::parse(fhir::WriteJson(answer.resource), nullptr, false);
    Require(!written.is_discarded() && written.contains("resourceType"));
    if (answer.status != fhir::StatusOk) {
        Require(written["resourceType"] == "OperationOutcome");
        Require(!written["issue"][0]["diagnostics"].get<std::string>().empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    CheckReader(body);
    CheckAnswer("/$vemra-forward", body);
    CheckAnswer("/$vemra-reverse", body);
    CheckAnswer("/", body);
    return 0;
}
