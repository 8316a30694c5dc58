// JSON for the service: parsed and built with nlohmann-json, written here so
// that a decimal keeps the digits it was given. FHIR decimals carry their
// precision, so 100.0 must go out as `100.0`, never as `100` or `1E2`.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vemra::fhir {

using Json = nlohmann::ordered_json;  // members keep their order: resourceType first

// A JSON number written exactly as `text` (which must be a JSON number).
// Held as a binary value, which no parsed document has.
Json Decimal(std::string_view text);

// The document as compact JSON, decimals as their texts.
std::string WriteJson(const Json& document);

}  // namespace vemra::fhir
