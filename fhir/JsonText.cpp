/*
 * Serialises a JSON tree to compact text by recursion over objects and arrays, leaving scalars to
 * the library's own dump. Decimal wraps a number's text in a binary value, and WriteJson puts
 * those bytes out unquoted, so the digits never pass through a double.
 */
#include "JsonText.h"

#include <cstdint>
#include <vector>

namespace vemra::fhir {
namespace {

void Write(const Json& value, std::string& out) {
    switch (value.type()) {
        case Json::value_t::object: {
            out.push_back('{');
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (!first) out.push_back(',');
                first = false;
                // Wrapping the key in a Json has the library quote and escape it; the replace
                // handler turns invalid UTF-8 into U+FFFD where the default would throw.
                out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
                out.push_back(':');
                Write(member, out);
            }
            out.push_back('}');
            break;
        }
        case Json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const Json& element : value) {
                if (!first) out.push_back(',');
                first = false;
                Write(element, out);
            }
            out.push_back(']');
            break;
        }
        case Json::value_t::binary: {
            const auto& bytes = value.get_binary();
            out.append(bytes.begin(), bytes.end());
            break;
        }
        default:
            out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

}  // namespace

Json Decimal(std::string_view text) {
    return Json::binary(std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string WriteJson(const Json& document) {
    std::string out;
    Write(document, out);
    return out;
}

}  // namespace vemra::fhir
