// Benchmark of `vemra batch` end to end (reading, calculating, writing):
// generates a cohort CSV spread over the accepted ranges, runs the tool on it
// for each hormone kind on one core and on two, and prints rows per second,
// the speed-up and the peak resident memory of the tool.
//
//   vemra_batch_bench [--rows N] [--distinct] [--keep DIR]
//
// Values are written at lab precision (glucose 0.1 mmol/l, insulin and
// specific insulin 1 pmol/l, C-peptide 0.01 nmol/l), so rows repeat values as
// real cohorts do; --distinct writes full-precision values instead, so that
// every row needs its own engine calculation.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Range {
    double lower, upper, step;  // step 0: full precision
};
constexpr Range Glucose{3, 25, 0.1};
constexpr Range Hormones[] = {{20, 400, 1}, {20, 300, 1}, {0.2, 3.5, 0.01}};
constexpr const char* HormoneOptions[] = {"insulin", "specific-insulin", "c-peptide"};

double Draw(std::mt19937_64& rng, const Range& range, bool distinct) {
    std::uniform_real_distribution<double> uniform(range.lower, range.upper);
    const double value = uniform(rng);
    if (distinct) return value;
    return std::round(value / range.step) * range.step;
}

void Generate(const std::string& path, long rows, bool distinct) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::mt19937_64 rng(20261215);
    std::fprintf(file, "id,glucose,insulin,specific insulin,C-peptide\n");
    const char* format = distinct ? "%ld,%.6f,%.6f,%.6f,%.6f\n" : "%ld,%.1f,%.0f,%.0f,%.2f\n";
    for (long k = 1; k <= rows; ++k)
        std::fprintf(file, format, k, Draw(rng, Glucose, distinct), Draw(rng, Hormones[0], distinct),
                     Draw(rng, Hormones[1], distinct), Draw(rng, Hormones[2], distinct));
    std::fclose(file);
}

struct RunFigures {
    double seconds;     // wall clock
    double cpuSeconds;  // user and system time of the tool
    long peakKilobytes;
};

// Runs vemra batch pinned to the first `cores` CPUs, output to /dev/null.
RunFigures RunBatch(const std::string& input, const char* hormone, int cores) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int c = 0; c < cores; ++c) CPU_SET(c, &set);
        sched_setaffinity(0, sizeof set, &set);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 2);
        execl(VEMRA_BINARY, VEMRA_BINARY, "batch", input.c_str(), "-o", "/dev/null", "--hormone", hormone,
              "--no-progress", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "vemra batch failed (status %d)\n", status);
        std::exit(1);
    }
    const double cpu =
        usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
    return {seconds, cpu, usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv) {
    long rows = 1000000;
    bool distinct = false;
    std::string keep;
    for (int k = 1; k < argc; ++k) {
        if (!std::strcmp(argv[k], "--rows") && k + 1 < argc)
            rows = std::atol(argv[++k]);
        else if (!std::strcmp(argv[k], "--distinct"))
            distinct = true;
        else if (!std::strcmp(argv[k], "--keep") && k + 1 < argc)
            keep = argv[++k];
        else {
            std::fprintf(stderr, "usage: %s [--rows N] [--distinct] [--keep DIR]\n", argv[0]);
            return 2;
        }
    }
    char directory[] = "/tmp/vemra-bench-XXXXXX";
    const std::string folder = keep.empty() ? std::string(mkdtemp(directory)) : keep;
    const std::string input = folder + "/cohort.csv";
    Generate(input, rows, distinct);
    std::printf("vemra batch on %ld rows (%s values), output to /dev/null\n", rows,
                distinct ? "full-precision, all distinct" : "lab-precision");
    std::printf("%-18s %14s %14s %9s %14s %14s\n", "hormone", "1 core rows/s", "2 cores rows/s", "speed-up",
                "peak RSS (MB)", "CPU us/row");
    double total1 = 0, total2 = 0, cpu = 0;
    long peak = 0;
    for (int h = 0; h < 3; ++h) {
        const RunFigures one = RunBatch(input, HormoneOptions[h], 1);
        const RunFigures two = RunBatch(input, HormoneOptions[h], 2);
        total1 += one.seconds;
        total2 += two.seconds;
        cpu += one.cpuSeconds;
        peak = std::max({peak, one.peakKilobytes, two.peakKilobytes});
        std::printf("%-18s %14.0f %14.0f %9.2f %14.1f %14.2f\n", HormoneOptions[h], rows / one.seconds,
                    rows / two.seconds, one.seconds / two.seconds,
                    std::max(one.peakKilobytes, two.peakKilobytes) / 1024.0, one.cpuSeconds / rows * 1e6);
    }
    std::printf("%-18s %14.0f %14.0f %9.2f %14.1f %14.2f\n", "all three", 3 * rows / total1, 3 * rows / total2,
                total1 / total2, peak / 1024.0, cpu / (3 * rows) * 1e6);
    std::printf(
        "(CPU us/row: user and system time of the one-core run; the machine's other load does not change it)\n");
    if (keep.empty()) {
        std::remove(input.c_str());
        rmdir(folder.c_str());
    }
    return 0;
}
