// A decimal text as a double, as the native C++ library's
// std::from_chars(first, last, value) reads it, for a C++ library that has no
// floating-point from_chars. Built on strtod, which reads correctly rounded;
// the "C" locale's point is assumed.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <system_error>

namespace vemra::wasm {

inline bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// A character that strtod may take into a decimal number.
inline bool InDecimalNumber(char c) {
    return IsDecimalDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+';
}

// The decimal form only: an optional '-', digits with an optional point, an
// optional exponent. Nothing in front (no blank, no '+'), no hexadecimal, no
// "inf" or "nan": those are no number here. Reading stops at the first
// character that does not belong; a value beyond the double's range is out of
// range and leaves `value` as it was.
inline std::from_chars_result DecimalChars(const char* first, const char* last, double& value) {
    const char* start = first != last && *first == '-' ? first + 1 : first;
    if (start == last || !(IsDecimalDigit(*start) || *start == '.')) return {first, std::errc::invalid_argument};
    const char* past = first;
    while (past != last && InDecimalNumber(*past)) ++past;
    const std::string text(first, past);  // strtod needs the end marked
    char* end = nullptr;
    errno = 0;
    const double read = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE && (std::isinf(read) || read == 0.0)) return {stop, std::errc::result_out_of_range};
    value = read;
    return {stop, std::errc{}};
}

}  // namespace vemra::wasm
