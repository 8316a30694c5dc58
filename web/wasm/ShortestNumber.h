// The shortest text that reads back as the same double, as the native C++
// library's std::to_chars(first, last, value[, format]) writes it, for a C++
// library that has no floating-point to_chars: the fewest significant digits
// that round-trip ("20", "0.2", "1e+20", "1.5e-07"), in the notation that
// ShortestText describes. Built on snprintf, which gives
// correctly rounded digits, and strtod; the "C" locale's point is assumed.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

namespace vemra::wasm {

// "%.*e" with the fewest digits that read back as `value`.
inline std::string ShortestScientific(double value) {
    constexpr int MostDigits = 17;
    char text[40];
    for (int precision = 0; precision < MostDigits; ++precision) {
        std::snprintf(text, sizeof text, "%.*e", precision, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

// The exponent of "d.ddde+XX".
inline int ExponentOf(const std::string& scientific) {
    return std::atoi(scientific.c_str() + scientific.find('e') + 1);
}

// The same digits in fixed notation: "d.ddde+XX" moved by its exponent.
inline std::string FixedFromScientific(const std::string& scientific) {
    const bool negative = scientific.front() == '-';
    const std::size_t e = scientific.find('e');
    std::string digits = scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exponent = ExponentOf(scientific);
    std::string fixed;
    if (exponent < 0) {
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
        fixed = digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
    } else {
        fixed = digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
                digits.substr(static_cast<std::size_t>(exponent) + 1);
    }
    return negative ? "-" + fixed : fixed;
}

// A whole number with all its digits ("%.0f"): in fixed notation the native
// library writes the exact value of a large double, not its shortest digits
// followed by zeros.
inline std::string ExactInteger(double value) {
    const int length = std::snprintf(nullptr, 0, "%.0f", value);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.0f", value);
    text.pop_back();
    return text;
}

// The shortest text of `value`: with no format, whichever of fixed and
// scientific notation is shorter (a tie goes to fixed); in general format,
// scientific notation for exponents below -4 or from 6 on, as "%g" chooses;
// in fixed or scientific format, that notation.
inline std::string ShortestText(double value, std::optional<std::chars_format> format) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    const std::string scientific = ShortestScientific(value);
    std::string fixed = FixedFromScientific(scientific);
    // A whole number is written with all its digits, not its shortest digits
    // followed by zeros: the same length, the exact value.
    if (fixed.find('.') == std::string::npos) fixed = ExactInteger(value);
    if (!format) return fixed.size() <= scientific.size() ? fixed : scientific;
    switch (*format) {
        case std::chars_format::fixed:
            return fixed;
        case std::chars_format::scientific:
            return scientific;
        default: {
            constexpr int LowestFixedExponent = -4;
            constexpr int FirstScientificExponent = 6;
            const int exponent = ExponentOf(scientific);
            return exponent < LowestFixedExponent || exponent >= FirstScientificExponent ? scientific : fixed;
        }
    }
}

inline std::to_chars_result CopyText(char* first, char* last, const std::string& text) {
    if (text.size() > static_cast<std::size_t>(last - first)) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

inline std::to_chars_result ShortestChars(char* first, char* last, double value) {
    return CopyText(first, last, ShortestText(value, std::nullopt));
}

inline std::to_chars_result ShortestChars(char* first, char* last, double value, std::chars_format format) {
    return CopyText(first, last, ShortestText(value, format));
}

}  // namespace vemra::wasm
