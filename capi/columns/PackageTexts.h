// The refusals and warnings that the Python and R packages give of their own
// (a wrong type, a missing column), as patterns with {name} placeholders, in
// a language. Each package names a text by its key.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/rules/FormatText.h"
#include "engine/rules/Language.h"

namespace vemra::columns {

// The text of the key in the language, its placeholders filled; nothing
// for a key that names no text.
std::optional<std::string> PackageText(std::string_view key, rules::Language language,
                                       std::span<const rules::TextArgument> arguments);

}  // namespace vemra::columns
