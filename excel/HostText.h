// The host's strings are UTF-16: turned to and from the UTF-8 that the rest
// of the tree speaks by the tree's one codec.
#pragma once

#include <string>
#include <string_view>

#include "XlOper12.h"
#include "platform/text/Utf8Text.h"

namespace vemra::xll {

inline std::string Utf8(std::wstring_view units) {
    static_assert(sizeof(XChar) == sizeof(char16_t));
    return text::Utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(units.data()), units.size()));
}

inline std::wstring Wide(std::string_view utf8) {
    const std::u16string units = text::Utf16FromUtf8(utf8);
    return std::wstring(units.begin(), units.end());
}

}  // namespace vemra::xll
