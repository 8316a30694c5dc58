// Numbers as the forms runtime's fixed patterns ("0", "0.0", ...) write them:
// the value read as a person reads it, 15 significant decimal digits, rounded
// half away from zero on those digits, so 1.25 shows as 1.3 and 0.15 as 0.2.
// The calculator's boxes and every tool that must show the same digits use it.
#pragma once

#include <string>

namespace vemra::format {

// x with `decimals` decimals after a point, at least one digit before it, no
// thousands separator and a minus sign only when a digit shown is not zero.
// Empty for a value that is not finite.
std::string FormatFixed(double x, int decimals);

}  // namespace vemra::format
