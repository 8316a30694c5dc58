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

// Why a path may not be replaced through its symbolic links.
enum class ReplaceProblem {
    None,
    ForeignLink,   // a link on the way belongs to another user
    ForeignFile,   // the links lead to a file of another user
    DanglingLink,  // the links lead to no file
    LinkLoop,      // the links go round, or on further than the system follows
    CannotFollow,  // a link on the way cannot be examined
};

// What replacing a path replaces. A path that is no symbolic link is replaced
// itself. Links are followed only when every link on the way and the file
// they lead to belong to the user running the program (for root: to root), so
// that a link planted in a shared folder, or one that leads to another user's
// file, never makes the program write there or take the file over; a user's
// own links, as dotfile managers make them, keep working.
struct Replacement {
    ReplaceProblem problem = ReplaceProblem::None;
    std::string file;     // the file replaced; with a problem, the name at fault
    bool exists = false;  // the file replaced exists now
    mode_t mode = 0;      // its permissions, when it exists
    int error = 0;        // the errno of CannotFollow

    bool Ok() const { return problem == ReplaceProblem::None; }
    // The errno that stands for the problem (EPERM, ENOENT, ELOOP...); 0 for none.
    int Errno() const;
    // What is wrong, for a message that names the path first: "is a symbolic
    // link to /x/y, a file of another user".
    std::string Describe() const;
};

// A dangling link at the path: refused, or itself replaced by the new file.
enum class DanglingLinks { Refuse, ReplaceTheLink };

Replacement FindReplacement(const std::string& path, DanglingLinks dangling = DanglingLinks::Refuse);

// Replaces `path` with `text`, the new file getting `mode`. A symbolic link
// stays a link: the file it names is replaced, when FindReplacement allows
// it. Returns 0, or the errno of the step that failed (of the refusal:
// Replacement::Errno); the old file is then left as it was and no temporary
// file remains.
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
