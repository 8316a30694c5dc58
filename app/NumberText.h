// Numbers as the calculator reads and writes them: the user's decimal
// separator in the boxes, the point in the settings file.
#pragma once

#include <QChar>
#include <QString>
#include <optional>

namespace vemra::app {

// The character the user's locale puts between integer and fraction digits:
// the second character of 1.1 written in the locale's number format.
QChar LocaleDecimalSeparator();

// x rounded to the given number of decimals, with at least one digit before
// the separator and no thousands separator ("0", "0.0", "0.000" patterns).
QString FormatFixed(double x, int decimals, QChar separator);

// A whole text as a decimal number: digits with at most one separator and
// at least one digit, blanks around it allowed. Nothing when it is not one.
std::optional<double> ParseDecimal(const QString& text, QChar separator);

// The longest leading part of the text made of digits and at most one
// separator, as a number; 0 when there is none. Never fails.
double ReadLeadingDecimal(const QString& text, QChar separator);

// The leading number of a settings value: blanks skipped, optional sign,
// digits, the point as the only separator, optional exponent; reading stops
// at the first character that cannot continue the number; 0 when there is
// none. Never fails.
double ReadLeadingPlainNumber(const QString& text);

// The plain number form of the settings file: a blank in front unless
// negative, the point as separator, up to 15 significant digits.
QString FormatPlainNumber(double x);

}  // namespace vemra::app
