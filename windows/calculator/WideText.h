// The calculator core's UTF-8 texts at the edge of the Windows interfaces,
// which take UTF-16.
#pragma once

#include "platform/text/Utf8Text.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace vemra::windows {

// The core's texts isolate numbers and units in right-to-left text
// (U+2066 ... U+2069). Wine's text drawing shows an isolate mark as a
// missing glyph; the left-to-right embedding (U+202A ... U+202C), which
// every system's text drawing knows, keeps them in order the same way.
inline std::wstring Widen(std::string_view text) {
    std::u16string wide = text::Utf16FromUtf8(text);
    for (char16_t& unit : wide) {
        if (unit == u'\u2066') unit = u'\u202A';
        if (unit == u'\u2069') unit = u'\u202C';
    }
    return std::wstring(wide.begin(), wide.end());
}

inline std::string Narrow(std::wstring_view text) {
    return text::Utf8FromUtf16(std::u16string(text.begin(), text.end()));
}

inline std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace vemra::windows
