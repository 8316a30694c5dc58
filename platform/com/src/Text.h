// UTF-8 <-> UTF-16 conversion used inside the platform layer, by the text
// layer's one codec: the registry file, file names and the loader work in
// UTF-8, the COM interfaces in UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace vemra::platform {

std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
// A zero-terminated UTF-16 string (null gives the empty string).
std::u16string_view View(const char16_t* text);

}  // namespace vemra::platform
