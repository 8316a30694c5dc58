#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <guiddef.h>

namespace vemra::platform {

// The registry's brace form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; hex digits in either case.
std::optional<GUID> ParseBraceGuid(std::u16string_view text);
std::optional<GUID> ParseBraceGuid(std::string_view text);
// Upper-case brace form, as the registry holds it.
std::string FormatBraceGuid(const GUID& guid);

}  // namespace vemra::platform
