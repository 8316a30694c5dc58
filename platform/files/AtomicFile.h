// Whole-file replacement that readers and crashes never see half done: the
// text goes to a sibling temporary file, is flushed to disk and renamed over
// the target. Used by the registry file and the initialization files.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace vemra::files {

// The folder part of a path: "." without one, "/" for a file at the root.
std::string ParentFolder(const std::string& path);

// Replaces `path` with `text`, the new file getting `mode`. Returns 0, or the
// errno of the step that failed; the old file is then left as it was and no
// temporary file remains.
int ReplaceFileAtomically(const std::string& path, std::string_view text, mode_t mode);

}  // namespace vemra::files
