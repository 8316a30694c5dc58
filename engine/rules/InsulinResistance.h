// IR, the insulin resistance shown beside %S: the reciprocal of %S, scaled so
// that the healthy reference (%S = 100) has IR 1.
#pragma once

namespace vemra::rules {

inline constexpr double InsulinResistanceScale = 100.0;

// IR of a %S; the caller decides what a %S of zero means.
constexpr double InsulinResistance(double percentS) {
    return InsulinResistanceScale / percentS;
}

}  // namespace vemra::rules
