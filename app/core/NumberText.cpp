#include "app/core/NumberText.h"

#include "platform/text/Utf8Text.h"
#include "engine/rules/DecimalText.h"
#include "engine/rules/FormatNumber.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vemra::app {

using text::CodePoints;
using text::Utf8;

namespace {

constexpr int SignificantDigits = 15;

bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

bool IsBlank(char32_t c) {
    return c == U' ' || c == U'\t';
}

// Parses "[-]digits[.digits][e[sign]digits]" written with a point; the
// text has been checked to be of that form already.
double FromPointText(const std::string& text) {
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::u32string_view Trimmed(std::u32string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string FormatFixed(double x, int decimals, char32_t separator) {
    return format::FormatFixed(x, decimals, Utf8(separator));
}

std::optional<double> ParseSettingNumber(std::string_view text, char32_t separator) {
    const std::u32string characters = CodePoints(text);
    const std::u32string_view trimmed = Trimmed(characters);
    std::size_t at = 0;
    std::string plain;
    if (at < trimmed.size() && (trimmed[at] == U'-' || trimmed[at] == U'+')) {
        if (trimmed[at] == U'-') plain.push_back('-');
        ++at;
    }
    bool seenMark = false;
    bool seenDigit = false;
    for (; at < trimmed.size(); ++at) {
        const char32_t c = trimmed[at];
        if (IsDigit(c)) {
            plain.push_back(static_cast<char>(c));
            seenDigit = true;
        } else if ((c == separator || c == U'.') && !seenMark) {
            plain.push_back('.');
            seenMark = true;
        } else {
            break;
        }
    }
    if (!seenDigit) return std::nullopt;
    if (at < trimmed.size() && (trimmed[at] == U'e' || trimmed[at] == U'E')) {
        plain.push_back('e');
        ++at;
        if (at < trimmed.size() && (trimmed[at] == U'-' || trimmed[at] == U'+'))
            plain.push_back(static_cast<char>(trimmed[at++]));
        const std::size_t exponentDigits = at;
        for (; at < trimmed.size() && IsDigit(trimmed[at]); ++at) plain.push_back(static_cast<char>(trimmed[at]));
        if (at == exponentDigits) return std::nullopt;
    }
    if (at != trimmed.size()) return std::nullopt;
    const double value = FromPointText(plain);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

double ReadLeadingPlainNumber(std::string_view text) {
    std::size_t at = 0;  // the next character to read
    while (at < text.size() && IsBlank(static_cast<unsigned char>(text[at]))) ++at;
    std::string plain;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        if (text[at] == '-') plain.push_back('-');
        ++at;
    }
    const auto takeDigits = [&] {
        std::size_t count = 0;
        for (; at < text.size() && IsDigit(static_cast<unsigned char>(text[at])); ++at, ++count)
            plain.push_back(text[at]);
        return count;
    };
    std::size_t digits = takeDigits();
    if (at < text.size() && text[at] == '.') {
        plain.push_back('.');
        ++at;
        digits += takeDigits();
    }
    if (digits == 0) return 0.0;
    // An exponent counts only when at least one digit follows it.
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponentAt = at + 1;
        std::string exponent = "e";
        if (exponentAt < text.size() && (text[exponentAt] == '-' || text[exponentAt] == '+'))
            exponent.push_back(text[exponentAt++]);
        if (exponentAt < text.size() && IsDigit(static_cast<unsigned char>(text[exponentAt]))) {
            for (; exponentAt < text.size() && IsDigit(static_cast<unsigned char>(text[exponentAt])); ++exponentAt)
                exponent.push_back(text[exponentAt]);
            plain += exponent;
        }
    }
    const double value = FromPointText(plain);
    return std::isfinite(value) ? value : 0.0;
}

std::string FormatPlainNumber(double x) {
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::general, SignificantDigits);
    const std::string text(buffer.data(), result.ptr);
    return std::signbit(x) && x != 0.0 ? text : " " + text;
}

}  // namespace vemra::app
