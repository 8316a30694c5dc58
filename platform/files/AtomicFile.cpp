/*
 * Replaces a file as a whole by writing a temporary file next to it and renaming that over the old
 * one, so a reader finds either the old text or the new. The path is first followed through
 * symbolic links by hand, one at a time, and the replacement is refused when a link or the linked
 * file belongs to another user. Locks are placed at the end of the same chain, so writers that
 * come through different links meet at one lock. ReplaceFileAtomically takes no lock itself: a
 * caller that reads, changes and writes has to hold a FileLock throughout.
 */
#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vemra::files {
namespace {

// Link chains longer than this are loops (the system's own bound).
constexpr int MaxLinksFollowed = 40;

// write may take less than it is given: if 4 of 10 bytes are accepted, the next turn offers the
// remaining 6. A signal before anything was written is no failure and is tried again.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes the rename itself durable.
void SyncFolder(const std::string& path) {
    // Failures are ignored because the rename has already happened and the new file is in place.
    const int folder = open(ParentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    fsync(folder);
    close(folder);
}

// The name a symbolic link (described by `st`) points to, as a path from
// where the program runs: a relative target is taken from the link's folder.
bool ReadLinkTarget(const std::string& link, const struct stat& st, std::string& target) {
    // The extra byte shows whether the target was cut off, which readlink does not report. With a
    // size of 10 the buffer has 11 bytes: a length of 10 is complete, 11 means the link has grown
    // since lstat. Some file systems give links a size of 0, hence the fallback.
    target.assign(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t length = readlink(link.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
        if (length >= 0) errno = ENAMETOOLONG;  // changed while it was read
        return false;
    }
    target.resize(static_cast<std::size_t>(length));
    if (target.front() != '/') target = ParentFolder(link) + "/" + target;
    return true;
}

}  // namespace

// "a/b" gives "a", a bare "b" gives "." and "/b" gives "/", so the result can be opened as a
// folder in each case.
std::string ParentFolder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string FinalLinkTarget(const std::string& path) {
    return LinkChain(path).back();
}

// Starts with `path` itself and stops at the first name that is not a link, is missing or cannot
// be read, so it has at least one entry and at most 41. Owners are not checked here;
// FindReplacement does that.
std::vector<std::string> LinkChain(const std::string& path) {
    std::vector<std::string> chain{path};
    for (int followed = 0; followed < MaxLinksFollowed; ++followed) {
        struct stat st {};
        std::string next;
        if (lstat(chain.back().c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || !ReadLinkTarget(chain.back(), st, next))
            break;
        chain.push_back(std::move(next));
    }
    return chain;
}

int Replacement::Errno() const {
    switch (problem) {
        case ReplaceProblem::None:
            return 0;
        case ReplaceProblem::ForeignLink:
        case ReplaceProblem::ForeignFile:
            return EPERM;
        case ReplaceProblem::DanglingLink:
            return ENOENT;
        case ReplaceProblem::LinkLoop:
            return ELOOP;
        case ReplaceProblem::CannotFollow:
            return error;
    }
    return EINVAL;
}

// A phrase to put after the name of the file the caller asked for. `file` is the place where
// following the links stopped.
std::string Replacement::Describe() const {
    switch (problem) {
        case ReplaceProblem::None:
            return {};
        case ReplaceProblem::ForeignLink:
            return "leads through the symbolic link " + file + ", which belongs to another user";
        case ReplaceProblem::ForeignFile:
            return "is a symbolic link to " + file + ", a file of another user";
        case ReplaceProblem::DanglingLink:
            return "is a symbolic link to " + file + ", which does not exist";
        case ReplaceProblem::LinkLoop:
            return "is a symbolic link that leads round in a loop";
        case ReplaceProblem::CannotFollow:
            return "is a symbolic link that cannot be followed at " + file + ": " + std::strerror(error);
    }
    return {};
}

// Uses lstat at each step, because stat would jump to the end of the chain and hide who owns the
// links between.
Replacement FindReplacement(const std::string& path, DanglingLinks dangling) {
    const uid_t user = geteuid();
    std::string current = path;
    for (int followed = 0;; ++followed) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0) {
            const int error = errno;
            // Nothing there yet: the write makes the file, or fails with its own error.
            if (followed == 0) return {ReplaceProblem::None, path};
            if (error != ENOENT) return {ReplaceProblem::CannotFollow, current, false, 0, error};
            if (dangling == DanglingLinks::ReplaceTheLink) return {ReplaceProblem::None, path};
            return {ReplaceProblem::DanglingLink, current};
        }
        if (!S_ISLNK(st.st_mode)) {
            // The owner matters just for a file reached through a link; one that is named directly
            // is left to the system's own permissions.
            if (followed > 0 && st.st_uid != user) return {ReplaceProblem::ForeignFile, current};
            return {ReplaceProblem::None, current, true, st.st_mode & 07777};
        }
        if (st.st_uid != user) return {ReplaceProblem::ForeignLink, current};
        // Reached at the 41st link, after 40 have been followed.
        if (followed == MaxLinksFollowed) return {ReplaceProblem::LinkLoop, path};
        std::string next;
        if (!ReadLinkTarget(current, st, next)) return {ReplaceProblem::CannotFollow, current, false, 0, errno};
        current = std::move(next);
    }
}

int ReplaceFileAtomically(const std::string& path, std::string_view text, mode_t mode) {
    const Replacement replacement = FindReplacement(path);
    if (!replacement.Ok()) return replacement.Errno();
    const std::string& target = replacement.file;
    // In the target's own folder, since rename cannot move a file to another file system.
    std::string temporary = target + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    // Cleared so that a write that stops without setting an error is reported as EIO and not as
    // some older error.
    errno = 0;
    // Mode and contents are settled before the rename, so the file does not appear under its real
    // name with other permissions or, after a crash, without its text.
    if (!WriteAll(fd, text) || fchmod(fd, mode) != 0 || fsync(fd) != 0) error = errno ? errno : EIO;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    // Up to here the target has not been touched; just the temporary file has to go.
    if (error != 0) {
        unlink(temporary.c_str());
        return error;
    }
    SyncFolder(target);
    return 0;
}

// The replaced file itself is no place for a lock: the rename puts a new file under its name, and
// a later writer would lock that one while the old lock is still held.
FileLock::FileLock(const std::string& file, Place place) {
    const std::string target = FinalLinkTarget(file);
    fd_ = place == Place::Folder ? open(ParentFolder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                 : open((target + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    // Waits until the lock is free; a signal does not end the wait. After another error the
    // descriptor is closed and set to -1, which tells the destructor that nothing is held.
    while (flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        close(fd_);
        fd_ = -1;
        return;
    }
}

FileLock::~FileLock() {
    if (fd_ < 0) return;
    // The lock file stays on disk. Removing it could let one process hold the old file and another
    // a new one under the same name.
    flock(fd_, LOCK_UN);
    close(fd_);
}

}  // namespace vemra::files
