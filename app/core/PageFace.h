// What the web page does beyond the windows, with no browser in it: the
// boxes that the page's link fills and the values that the link is written
// from, and the Reverse tab, which turns %B and %S into the steady state that
// gives them. The page draws what these return.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace vemra::app {

// The text a box takes from a value of the link (written with the point):
// the value with `separator` for the point when it is digits with at most
// one point and fits the box; empty otherwise, so that the calculation
// shows that box's own message.
std::string BoxTextFromLink(std::string_view value, char32_t separator);

// A box's text as the link writes it: the point for `separator`.
std::string LinkTextFromBox(std::string_view text, char32_t separator);

// The Reverse tab's outputs, in the order of the page: steady-state glucose,
// insulin, specific insulin and C-peptide, each in its first unit.
inline constexpr int SteadyStateCount = 4;
using SteadyState = std::array<double, SteadyStateCount>;

// The engine's reverse calculation: %B and %S in, the steady state out;
// returns the engine's result code.
using ReverseCalculation = std::function<int(double percentB, double percentS, SteadyState& state)>;

// What the Reverse tab shows: the four outputs, or none and the message.
struct ReverseShown {
    std::array<std::string, SteadyStateCount> outputs;
    std::string message;
};

// Calculate on the Reverse tab, with the boxes' texts. A box that holds no
// number of the page's form goes to the engine as no number, which refuses
// it with its own code; the message is that code's text.
ReverseShown CalculateReverse(std::string_view percentB, std::string_view percentS, char32_t separator,
                              const ReverseCalculation& calculate);

}  // namespace vemra::app
