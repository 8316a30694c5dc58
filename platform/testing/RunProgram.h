// Running a program to its end and collecting its exit status and what it
// wrote, for tests that run a tool as a person, an installer or a script does.
#pragma once

#include <array>
#include <cerrno>
#include <string>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vemra::test {

struct ProgramRun {
    int status = -1;     // the exit status; -1 when it could not start or a signal ended it
    std::string output;  // standard output, and standard error with it when asked for
    std::string errors;  // standard error, when kept apart
};

// Where standard error goes: apart into Errors, or into Output in the order
// the program wrote it (as 2>&1 does).
enum class Streams { ErrorsApart, ErrorsWithOutput };

namespace detail {

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    int Get() const { return fd_; }
    void Close() { Descriptor closed(std::exchange(fd_, -1)); }

private:
    int fd_;
};

struct Pipe {
    Descriptor read, write;
};

inline bool OpenPipe(Pipe& pipe) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    pipe = {Descriptor(fds[0]), Descriptor(fds[1])};
    return true;
}

// A file in memory holding `text`, read from its start.
inline Descriptor InputFile(const std::string& text) {
    Descriptor file(memfd_create("input", MFD_CLOEXEC));
    if (file.Get() < 0) return file;
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t n = write(file.Get(), text.data() + written, text.size() - written);
        if (n <= 0) return Descriptor();
        written += static_cast<std::size_t>(n);
    }
    return lseek(file.Get(), 0, SEEK_SET) == 0 ? std::move(file) : Descriptor();
}

// Reads both pipes until the program has closed them, so that neither fills up
// while the other is waited on.
inline void ReadUntilClosed(Descriptor& output, Descriptor& errors, ProgramRun& run) {
    while (output.Get() >= 0 || errors.Get() >= 0) {
        std::array<pollfd, 2> fds{{{output.Get(), POLLIN, 0}, {errors.Get(), POLLIN, 0}}};
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        const std::array<std::pair<Descriptor*, std::string*>, 2> streams{
            {{&output, &run.output}, {&errors, &run.errors}}};
        for (std::size_t s = 0; s < streams.size(); ++s) {
            if (fds[s].fd < 0 || fds[s].revents == 0) continue;
            std::array<char, 4096> buffer;
            const ssize_t n = read(fds[s].fd, buffer.data(), buffer.size());
            if (n > 0)
                streams[s].second->append(buffer.data(), static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                streams[s].first->Close();
        }
    }
}

}  // namespace detail

// Runs `command` with /bin/sh -c, its standard input a file that holds
// `input`, and waits for it to end.
inline ProgramRun RunProgram(const std::string& command, Streams streams = Streams::ErrorsApart,
                             const std::string& input = "") {
    ProgramRun run;
    detail::Pipe output, errors;
    detail::Descriptor stdinFile = detail::InputFile(input);
    if (stdinFile.Get() < 0 || !detail::OpenPipe(output) || !detail::OpenPipe(errors)) return run;
    const pid_t child = fork();
    if (child < 0) return run;
    if (child == 0) {
        const int errorsTo = streams == Streams::ErrorsWithOutput ? output.write.Get() : errors.write.Get();
        if (dup2(stdinFile.Get(), 0) < 0 || dup2(output.write.Get(), 1) < 0 || dup2(errorsTo, 2) < 0) _exit(127);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    stdinFile.Close();
    output.write.Close();
    errors.write.Close();
    detail::ReadUntilClosed(output.read, errors.read, run);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace vemra::test
