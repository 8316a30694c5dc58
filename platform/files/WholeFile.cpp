/*
 * Reads files through one loop, ReadUpTo, in a plain and a guarded way. The plain way takes
 * whatever the descriptor yields to its end. The guarded way first opens the file and checks its
 * type, then checks the reported size and finally the bytes actually read. Opening and reading are
 * separate steps, so a caller can use the status in between, and then has to close the descriptor
 * itself.
 */
#include "WholeFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace vemra::files {
namespace {

constexpr std::size_t ReadChunk = 65536;

// Appends up to `limit` bytes from `fd`; 0 at the end of the file or the
// limit, else the errno of the failure.
int ReadUpTo(int fd, std::size_t limit, std::string& text) {
    char buffer[ReadChunk];
    while (text.size() < limit) {
        // Never asks for more than is left: a limit of 100000 is read as 65536 and then at most
        // 34464 bytes.
        const std::size_t want = limit - text.size() < sizeof buffer ? limit - text.size() : sizeof buffer;
        const ssize_t n = read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace

int ReadWholeFile(int fd, std::string& text) {
    text.clear();
    // The string's own maximum size serves as the limit, so in effect there is none.
    return ReadUpTo(fd, text.max_size(), text);
}

int ReadWholeFile(const std::string& path, std::string& text) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = ReadWholeFile(fd, text);
    close(fd);
    return error;
}

std::string BoundedRead::Describe(std::size_t maxBytes) const {
    switch (problem) {
        case FileProblem::None:
            return "is read";
        case FileProblem::Missing:
            return "does not exist";
        case FileProblem::NotRegularFile:
            return "is not a regular file";
        case FileProblem::TooLarge:
            return "is larger than " + std::to_string(maxBytes) + " bytes";
        case FileProblem::CannotRead:
            break;
    }
    // Only CannotRead leaves the switch, as it alone carries an errno worth explaining.
    return std::string("cannot be read: ") + std::strerror(error);
}

BoundedRead OpenRegularFile(const std::string& path, int& fd, struct stat& status) {
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? BoundedRead{FileProblem::Missing, ENOENT}
                               : BoundedRead{FileProblem::CannotRead, errno};
    BoundedRead result;
    // Asks about the open descriptor, not the path, so the answer holds for the file that will be
    // read even if the path is replaced meanwhile.
    if (fstat(fd, &status) != 0)
        result = {FileProblem::CannotRead, errno};
    else if (!S_ISREG(status.st_mode))
        result = {FileProblem::NotRegularFile, 0};
    if (!result.Ok()) {
        // The errno is already stored in the result, so close cannot overwrite it.
        close(fd);
        fd = -1;
    }
    return result;
}

BoundedRead ReadRegularFile(int fd, const struct stat& status, std::size_t maxBytes, std::string& text) {
    text.clear();
    // The negative case is tested first because the cast would turn it into a huge number.
    if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > maxBytes) return {FileProblem::TooLarge, 0};
    // One byte past the bound tells a file that grew since it was looked at.
    if (const int error = ReadUpTo(fd, maxBytes + 1, text); error != 0) return {FileProblem::CannotRead, error};
    // With a bound of 10 the read above takes up to 11 bytes: 10 are accepted, while an 11th means
    // too large and the text is dropped.
    if (text.size() > maxBytes) {
        text.clear();
        return {FileProblem::TooLarge, 0};
    }
    return {};
}

BoundedRead ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text) {
    text.clear();
    int fd = -1;
    struct stat status {};
    BoundedRead result = OpenRegularFile(path, fd, status);
    if (!result.Ok()) return result;
    result = ReadRegularFile(fd, status, maxBytes, text);
    close(fd);
    return result;
}

}  // namespace vemra::files
