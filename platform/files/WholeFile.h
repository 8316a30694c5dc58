// Whole files read into memory: the registry file, initialization files and
// type libraries are small and always read whole.
#pragma once

#include <string>

namespace vemra::files {

// Reads from `fd` to the end of the file into `text` (replacing what it
// held), retrying interrupted reads. Returns 0, or the errno of the failure.
int ReadWholeFile(int fd, std::string& text);

// Opens `path` and reads it whole into `text`. Returns 0, or the errno of the
// failure (ENOENT for a missing file).
int ReadWholeFile(const std::string& path, std::string& text);

}  // namespace vemra::files
