// Numbers with a fixed count of decimals ("0", "0.0", ...), as the calculator
// shows them. The value is first read as a person reads it, to 15 significant
// decimal digits, and then rounded half away from zero on those digits, so
// 1.25 shows as 1.3 and 0.15 as 0.2, where rounding the binary value itself
// (printf's way) would give 1.2 and 0.1. The calculator's boxes and every tool
// that must show the same digits use it.
#pragma once

#include <string>
#include <string_view>

namespace vemra::format {

// x with `decimals` decimals after a point, at least one digit before it, no
// thousands separator and a minus sign only when a digit shown is not zero.
// Empty for a value that is not finite.
std::string FormatFixed(double x, int decimals);

// The shortest decimal text that reads back as the same double, in fixed
// notation (no exponent): a value given unrounded. Empty for a value that is
// not finite.
std::string FormatShortest(double x);

// The same number with `separator` (UTF-8, any length) in place of the point.
std::string FormatFixed(double x, int decimals, std::string_view separator);

// A number text with its point, if any, written as `separator`.
std::string WithSeparator(std::string pointText, std::string_view separator);

}  // namespace vemra::format
