// How many decimals the calculator shows of each number it writes, for
// every channel: the windows, the page, the command line, the batch, the C
// library's columns, Python and R.
#pragma once

#include "engine/rules/Quantities.h"

namespace vemra::rules {

// %B, %S and IR.
inline constexpr int ResultDecimals = 1;

// A concentration of the steady state that the reverse calculation gives,
// by quantity (glucose, insulin, specific insulin, C-peptide), as the engine
// rounds it.
inline constexpr int SteadyStateDecimals[QuantityCount] = {1, 1, 1, 2};

constexpr int SteadyStateDecimalsOf(Quantity quantity) {
    return SteadyStateDecimals[static_cast<int>(RuleFor(quantity).quantity)];
}

}  // namespace vemra::rules
