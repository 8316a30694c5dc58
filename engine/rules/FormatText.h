// Texts with named placeholders: "{quantity} must be between {low} and
// {high} {unit}". A catalogue's translation may order the placeholders as
// its language needs; the build checks that it keeps every one.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "engine/rules/Language.h"

namespace vemra::rules {

struct TextArgument {
    std::string_view name;
    std::string_view value;
};

// The pattern with each "{name}" replaced by its argument's value; "{{" and
// "}}" are a brace each. A placeholder without an argument stays as written.
std::string FormatText(std::string_view pattern, std::span<const TextArgument> arguments);
std::string FormatText(std::string_view pattern, std::initializer_list<TextArgument> arguments);

// The text between a left-to-right isolate and its end (U+2066, U+2069), so
// that a number and its unit ("3–25 mmol/l") keep their order in a
// right-to-left text.
std::string Isolate(std::string_view text);

// The text isolated when the language is written right to left, else as it is.
std::string IsolatedFor(Language language, std::string_view text);

}  // namespace vemra::rules
