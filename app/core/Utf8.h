// UTF-8 text as the calculator core keeps it: the boxes' texts and every
// message are UTF-8; each face converts at its edge.
#pragma once

#include "engine/rules/Utf8.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vemra::app {

// The character as UTF-8.
using rules::Utf8;

// The characters of a UTF-8 text, one code point each; a byte that does not
// start a well-formed sequence counts as one character of its own (U+FFFD).
std::u32string CodePoints(std::string_view text);

// How many characters the text holds.
std::size_t CharacterCount(std::string_view text);

// UTF-16 (a wide string of the platform's character type) as UTF-8; a lone
// surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);

// UTF-8 as UTF-16; ill-formed bytes become U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text);

}  // namespace vemra::app
