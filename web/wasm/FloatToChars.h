// Included ahead of every C++ source of the WebAssembly module. emscripten's
// C++ library has no floating-point std::to_chars; the forms the shared
// rules use are supplied here by snprintf, which writes correctly rounded
// digits: scientific and general notation with a precision ("%.*e",
// "%.*g", as the standard defines those forms of to_chars), and the shortest
// text that reads back as the same double, in the notation asked for or in
// the form the native library chooses (ShortestNumber.h). Nor has it a
// floating-point std::from_chars: its decimal form is supplied by strtod
// (DecimalChars.h). The module runs with the "C" locale only, so
// the point is '.'.
#pragma once

#include <charconv>
#include <cstdio>
#include <system_error>

#include "DecimalChars.h"
#include "ShortestNumber.h"

namespace std {

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
    if ((format != chars_format::scientific && format != chars_format::general) || last <= first)
        return {last, errc::invalid_argument};
    const auto room = static_cast<size_t>(last - first);
    const char* conversion = format == chars_format::scientific ? "%.*e" : "%.*g";
    const int written = snprintf(first, room, conversion, precision, value);
    if (written < 0 || static_cast<size_t>(written) >= room) return {last, errc::value_too_large};
    return {first + written, errc{}};
}

inline to_chars_result to_chars(char* first, char* last, double value) {
    return vemra::wasm::ShortestChars(first, last, value);
}

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format) {
    return vemra::wasm::ShortestChars(first, last, value, format);
}

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format format = chars_format::general) {
    if (format != chars_format::general) return {first, errc::invalid_argument};
    return vemra::wasm::DecimalChars(first, last, value);
}

}  // namespace std
