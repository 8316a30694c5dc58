// What the web page does beyond the windows, with no browser in it: the
// boxes that the page's link fills and the values that the link is written
// from, and the Reverse tab, which turns %B and %S into the steady state that
// gives them. The page draws what these return.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "engine/rules/Language.h"
#include "engine/rules/LocaleNumbers.h"

namespace vemra::app {

// The text a box takes from a value of the link (written with the point):
// the value with `separator` for the point when it is digits with at most
// one point and fits the box; empty otherwise, so that the calculation
// shows that box's own message.
std::string BoxTextFromLink(std::string_view value, char32_t separator);

// A box's text as the link writes it: the point for `separator`.
std::string LinkTextFromBox(std::string_view text, char32_t separator);

// The same where the boxes follow a language's numbers: the link's digits
// as the language's and the point as its mark; and back, every digit the
// box holds (of any system the language's input takes) as ASCII and its
// mark or the point as the point.
std::string BoxTextFromLink(std::string_view value, const rules::LocaleNumbers& numbers);
std::string LinkTextFromBox(std::string_view text, const rules::LocaleNumbers& numbers);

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

// The same in a language: the boxes read and the outputs written in its
// numbers, the message in its words.
ReverseShown CalculateReverse(std::string_view percentB, std::string_view percentS, rules::Language language,
                              const ReverseCalculation& calculate);

}  // namespace vemra::app
