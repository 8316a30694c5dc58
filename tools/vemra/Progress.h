// The progress line `vemra batch` keeps on a terminal: a bar with the time
// left when the input's size is known, else rows and speed.
#pragma once

#include <chrono>
#include <cstdint>

namespace vemra::batch {

class Progress {
public:
    // Shown only when enabled and standard error is a terminal. `totalBytes`
    // 0: the input's size is unknown.
    Progress(bool enabled, std::uint64_t totalBytes);

    // Redraws the line at most four times a second; `final` draws it once
    // more and clears it.
    void Update(std::uint64_t rows, std::uint64_t bytes, bool final);

private:
    using Clock = std::chrono::steady_clock;

    bool enabled_;
    std::uint64_t totalBytes_;
    Clock::time_point start_;
    Clock::time_point last_;
};

}  // namespace vemra::batch
