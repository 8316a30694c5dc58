// The Windows interface's conversions between narrow and wide text, over the
// platform's UTF-8 <-> UTF-16 helpers; their errors go to the thread's last
// error, which the loader keeps.
#include <algorithm>
#include <cstring>

#include <winbase.h>

#include "Text.h"

using vemra::platform::ToUtf16;
using vemra::platform::ToUtf8;

// The ANSI code page of this platform is UTF-8, so CP_ACP and CP_UTF8 agree.
// A count of -1 means "zero-terminated, terminator included"; an output
// count of 0 asks for the needed size.
int WINAPI MultiByteToWideChar(UINT, DWORD, LPCSTR multiByte, int multiByteCount, LPWSTR wide, int wideCount) {
    if (!multiByte || wideCount < 0 || (wideCount > 0 && !wide)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t inLength = multiByteCount < 0 ? std::strlen(multiByte) + 1 : std::size_t(multiByteCount);
    const std::u16string converted = ToUtf16(std::string_view(multiByte, inLength));
    if (wideCount == 0) return static_cast<int>(converted.size());
    if (converted.size() > std::size_t(wideCount)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(converted.begin(), converted.end(), wide);
    return static_cast<int>(converted.size());
}

int WINAPI WideCharToMultiByte(UINT, DWORD, LPCWSTR wide, int wideCount, LPSTR multiByte, int multiByteCount, LPCSTR,
                               BOOL* usedDefaultChar) {
    if (!wide || multiByteCount < 0 || (multiByteCount > 0 && !multiByte)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (usedDefaultChar) *usedDefaultChar = FALSE;
    std::size_t inLength = 0;
    if (wideCount < 0) {
        while (wide[inLength]) ++inLength;
        ++inLength;
    } else {
        inLength = std::size_t(wideCount);
    }
    const std::string converted = ToUtf8(std::u16string_view(wide, inLength));
    if (multiByteCount == 0) return static_cast<int>(converted.size());
    if (converted.size() > std::size_t(multiByteCount)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(converted.begin(), converted.end(), multiByte);
    return static_cast<int>(converted.size());
}

int WINAPI lstrlenW(LPCWSTR string) {
    return string ? static_cast<int>(std::u16string_view(string).size()) : 0;
}
