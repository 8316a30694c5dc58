/*
 * Decides whether an entered value is usable and words the refusal if it is not. The ranges are
 * stated in the first unit, so a second-unit value is multiplied by the factor before the
 * comparison, while the bounds in a message go the other way and are divided by it. Range checks
 * and messages take their data through RuleFor, which throws for a quantity outside the table.
 */
#include "engine/rules/InputCheck.h"

#include "engine/rules/FormatNumber.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vemra::rules {
namespace {

constexpr int SecondUnitDecimals = 1;
constexpr std::string_view Point = ".";

// The shortest text that reads back as the bound: 3, 25, 0.2, 3.5.
std::string FirstUnitBound(double bound, std::string_view decimalSeparator) {
    char buffer[32];
    // The shortest form of a double takes at most 24 characters, so the buffer suffices and the
    // error code can go unread.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, bound).ptr;
    return format::WithSeparator(std::string(buffer, end), decimalSeparator);
}

std::string SecondUnitBound(double bound, double factor, std::string_view decimalSeparator) {
    return format::FormatFixed(bound / factor, SecondUnitDecimals, decimalSeparator);
}

}  // namespace

CheckedInput CheckInput(Quantity quantity, Unit unit, double value, double factor) {
    if (std::isnan(value)) return {InputStatus::Missing, std::numeric_limits<double>::quiet_NaN()};
    const QuantityRule& rule = RuleFor(quantity);
    const double firstUnitValue = unit == Unit::First ? value : value * factor;
    // Both comparisons fail for NaN, so a NaN factor ends as OutOfRange; testing for "below or
    // above" instead would let it through as Usable.
    const bool inRange = firstUnitValue >= rule.lower && firstUnitValue <= rule.upper;
    return {inRange ? InputStatus::Usable : InputStatus::OutOfRange, firstUnitValue};
}

std::string_view MissingMessage(Quantity quantity) {
    return RuleFor(quantity).emptyMessage;
}

std::optional<RangeBounds> RangeBoundTexts(Quantity quantity, Unit unit, double factor,
                                           std::string_view decimalSeparator) {
    const QuantityRule& rule = RuleFor(quantity);
    if (unit == Unit::First)
        return RangeBounds{FirstUnitBound(rule.lower, decimalSeparator), FirstUnitBound(rule.upper, decimalSeparator)};
    // Dividing by zero would give infinite bounds, for which FormatFixed returns empty text and
    // the message would have gaps.
    if (factor == 0.0) return std::nullopt;
    return RangeBounds{SecondUnitBound(rule.lower, factor, decimalSeparator),
                       SecondUnitBound(rule.upper, factor, decimalSeparator)};
}

std::optional<std::string> RangeMessage(Quantity quantity, Unit unit, double factor,
                                        std::string_view decimalSeparator) {
    const auto bounds = RangeBoundTexts(quantity, unit, factor, unit == Unit::First ? Point : decimalSeparator);
    if (!bounds) return std::nullopt;
    const QuantityRule& rule = RuleFor(quantity);
    return std::string(rule.rangeName) + " must be between " + bounds->lower + " and " + bounds->upper + " " +
           std::string(UnitText(rule, unit));
}

}  // namespace vemra::rules
