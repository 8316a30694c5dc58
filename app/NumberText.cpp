/*
 * Converts between numbers and text, independently of the C locale. The readers first copy the
 * accepted characters into a plain string with a point as decimal mark, and one shared routine
 * then parses it. They differ in strictness: ParseDecimal rejects a text with anything foreign in
 * it, while the two leading-number readers stop at the first character that does not fit and give
 * 0 when there is no number.
 */
#include "app/NumberText.h"

#include "engine/rules/FormatNumber.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace vemra::app {

namespace {

constexpr int kSignificantDigits = 15;

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Parses "digits[.digits][e[sign]digits]" written with a point; the text has
// been checked to be of that form already.
double FromPointText(const std::string& text) {
    // By the standard, from_chars leaves this 0.0 untouched when the number is outside a double's
    // range.
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

// Writes 1.1 in the user's locale and takes the second character: "1,1" gives a comma. A shorter
// text falls back to a point.
QChar LocaleDecimalSeparator() {
    const QString written = QLocale().toString(1.1);
    return written.size() >= 2 ? written.at(1) : QChar(u'.');
}

QString FormatFixed(double x, int decimals, QChar separator) {
    QString result = QString::fromStdString(format::FormatFixed(x, decimals));
    result.replace(u'.', separator);
    return result;
}

// Takes no sign, exponent or grouping. With a comma as separator " 1,5 " gives 1.5, while "1,5,2"
// and a lone "," give no value.
std::optional<double> ParseDecimal(const QString& text, QChar separator) {
    const QString trimmed = text.trimmed();
    std::string plain;
    bool seenSeparator = false;
    bool seenDigit = false;
    for (const QChar c : trimmed) {
        if (IsDigit(c)) {
            plain.push_back(static_cast<char>(c.unicode()));
            seenDigit = true;
        } else if (c == separator && !seenSeparator) {
            plain.push_back('.');
            seenSeparator = true;
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit) return std::nullopt;
    return FromPointText(plain);
}

// With a comma as separator "12,5 mg" gives 12.5. Leading blanks are not skipped, so " 5" gives 0.
double ReadLeadingDecimal(const QString& text, QChar separator) {
    std::string plain;
    bool seenSeparator = false;
    for (const QChar c : text) {
        if (IsDigit(c)) {
            plain.push_back(static_cast<char>(c.unicode()));
        } else if (c == separator && !seenSeparator) {
            plain.push_back('.');
            seenSeparator = true;
        } else {
            break;
        }
    }
    if (plain.find_first_of("0123456789") == std::string::npos) return 0.0;
    return FromPointText(plain);
}

// Reads a point whatever the locale: " -1.5e3x" gives -1500.
double ReadLeadingPlainNumber(const QString& text) {
    qsizetype at = 0;  // the next character to read
    while (at < text.size() && IsBlank(text.at(at))) ++at;
    std::string plain;
    if (at < text.size() && (text.at(at) == u'-' || text.at(at) == u'+')) {
        // A plus sign is passed over without being copied, because from_chars does not accept one
        // in front of a number.
        if (text.at(at) == u'-') plain.push_back('-');
        ++at;
    }
    const auto takeDigits = [&] {
        qsizetype count = 0;
        for (; at < text.size() && IsDigit(text.at(at)); ++at, ++count)
            plain.push_back(static_cast<char>(text.at(at).unicode()));
        return count;
    };
    qsizetype digits = takeDigits();
    if (at < text.size() && text.at(at) == u'.') {
        plain.push_back('.');
        ++at;
        digits += takeDigits();
    }
    if (digits == 0) return 0.0;
    // An exponent counts only when at least one digit follows it.
    if (at < text.size() && (text.at(at) == u'e' || text.at(at) == u'E')) {
        // The exponent is gathered separately and added only when complete, so "2e+" still reads
        // as 2.
        qsizetype exponentAt = at + 1;
        std::string exponent = "e";
        if (exponentAt < text.size() && (text.at(exponentAt) == u'-' || text.at(exponentAt) == u'+'))
            exponent.push_back(char(text.at(exponentAt++).unicode()));
        if (exponentAt < text.size() && IsDigit(text.at(exponentAt))) {
            for (; exponentAt < text.size() && IsDigit(text.at(exponentAt)); ++exponentAt)
                exponent.push_back(char(text.at(exponentAt).unicode()));
            plain += exponent;
        }
    }
    const double value = FromPointText(plain);
    return std::isfinite(value) ? value : 0.0;
}

QString FormatPlainNumber(double x) {
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::general, kSignificantDigits);
    // to_chars writes no terminating zero; result.ptr marks the end of the text.
    const QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    // A positive number gets a blank where a negative one has its minus: " 2.5" and "-2.5".
    return std::signbit(x) && x != 0.0 ? text : QStringLiteral(" ") + text;
}

}  // namespace vemra::app
