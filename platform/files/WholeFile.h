// Whole files read into memory: the registry file, initialization files and
// type libraries are small and always read whole.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace vemra::files {

// Reads from `fd` to the end of the file into `text` (replacing what it
// held), retrying interrupted reads. Returns 0, or the errno of the failure.
int ReadWholeFile(int fd, std::string& text);

// Opens `path` and reads it whole into `text`. Returns 0, or the errno of the
// failure (ENOENT for a missing file).
int ReadWholeFile(const std::string& path, std::string& text);

// Files that must be a regular file of bounded size, such as settings and
// registry files: whatever else stands in their place (a folder, a FIFO, a
// device such as /dev/zero) or a file far larger than such a file ever is
// is not read, so that it can neither block the reader nor fill its memory.
enum class FileProblem { None, Missing, NotRegularFile, TooLarge, CannotRead };

struct BoundedRead {
    FileProblem problem = FileProblem::None;
    int error = 0;  // the errno of CannotRead

    bool Ok() const { return problem == FileProblem::None; }
    // What is wrong, for a message that names the file first: "is not a
    // regular file", "is larger than 1048576 bytes", "cannot be read: ...".
    std::string Describe(std::size_t maxBytes) const;
};

// Opens `path` for reading without waiting (a FIFO does not block the open)
// and describes it in `status`. `fd` is the open descriptor when the result
// is Ok, else -1.
BoundedRead OpenRegularFile(const std::string& path, int& fd, struct stat& status);

// Reads a descriptor that OpenRegularFile opened into `text`; more than
// `maxBytes` (by its size, or by what a read finds when it grows) is TooLarge.
BoundedRead ReadRegularFile(int fd, const struct stat& status, std::size_t maxBytes, std::string& text);

// The two together, closing the file again.
BoundedRead ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text);

}  // namespace vemra::files
