// Included ahead of every C++ source of the WebAssembly module. emscripten's
// C++ library has no floating-point std::to_chars; the one form the shared
// number formatter uses, scientific notation with a precision, is supplied
// here by snprintf, whose "%.*e" writes the same correctly rounded digits and
// exponent. The module runs with the "C" locale only, so the point is '.'.
#pragma once

#include <charconv>
#include <cstdio>
#include <system_error>

namespace std {

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
    if (format != chars_format::scientific || last <= first) return {last, errc::invalid_argument};
    const auto room = static_cast<size_t>(last - first);
    const int written = snprintf(first, room, "%.*e", precision, value);
    if (written < 0 || static_cast<size_t>(written) >= room) return {last, errc::value_too_large};
    return {first + written, errc{}};
}

}  // namespace std
