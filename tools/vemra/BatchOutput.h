// Where `vemra batch` writes: standard output, or a file that appears whole
// or not at all (written beside its final name, then renamed into place).
#pragma once

#include <string>
#include <string_view>

namespace vemra::batch {

class OutputTarget {
public:
    // Empty or "-": standard output. Throws std::runtime_error when the file
    // cannot be created.
    explicit OutputTarget(const std::string& path);
    ~OutputTarget();  // removes the partial file unless committed
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // Throws std::runtime_error when the bytes cannot be written.
    void Write(std::string_view bytes);
    // Flushes to disk and renames the file into place. Throws on failure.
    void Commit();

private:
    std::string path_;
    std::string temporary_;
    int fd_ = 1;
    bool committed_ = false;
};

}  // namespace vemra::batch
