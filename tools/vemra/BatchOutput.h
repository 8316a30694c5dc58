// Where `vemra batch` writes: standard output, or a file that appears whole
// or not at all (written as an unnamed file in the target's folder where the
// file system allows it, else beside its final name, then renamed into place).
#pragma once

#include <string>
#include <string_view>

#include "Csv.h"
#include "engine/rules/Language.h"

namespace vemra::batch {

class OutputTarget {
public:
    // Empty or "-": standard output. `what` names the file in messages ("the
    // output", "the plot"), which are in `language`. Throws std::runtime_error
    // when it cannot be created.
    explicit OutputTarget(const std::string& path, std::string_view what = "the output",
                          rules::Language language = rules::Language::English);
    ~OutputTarget();  // removes the partial file unless committed
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // Text given to Write is UTF-8; it is written in `encoding`.
    void SetEncoding(csv::Encoding encoding) { encoding_ = encoding; }
    // Throws cli::WriteError, naming the output, when the bytes cannot be written.
    void Write(std::string_view bytes);
    // Flushes to disk and puts the file in place, or closes the device
    // written. Throws on failure.
    void Commit();
    // The file being written, for a writer that opens it by name through
    // /proc/self/fd (standard output's 1 when not writing to a file).
    int Descriptor() const { return fd_; }

private:
    void WriteBytes(std::string_view bytes);
    void NameTheFile();

    rules::Language language_;
    std::string what_;       // what the file is, for messages
    std::string shownName_;  // the file as messages name it
    std::string path_;       // the file replaced, a link followed
    std::string temporary_;  // the named partial file, once there is one
    int fd_ = 1;
    bool unnamed_ = false;  // an unnamed file, not yet linked into its folder
    bool toFile_ = false;   // a file put in place by Commit
    bool committed_ = false;
    csv::Encoding encoding_ = csv::Encoding::Utf8;
};

}  // namespace vemra::batch
