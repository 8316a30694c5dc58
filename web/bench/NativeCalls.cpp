// The native side of the web page's benchmark: forward calculations through
// libvemra on the rows given on standard input, one "glucose hormone kind" per
// line, repeated for at least a second. Prints the calls per second.
#include "vemra.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct Row {
    double glucose;
    double hormone;
    int kind;
};

constexpr double MeasureSeconds = 1.0;

}  // namespace

int main() {
    std::vector<Row> rows;
    Row row{};
    while (std::scanf("%lf %lf %d", &row.glucose, &row.hormone, &row.kind) == 3) rows.push_back(row);
    if (rows.empty()) {
        std::fprintf(stderr, "web_native_calls: no rows on standard input\n");
        return 2;
    }
    double b = 0.0;
    double s = 0.0;
    double checksum = 0.0;
    for (const Row& r : rows) vemra_forward(r.glucose, r.hormone, r.kind, &b, &s);  // warm-up
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long calls = 0;
    double elapsed = 0.0;
    do {
        for (const Row& r : rows) {
            vemra_forward(r.glucose, r.hormone, r.kind, &b, &s);
            checksum += b + s;
        }
        calls += static_cast<long>(rows.size());
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < MeasureSeconds);
    std::printf("%.0f calls/s (%ld calls, checksum %.1f)\n", calls / elapsed, calls, checksum);
    return 0;
}
