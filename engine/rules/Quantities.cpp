/*
 * Builds the factor span's text, throws for numbers outside the table and finds a hormone by its
 * option name.
 */
#include "engine/rules/Quantities.h"

#include <charconv>
#include <string>

namespace vemra::rules {

namespace {

std::string PlainNumber(double value) {
    char buffer[32];
    // Without the fixed format the shortest form would win, and the span would read 1e-06 to
    // 1e+06.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
    return std::string(buffer, end);
}

}  // namespace

std::string PlausibleFactorSpan() {
    return "from " + PlainNumber(LowestFactor) + " to " + PlainNumber(HighestFactor);
}

void ThrowNotAQuantity(int number) {
    throw std::out_of_range("no quantity is numbered " + std::to_string(number));
}

std::optional<Quantity> HormoneNamed(std::string_view optionName) {
    for (const QuantityRule& rule : QuantityRules)
        if (!rule.optionName.empty() && rule.optionName == optionName) return rule.quantity;
    return std::nullopt;
}

}  // namespace vemra::rules
