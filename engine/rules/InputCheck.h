// The check the calculator makes on each entered value before it calculates:
// is there a value, and does it, converted to the first unit, lie in the
// accepted range? With the message the calculator shows for each failure.
#pragma once

#include "engine/rules/Language.h"
#include "engine/rules/Quantities.h"

#include <optional>
#include <string>
#include <string_view>

namespace vemra::rules {

enum class InputStatus { Usable, Missing, OutOfRange };

struct CheckedInput {
    InputStatus status;
    double firstUnitValue;  // NaN when missing
};

// `value` is in `unit`, NaN when nothing was entered; `factor` converts the second unit into the first and is not used
// for the first unit. A value that is not a number after conversion (a NaN
// factor) is out of range.
CheckedInput CheckInput(Quantity quantity, Unit unit, double value, double factor);

// "A value for ... must be specified".
std::string_view MissingMessage(Quantity quantity);

// The accepted range's bounds as texts in `unit`, with `decimalSeparator`.
// In the first unit they are written as the range states them (3, 25, 0.2);
// in the second unit they are the bounds divided by the factor with one
// decimal. Nothing for the second unit when the factor is zero: the bounds
// have no value in that unit.
struct RangeBounds {
    std::string lower;
    std::string upper;
};
std::optional<RangeBounds> RangeBoundTexts(Quantity quantity, Unit unit, double factor,
                                           std::string_view decimalSeparator);

// The same bounds as a row's status writes them, true to the check: in the
// second unit with at least three significant digits (and at least one
// decimal), the lower bound rounded up and the upper rounded down, so that
// every value written between them is accepted. The first unit's as above.
std::optional<RangeBounds> AcceptedBoundTexts(Quantity quantity, Unit unit, double factor,
                                              std::string_view decimalSeparator);

// "<name> must be between <lower> and <upper> <unit>". The first unit's
// bounds keep their point; the second unit's take `decimalSeparator`.
// Nothing where RangeBoundTexts gives nothing.
std::optional<std::string> RangeMessage(Quantity quantity, Unit unit, double factor,
                                        std::string_view decimalSeparator = ".");
// The same from the pattern and the quantity's name in a language, the
// bounds and the unit isolated when the language is written right to left.
std::optional<std::string> RangeMessageIn(Language language, std::string_view pattern, std::string_view quantityName,
                                          Quantity quantity, Unit unit, double factor,
                                          std::string_view decimalSeparator);
// xgettext:python-brace-format
inline constexpr std::string_view RangeMessagePattern = N_("{quantity} must be between {low} and {high} {unit}");

}  // namespace vemra::rules
