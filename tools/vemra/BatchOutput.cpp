#include "BatchOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <random>
#include <stdexcept>
#include <utility>

#include "Cli.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/Translate.h"

#include "platform/files/AtomicFile.h"

namespace vemra::batch {
namespace {

constexpr mode_t NewFileMode = 0666;
constexpr mode_t PrivateMode = 0600;
constexpr const char* PartialSuffix = ".partial-";
constexpr int NameAttempts = 100;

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

using rules::N_;

// Why the file could not be made or put in place, with the system's reason.
// TRANSLATORS: {what} is "the output" or "the plot"; {reason} is the system's own words.
// xgettext:python-brace-format
constexpr std::string_view CannotOpenPattern = N_("cannot open {what} '{path}': {reason}");
// xgettext:python-brace-format
constexpr std::string_view CannotCreatePattern = N_("cannot create {what} beside '{path}': {reason}");
// xgettext:python-brace-format
constexpr std::string_view CannotPlacePattern = N_("cannot put {what} in place as '{path}': {reason}");
// xgettext:python-brace-format
constexpr std::string_view LostBytesPattern = N_("{what} '{path}': {reason}");

std::string SystemText(rules::Language language, std::string_view pattern, std::string_view what,
                       const std::string& path) {
    return rules::FormatText(rules::Translate(language, pattern),
                             {{"what", what}, {"path", path}, {"reason", std::strerror(errno)}});
}

std::runtime_error SystemError(rules::Language language, std::string_view pattern, std::string_view what,
                               const std::string& path) {
    return std::runtime_error(SystemText(language, pattern, what, path));
}

// Bytes that did not reach the file: a full disk, a device that takes nothing.
cli::WriteError LostBytes(rules::Language language, std::string_view what, const std::string& path) {
    return cli::WriteError(SystemText(language, LostBytesPattern, what, path));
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

// The folder that holds `path`.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string RandomLetters(std::random_device& entropy) {
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string letters(6, 'x');
    for (char& c : letters) c = Letters[entropy() % (sizeof Letters - 1)];
    return letters;
}

}  // namespace

OutputTarget::OutputTarget(const std::string& path, std::string_view what, rules::Language language)
    : language_(language),
      what_(rules::Translate(language, what)),
      shownName_(path.empty() || path == "-" ? std::string(rules::Translate(language, N_("standard output"))) : path),
      path_(path) {
    if (path.empty() || path == "-") return;
    if (IsSpecialFile(path)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) throw SystemError(language_, CannotOpenPattern, what_, path);
        return;
    }
    // A link is followed, so that the file it names is the one replaced, when
    // the links and the file are the user's own; a dangling link is replaced
    // itself. An existing file keeps its permissions.
    const files::Replacement replacement = files::FindReplacement(path, files::DanglingLinks::ReplaceTheLink);
    if (!replacement.Ok())
        throw std::runtime_error(rules::FormatText(
            // xgettext:python-brace-format
            // TRANSLATORS: {why} says, in English, why the file cannot be replaced.
            rules::Translate(language_, N_("{what} '{path}' {why}; it is not written")),
            {{"what", what_}, {"path", path}, {"why", replacement.Describe()}}));
    path_ = replacement.file;
    toFile_ = true;
    // An unnamed file vanishes with the process however it ends, even by
    // SIGKILL; file systems without unnamed files get a named one.
    fd_ = ::open(FolderOf(path_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, PrivateMode);
    unnamed_ = fd_ >= 0;
    if (!unnamed_) {
        temporary_ = path_ + PartialSuffix + "XXXXXX";
        fd_ = ::mkstemp(temporary_.data());
        if (fd_ < 0) {
            temporary_.clear();
            throw SystemError(language_, CannotCreatePattern, what_, path);
        }
        SetPending(temporary_);
    }
    ::fchmod(fd_, replacement.exists ? replacement.mode : NewFileMode & ~CurrentUmask());
}

OutputTarget::~OutputTarget() {
    if (!toFile_) {
        if (fd_ > 2) ::close(fd_);
        return;
    }
    if (committed_) return;
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    ClearPending();
}

void OutputTarget::Write(std::string_view bytes) {
    if (encoding_ == csv::Encoding::Utf8)
        WriteBytes(bytes);
    else
        WriteBytes(csv::EncodeText(bytes, encoding_));
}

void OutputTarget::WriteBytes(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw LostBytes(language_, what_, shownName_);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Gives the unnamed file a partial name beside the target, from which it is
// renamed over the target: a link cannot replace an existing file.
void OutputTarget::NameTheFile() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    std::random_device entropy;
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        temporary_ = path_ + PartialSuffix + RandomLetters(entropy);
        SetPending(temporary_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            unnamed_ = false;
            return;
        }
        const int error = errno;
        ClearPending();
        temporary_.clear();
        errno = error;
        if (error != EEXIST) break;
    }
    throw SystemError(language_, CannotPlacePattern, what_, shownName_);
}

void OutputTarget::Commit() {
    if (!toFile_) {
        // Standard output is closed at the program's end; a device here.
        if (fd_ > 2 && ::close(std::exchange(fd_, -1)) != 0) throw LostBytes(language_, what_, shownName_);
        return;
    }
    if (::fsync(fd_) != 0) throw LostBytes(language_, what_, shownName_);
    if (unnamed_) NameTheFile();
    if (::close(fd_) != 0) {
        fd_ = -1;
        throw LostBytes(language_, what_, shownName_);
    }
    fd_ = -1;
    if (::rename(temporary_.c_str(), path_.c_str()) != 0)
        throw SystemError(language_, CannotPlacePattern, what_, shownName_);
    committed_ = true;
    ClearPending();
}

}  // namespace vemra::batch
