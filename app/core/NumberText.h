// Numbers as the calculator reads and writes them: the user's decimal
// separator in the boxes, the point in the settings file. Texts are UTF-8;
// a separator is one character. A box reads as a number by the rules'
// ParseDecimal and ReadLeadingDecimal with the form BoxNumber.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vemra::app {

// x rounded to the given number of decimals, with at least one digit before
// the separator and no thousands separator ("0", "0.0", "0.000" patterns).
// Empty for a value that is not finite.
std::string FormatFixed(double x, int decimals, char32_t separator);

// A number of the settings file in the user's format or the neutral one:
// blanks around it, an optional sign, digits with at most one separator
// (the user's or the point), an optional exponent. Nothing when the text is
// not such a number.
std::optional<double> ParseSettingNumber(std::string_view text, char32_t separator);

// The leading number of a settings value: blanks skipped, optional sign,
// digits, the point as the only separator, optional exponent; reading stops
// at the first character that cannot continue the number; 0 when there is
// none or it is not finite. Never fails.
double ReadLeadingPlainNumber(std::string_view text);

// The plain number form of the settings file: a blank in front unless
// negative, the point as separator, up to 15 significant digits.
std::string FormatPlainNumber(double x);

}  // namespace vemra::app
