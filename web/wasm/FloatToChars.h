// Included ahead of every C++ source of the WebAssembly module. emscripten's
// C++ library has no floating-point std::to_chars; the two forms the shared
// rules use are supplied here by snprintf, which writes correctly rounded
// digits: scientific notation with a precision ("%.*e"), and the shortest
// text that reads back as the same double ("%.*g" with the fewest digits that
// round-trip). The module runs with the "C" locale only, so the point is '.'.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace std {

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
    if (format != chars_format::scientific || last <= first) return {last, errc::invalid_argument};
    const auto room = static_cast<size_t>(last - first);
    const int written = snprintf(first, room, "%.*e", precision, value);
    if (written < 0 || static_cast<size_t>(written) >= room) return {last, errc::value_too_large};
    return {first + written, errc{}};
}

inline to_chars_result to_chars(char* first, char* last, double value) {
    constexpr int MostDigits = 17;
    char text[40];
    int written = 0;
    for (int digits = 1; digits <= MostDigits; ++digits) {
        written = snprintf(text, sizeof text, "%.*g", digits, value);
        if (strtod(text, nullptr) == value) break;
    }
    if (written <= 0 || written > last - first) return {last, errc::value_too_large};
    memcpy(first, text, static_cast<size_t>(written));
    return {first + written, errc{}};
}

}  // namespace std
