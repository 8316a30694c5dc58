#include "WholeFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace vemra::files {

int ReadWholeFile(int fd, std::string& text) {
    text.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

int ReadWholeFile(const std::string& path, std::string& text) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = ReadWholeFile(fd, text);
    close(fd);
    return error;
}

}  // namespace vemra::files
