#include "app/core/NumberText.h"

#include "engine/rules/DecimalText.h"
#include "engine/rules/FormatNumber.h"
#include "platform/text/AsciiText.h"
#include "platform/text/Utf8Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace vemra::app {

using text::Utf8;

namespace {

// A decimal of up to 15 significant digits survives the way into a double and back, so 0.333 is
// written as 0.333 and not with trailing noise.
constexpr int SignificantDigits = 15;

}  // namespace

std::string FormatFixed(double x, int decimals, char32_t separator) {
    return format::FormatFixed(x, decimals, Utf8(separator));
}

std::optional<double> ParseSettingNumber(std::string_view text, char32_t separator) {
    const std::optional<double> value = rules::ParseDecimal(text, rules::SettingNumber(separator));
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

double ReadLeadingPlainNumber(std::string_view text) {
    const std::size_t first = std::min(text.find_first_not_of(text::Blanks), text.size());
    const double value = rules::ReadLeadingDecimal(text.substr(first), rules::PlainNumber());
    return std::isfinite(value) ? value : 0.0;
}

// The blank in front is skipped by ReadLeadingPlainNumber when the value is read back.
std::string FormatPlainNumber(double x) {
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::general, SignificantDigits);
    const std::string text(buffer.data(), result.ptr);
    return std::signbit(x) && x != 0.0 ? text : " " + text;
}

}  // namespace vemra::app
