/*
 * Draws a single status line on standard error, overwriting it in place and estimating the time
 * left from the share of bytes read so far. Updates are dropped until the interval since the last
 * drawing has passed, counted at first from construction, so a short run shows nothing before its
 * final call.
 */
#include "Progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace vemra::batch {
namespace {

constexpr auto ProgressInterval = std::chrono::milliseconds(250);

}  // namespace

Progress::Progress(bool enabled, std::uint64_t totalBytes)
    : enabled_(enabled && ::isatty(2)), totalBytes_(totalBytes), start_(Clock::now()), last_(start_) {}

void Progress::Update(std::uint64_t rows, std::uint64_t bytes, bool final) {
    if (!enabled_) return;
    const auto now = Clock::now();
    if (!final && now - last_ < ProgressInterval) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? rows / seconds : 0;
    char line[160];
    if (totalBytes_ > 0) {
        // The cap at 1 keeps BarWidth - filled from going negative; printf would ignore a negative
        // precision and print all 24 blanks.
        const double fraction = std::min(1.0, static_cast<double>(bytes) / totalBytes_);
        constexpr int BarWidth = 24;
        const int filled = static_cast<int>(fraction * BarWidth);
        char left[32] = "--:--";
        if (fraction > 0) {
            // After 30 s at a quarter of the input, 30 * 0.75 / 0.25 = 90 s remain, shown as 1:30.
            const int seconds_left = static_cast<int>(seconds * (1 - fraction) / fraction);
            std::snprintf(left, sizeof left, "%d:%02d", seconds_left / 60, seconds_left % 60);
        }
        std::snprintf(line, sizeof line, "\r[%.*s%.*s] %3.0f%%  %llu rows  %.0f rows/s  %s left\033[K", filled,
                      "########################", BarWidth - filled, "                        ", fraction * 100,
                      static_cast<unsigned long long>(rows), rate, left);
    } else {
        std::snprintf(line, sizeof line, "\r%llu rows  %.0f rows/s\033[K", static_cast<unsigned long long>(rows), rate);
    }
    std::fputs(line, stderr);
    if (final) std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

}  // namespace vemra::batch
