// Whole-file replacement that readers and crashes never see half done: the
// text goes to a sibling temporary file, is flushed to disk and renamed over
// the target. Used by the registry file and the initialization files.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace vemra::files {

// The folder part of a path: "." without one, "/" for a file at the root.
std::string ParentFolder(const std::string& path);

// The file a path finally names after following symbolic links in its last
// component (a dangling link gives the file it would create); the path itself
// when it is no link.
std::string FinalLinkTarget(const std::string& path);

// Every name passed on the way to FinalLinkTarget: the path itself first, then
// the target of each symbolic link followed, the final file last.
std::vector<std::string> LinkChain(const std::string& path);

// Replaces `path` with `text`, the new file getting `mode`. A symbolic link
// stays a link: the file it names is replaced. Returns 0, or the errno of the
// step that failed; the old file is then left as it was and no temporary file
// remains.
int ReplaceFileAtomically(const std::string& path, std::string_view text, mode_t mode);

// An exclusive advisory lock held while the object lives, so that processes
// changing one file take turns: either on "<file>.lock" beside the file (after
// following links), or on the file's folder, which leaves nothing behind.
class FileLock {
public:
    enum class Place { LockFileBeside, Folder };
    FileLock(const std::string& file, Place place);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // 0 when the lock is held, else the errno of the failure.
    int Error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace vemra::files
