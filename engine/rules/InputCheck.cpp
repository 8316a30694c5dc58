#include "engine/rules/InputCheck.h"

#include "engine/rules/FormatNumber.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vemra::rules {
namespace {

constexpr int SecondUnitDecimals = 1;

std::string SecondUnitBound(double bound, double factor, std::string_view decimalSeparator) {
    std::string text = format::FormatFixed(bound / factor, SecondUnitDecimals);
    if (const auto point = text.find('.'); point != std::string::npos) text.replace(point, 1, decimalSeparator);
    return text;
}

}  // namespace

CheckedInput CheckInput(Quantity quantity, int unit, double value, double factor) {
    if (std::isnan(value)) return {InputStatus::Missing, std::numeric_limits<double>::quiet_NaN()};
    const QuantityRule& rule = RuleFor(quantity);
    const double firstUnitValue = unit == FirstUnit ? value : value * factor;
    const bool inRange = firstUnitValue >= rule.lower && firstUnitValue <= rule.upper;
    return {inRange ? InputStatus::Usable : InputStatus::OutOfRange, firstUnitValue};
}

std::string_view MissingMessage(Quantity quantity) {
    return RuleFor(quantity).emptyMessage;
}

std::optional<std::string> RangeMessage(Quantity quantity, int unit, double factor, std::string_view decimalSeparator) {
    const QuantityRule& rule = RuleFor(quantity);
    std::string lower, upper;
    if (unit == FirstUnit) {
        lower = BoundText(rule.lower);
        upper = BoundText(rule.upper);
    } else {
        if (factor == 0.0) return std::nullopt;
        lower = SecondUnitBound(rule.lower, factor, decimalSeparator);
        upper = SecondUnitBound(rule.upper, factor, decimalSeparator);
    }
    return std::string(rule.rangeName) + " must be between " + lower + " and " + upper + " " +
           std::string(UnitText(rule, unit));
}

std::string BoundText(double bound) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, bound).ptr;
    return std::string(buffer, end);
}

}  // namespace vemra::rules
