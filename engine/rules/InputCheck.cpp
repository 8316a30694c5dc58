/*
 * Checks an entered value against its quantity's range and words that range for messages. The
 * range is held in the first unit: CheckInput multiplies a second-unit value by the factor, while
 * the bound texts divide the bounds by it. RangeBoundTexts rounds to the nearest decimal, and
 * RangeMessageIn builds its message from that. AcceptedBoundTexts instead moves each rounded bound
 * until it would pass the same comparison as CheckInput.
 */
#include "engine/rules/InputCheck.h"

#include "engine/rules/FormatNumber.h"
#include "engine/rules/FormatText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vemra::rules {
namespace {

// The exact count of decimals in RangeBoundTexts, but only the least count in AcceptedBoundTexts.
constexpr int SecondUnitDecimals = 1;
constexpr int AcceptedBoundDigits = 3;
// Rounding to the nearest text is at most half a step off; one step more
// always reaches the side wanted, a second covers the product's rounding.
constexpr int MostBoundSteps = 3;
constexpr std::string_view Point = ".";

// The shortest text that reads back as the bound: 3, 25, 0.2, 3.5.
std::string FirstUnitBound(double bound, std::string_view decimalSeparator) {
    // The shortest form of a double takes at most 24 characters, so 32 are enough.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, bound).ptr;
    return format::WithSeparator(std::string(buffer, end), decimalSeparator);
}

std::string SecondUnitBound(double bound, double factor, std::string_view decimalSeparator) {
    return format::FormatFixed(bound / factor, SecondUnitDecimals, decimalSeparator);
}

// Decimals that give `x` at least AcceptedBoundDigits significant digits.
int AcceptedBoundDecimals(double x) {
    // Needs a finite x above zero, which the caller checks first. For 54.05 the leading digit is
    // at 10^1, so 3 - 1 - 1 = 1 decimal; for 0.5 it is at 10^-1, so 3 decimals and the text 0.500.
    const int leading = static_cast<int>(std::floor(std::log10(x)));
    return std::max(SecondUnitDecimals, AcceptedBoundDigits - 1 - leading);
}

double ReadBack(const std::string& text) {
    // Stays 0 if nothing can be read. from_chars knows only the point, so the user's separator may
    // go in only after the last reading back.
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The second unit's bound written so that converting it back, as the check
// converts a value, lands inside the range: the lower bound rounded up, the
// upper rounded down.
std::string AcceptedSecondUnitBound(double bound, double factor, bool lower, std::string_view decimalSeparator) {
    // For an upper bound of 25 and a factor of 0.0555, x is 450.45..., first written 450.5. That
    // converts back to 25.003, above the bound, so one step down gives 450.4, which converts to
    // 24.997 and stays.
    const double x = bound / factor;
    // log10 gives no usable digit position for zero, a negative or a value that is not finite, so
    // these take the plain one-decimal text.
    if (!std::isfinite(x) || x <= 0) return SecondUnitBound(bound, factor, decimalSeparator);
    const int decimals = AcceptedBoundDecimals(x);
    const double step = std::pow(10.0, -decimals);
    std::string text = format::FormatFixed(x, decimals);
    for (int k = 0; k < MostBoundSteps; ++k) {
        const double shown = ReadBack(text) * factor;
        if (lower ? shown >= bound : shown <= bound) break;
        // Formatting again to the same decimals removes the small binary error of the step, so the
        // text moves by exactly one unit of its last decimal.
        text = format::FormatFixed(ReadBack(text) + (lower ? step : -step), decimals);
    }
    return format::WithSeparator(text, decimalSeparator);
}

}  // namespace

CheckedInput CheckInput(Quantity quantity, Unit unit, double value, double factor) {
    // Tested on the value as entered: a NaN that only arises from the factor must count as out of
    // range, not as missing.
    if (std::isnan(value)) return {InputStatus::Missing, std::numeric_limits<double>::quiet_NaN()};
    const QuantityRule& rule = RuleFor(quantity);
    const double firstUnitValue = unit == Unit::First ? value : value * factor;
    // Both bounds belong to the range. Comparisons with NaN are false, so a NaN product ends up
    // out of range without a test of its own.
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
    if (factor == 0.0) return std::nullopt;
    return RangeBounds{SecondUnitBound(rule.lower, factor, decimalSeparator),
                       SecondUnitBound(rule.upper, factor, decimalSeparator)};
}

std::optional<RangeBounds> AcceptedBoundTexts(Quantity quantity, Unit unit, double factor,
                                              std::string_view decimalSeparator) {
    const QuantityRule& rule = RuleFor(quantity);
    // Leaves the zero factor to RangeBoundTexts, which returns nothing for it, so the divisions
    // below never see a zero.
    if (unit == Unit::First || factor == 0.0) return RangeBoundTexts(quantity, unit, factor, decimalSeparator);
    return RangeBounds{AcceptedSecondUnitBound(rule.lower, factor, true, decimalSeparator),
                       AcceptedSecondUnitBound(rule.upper, factor, false, decimalSeparator)};
}

std::optional<std::string> RangeMessage(Quantity quantity, Unit unit, double factor,
                                        std::string_view decimalSeparator) {
    return RangeMessageIn(Language::English, RangeMessagePattern, RuleFor(quantity).rangeName, quantity, unit, factor,
                          decimalSeparator);
}

std::optional<std::string> RangeMessageIn(Language language, std::string_view pattern, std::string_view quantityName,
                                          Quantity quantity, Unit unit, double factor,
                                          std::string_view decimalSeparator) {
    const auto bounds = RangeBoundTexts(quantity, unit, factor, unit == Unit::First ? Point : decimalSeparator);
    if (!bounds) return std::nullopt;
    // The isolated strings are temporaries that the arguments only view. They live until the end
    // of this statement, so the argument list must not be moved into a variable of its own.
    return FormatText(pattern, {{"quantity", quantityName},
                                {"low", IsolatedFor(language, bounds->lower)},
                                {"high", IsolatedFor(language, bounds->upper)},
                                {"unit", IsolatedFor(language, UnitText(RuleFor(quantity), unit))}});
}

}  // namespace vemra::rules
