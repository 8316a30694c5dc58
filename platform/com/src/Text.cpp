/*
 * Hands each conversion to the text layer's codec; View copies nothing, so its result lives only
 * as long as the text.
 */
#include "Text.h"

#include "platform/text/Utf8Text.h"

namespace vemra::platform {

std::u16string ToUtf16(std::string_view utf8) {
    return text::Utf16FromUtf8(utf8);
}

std::string ToUtf8(std::u16string_view utf16) {
    return text::Utf8FromUtf16(utf16);
}

std::u16string_view View(const char16_t* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

}  // namespace vemra::platform
