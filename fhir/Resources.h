// The service's conformance resources: what a client reads before it calls.
#pragma once

#include <optional>
#include <string_view>

#include "JsonText.h"

namespace vemra::fhir {

struct ServiceSettings;

inline constexpr std::string_view FhirVersion = "4.0.1";
inline constexpr std::string_view ForwardOperation = "vemra-forward";
inline constexpr std::string_view ReverseOperation = "vemra-reverse";

// The canonical URL of an operation's definition.
std::string OperationCanonical(std::string_view operation);

// `date` is when the statement was made (a FHIR dateTime).
Json CapabilityStatement(const ServiceSettings& settings, std::string_view date);

// Nothing for a name that is no operation of the service.
std::optional<Json> OperationDefinition(std::string_view operation);

}  // namespace vemra::fhir
