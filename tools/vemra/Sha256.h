// The SHA-256 digest of a file, as the record of which input a run read.
#pragma once

#include <optional>
#include <string>

namespace vemra::batch {

// Lower-case hexadecimal; nothing when the file cannot be read.
std::optional<std::string> FileSha256(const std::string& path);

}  // namespace vemra::batch
