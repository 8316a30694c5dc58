// Text through the Windows interfaces, for the server and the command-line
// clients alike: it builds against this platform's headers and against the
// system's own with MinGW-w64.
#pragma once

#include <string>

#include <windows.h>

namespace vemra::text {

using OleString = std::basic_string<OLECHAR>;

// `text` (zero-terminated, in `codePage`) in UTF-16; empty when it cannot be
// converted.
inline OleString Widen(const char* text, UINT codePage = CP_ACP) {
    const int length = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (length <= 0) return {};
    OleString wide(static_cast<std::size_t>(length), OLECHAR(0));
    MultiByteToWideChar(codePage, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}

// The system's text of an error or result code; "Unknown error." when it has none.
inline std::string SystemMessage(DWORD code) {
    char text[256];
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                       nullptr) == 0)
        return "Unknown error.";
    return text;
}

}  // namespace vemra::text
