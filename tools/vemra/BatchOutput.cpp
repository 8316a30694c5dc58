#include "BatchOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace vemra::batch {
namespace {

constexpr mode_t NewFileMode = 0666;

// The partial file's name, for the signal handler: an interrupted run leaves
// no half-written file behind.
char pendingPath[4096];

void RemovePendingAndReraise(int signal) {
    if (pendingPath[0]) ::unlink(pendingPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

constexpr int InterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

void SetPending(const std::string& path) {
    if (path.size() >= sizeof pendingPath) return;
    std::memcpy(pendingPath, path.c_str(), path.size() + 1);
    for (const int signal : InterruptSignals) std::signal(signal, RemovePendingAndReraise);
}

void ClearPending() {
    for (const int signal : InterruptSignals) std::signal(signal, SIG_DFL);
    pendingPath[0] = '\0';
}

std::runtime_error SystemError(const std::string& what, const std::string& path) {
    return std::runtime_error(what + " '" + path + "': " + std::strerror(errno));
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// An existing target that is not a regular file (a device such as /dev/null,
// a pipe, a terminal) is written directly: renaming onto it would replace it.
bool IsSpecialFile(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

}  // namespace

OutputTarget::OutputTarget(const std::string& path) : path_(path) {
    if (path.empty() || path == "-") return;
    if (IsSpecialFile(path)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) throw SystemError("cannot open the output", path);
        return;
    }
    // A link is followed, so that the file it names is the one replaced; an
    // existing file keeps its permissions.
    char resolved[PATH_MAX];
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && ::realpath(path.c_str(), resolved)) path_ = resolved;
    temporary_ = path_ + ".partial-XXXXXX";
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) throw SystemError("cannot create the output file beside", path);
    SetPending(temporary_);
    ::fchmod(fd_, exists ? existing.st_mode & 07777 : NewFileMode & ~CurrentUmask());
}

OutputTarget::~OutputTarget() {
    if (temporary_.empty()) {
        if (fd_ > 2) ::close(fd_);
        return;
    }
    if (committed_) return;
    ::close(fd_);
    ::unlink(temporary_.c_str());
    ClearPending();
}

void OutputTarget::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SystemError("cannot write the output", temporary_.empty() ? "standard output" : path_);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void OutputTarget::Commit() {
    if (temporary_.empty()) return;
    if (::fsync(fd_) != 0) throw SystemError("cannot write the output", path_);
    if (::close(fd_) != 0) {
        fd_ = -1;
        throw SystemError("cannot write the output", path_);
    }
    fd_ = -1;
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) throw SystemError("cannot put the output in place as", path_);
    committed_ = true;
    ClearPending();
}

}  // namespace vemra::batch
