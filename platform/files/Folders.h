// Folders made on demand for the platform's own files.
#pragma once

#include <sys/types.h>

#include <string>

namespace vemra::files {

// Makes `folder` and any missing parents, each new one with exactly `mode`,
// whatever the process's umask. A folder that exists already is fine (its
// mode is left alone); anything else in the way of one (a file, a link to a
// file) fails with ENOTDIR. Returns 0, or the errno of the failure.
int MakeFolders(const std::string& folder, mode_t mode);

}  // namespace vemra::files
