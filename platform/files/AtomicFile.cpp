/*
 * Replaces files by writing a temporary file beside the target and renaming it into place, and
 * makes writers take turns through flock. Both first resolve symbolic links through LinkChain, so
 * different links to one file lead to the same target and the same lock. Replacing takes no lock
 * itself: a caller that reads, changes and writes back holds a FileLock around the whole sequence.
 */
#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vemra::files {
namespace {

// Link chains longer than this are loops (the system's own bound).
constexpr int MaxLinksFollowed = 40;

// One write may take only part of the data: if 4 of 10 bytes go out, the next round offers the
// other 6. A result of 0 counts as failure, or the loop might never end.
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
    const int folder = open(ParentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    fsync(folder);
    close(folder);
}

}  // namespace

std::string ParentFolder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string FinalLinkTarget(const std::string& path) {
    return LinkChain(path).back();
}

std::vector<std::string> LinkChain(const std::string& path) {
    std::vector<std::string> chain{path};
    for (int followed = 0; followed < MaxLinksFollowed; ++followed) {
        const std::string current = chain.back();
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        // The spare byte exposes truncation. A size of 5 gives a buffer of 6, and a result that
        // fills all 6 may be cut off, so the walk stops. Some links report size 0 and get 4096
        // instead.
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t length = readlink(current.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) break;
        target.resize(static_cast<std::size_t>(length));
        // A relative target counts from the link's own folder: "/a/link" pointing to "b" gives
        // "/a/b".
        chain.push_back(target.front() == '/' ? target : ParentFolder(current) + "/" + target);
    }
    return chain;
}

int ReplaceFileAtomically(const std::string& path, std::string_view text, mode_t mode) {
    const std::string target = FinalLinkTarget(path);
    // Stays in the target's folder because rename cannot cross file systems.
    std::string temporary = target + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    // Cleared so that a write that returned 0 without setting errno is reported as EIO and not as
    // a stale error.
    errno = 0;
    if (!WriteAll(fd, text) || fchmod(fd, mode) != 0 || fsync(fd) != 0) error = errno ? errno : EIO;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return error;
    }
    SyncFolder(target);
    return 0;
}

FileLock::FileLock(const std::string& file, Place place) {
    const std::string target = FinalLinkTarget(file);
    fd_ = place == Place::Folder ? open(ParentFolder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                 : open((target + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    // Waits until the current holder lets go; a signal only restarts the wait.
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
    flock(fd_, LOCK_UN);
    close(fd_);
}

}  // namespace vemra::files
