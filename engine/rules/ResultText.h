// What the engine's result codes mean, in words, and the status texts that
// vemra batch writes for a row.
//
//   code  text
//      0  success
//     -2  the solver reached its limit of evaluations
//     -3  the solver's tolerance is too small for further progress
//     -4  the solver is not making progress
//     -5  the solution misses a measurement by more than 0.05
//     -6  an input is zero, negative or not a number
//     -7  glucose is 25.2 mmol/l or more
//     -8  the solution has a %B or %S that is not positive
//    -11  no steady state: the glucose balance does not change sign
//    -12  no steady state: the insulin equation did not converge
//    -21  the steady-state search stopped at its iteration limit
//
// A code 21 below one of these (-23, -25, -32, ...) is that code's text
// followed by ", after a steady state stopped at its iteration limit". Any
// other code is "unknown result". ResultCode (engine/Engine.h) names them.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/rules/TextMarks.h"

namespace vemra::rules {

// The text for a code; static storage, NUL-terminated, never empty.
std::string_view ResultText(int code);

// A code with a text of its own, and that text (NUL-terminated).
struct NamedResult {
    int code;
    std::string_view text;
};

// Every code with a text of its own, 0 first, then as the table above lists
// them; the composed codes are left out.
std::span<const NamedResult> NamedResults();

// What a composed code's text ends in, and the text of any other code.
// TRANSLATORS: follows a result's text, which it completes.
inline constexpr std::string_view AfterIterationLimitText = N_(", after a steady state stopped at its iteration limit");
inline constexpr std::string_view UnknownResultText = N_("unknown result");

// vemra batch's status of a row with results, and of a row the engine
// answered with a code other than 0: "no solution (code -7)".
inline constexpr std::string_view StatusOk = "ok";
// xgettext:python-brace-format
inline constexpr std::string_view NoSolutionPattern = N_("no solution (code {code})");
std::string NoSolutionStatus(int code);

}  // namespace vemra::rules
