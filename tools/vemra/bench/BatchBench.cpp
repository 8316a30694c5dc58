// Benchmark of `vemra batch` end to end (reading, calculating, writing):
// generates cohort CSVs spread over the accepted ranges, runs the tool on them
// for each hormone kind on one core and on two, and prints rows per second,
// the speed-up and the peak resident memory of the tool.
//
//   vemra_batch_bench [--rows N] [--cohort tenth|whole|distinct]... [--hormone NAME]...
//                     [--vemra PATH]... [--keep DIR]
//
// Cohorts: "tenth" as labs report at their finest (glucose and insulin by 0.1,
// C-peptide by 0.01), "whole" with insulin and specific insulin in whole
// pmol/l, "distinct" with full-precision values, so that every row needs its
// own engine calculation. Each --vemra names a build of the tool to measure
// side by side with the others in the same run (default: this build's).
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
#include <string_view>
#include <vector>

namespace {

struct Range {
    double lower, upper;
};
constexpr Range Glucose{3, 25};
constexpr Range Hormones[] = {{20, 400}, {20, 300}, {0.2, 3.5}};
constexpr const char* HormoneOptions[] = {"insulin", "specific-insulin", "c-peptide"};

// How a cohort writes its values: printf formats of glucose and the three hormones.
struct Cohort {
    const char* name;
    const char* description;
    const char* formats[4];
};
constexpr Cohort Cohorts[] = {
    {"tenth", "lab precision: glucose, insulin by 0.1, C-peptide by 0.01", {"%.1f", "%.1f", "%.1f", "%.2f"}},
    {"whole", "insulin in whole pmol/l: glucose by 0.1, C-peptide by 0.01", {"%.1f", "%.0f", "%.0f", "%.2f"}},
    {"distinct", "full precision, all distinct", {"%.6f", "%.6f", "%.6f", "%.6f"}},
};

// A value drawn uniformly from the range and printed as the cohort prints it;
// one that rounds outside the range is drawn again.
std::string Draw(std::mt19937_64& rng, const Range& range, const char* format) {
    std::uniform_real_distribution<double> uniform(range.lower, range.upper);
    for (;;) {
        char text[32];
        std::snprintf(text, sizeof text, format, uniform(rng));
        const double value = std::strtod(text, nullptr);
        if (value >= range.lower && value <= range.upper) return text;
    }
}

void Generate(const std::string& path, long rows, const Cohort& cohort) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::mt19937_64 rng(20261215);
    std::fprintf(file, "id,glucose,insulin,specific insulin,C-peptide\n");
    for (long k = 1; k <= rows; ++k) {
        const std::string g = Draw(rng, Glucose, cohort.formats[0]);
        const std::string i = Draw(rng, Hormones[0], cohort.formats[1]);
        const std::string si = Draw(rng, Hormones[1], cohort.formats[2]);
        const std::string c = Draw(rng, Hormones[2], cohort.formats[3]);
        std::fprintf(file, "%ld,%s,%s,%s,%s\n", k, g.c_str(), i.c_str(), si.c_str(), c.c_str());
    }
    std::fclose(file);
}

struct RunFigures {
    double seconds;     // wall clock
    double cpuSeconds;  // user and system time of the tool
    long peakKilobytes;
};

// Runs vemra batch pinned to the first `cores` CPUs, output to /dev/null.
RunFigures RunBatch(const std::string& vemra, const std::string& input, const char* hormone, int cores) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int c = 0; c < cores; ++c) CPU_SET(c, &set);
        sched_setaffinity(0, sizeof set, &set);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 2);
        execl(vemra.c_str(), vemra.c_str(), "batch", input.c_str(), "-o", "/dev/null", "--hormone", hormone,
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

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--rows N] [--cohort tenth|whole|distinct]... [--hormone NAME]... [--vemra PATH]... "
                 "[--keep DIR]\n",
                 program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long rows = 1000000;
    std::vector<const Cohort*> cohorts;
    std::vector<const char*> hormones;
    std::vector<std::string> builds;
    std::string keep;
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg = argv[k];
        const bool valued = k + 1 < argc;
        if (arg == "--rows" && valued) {
            rows = std::atol(argv[++k]);
        } else if (arg == "--cohort" && valued) {
            const std::string_view name = argv[++k];
            const auto* found =
                std::find_if(std::begin(Cohorts), std::end(Cohorts), [&](const Cohort& c) { return c.name == name; });
            if (found == std::end(Cohorts)) return Usage(argv[0]);
            cohorts.push_back(found);
        } else if (arg == "--hormone" && valued) {
            hormones.push_back(argv[++k]);
        } else if (arg == "--vemra" && valued) {
            builds.push_back(argv[++k]);
        } else if (arg == "--keep" && valued) {
            keep = argv[++k];
        } else {
            return Usage(argv[0]);
        }
    }
    if (cohorts.empty())
        for (const Cohort& cohort : Cohorts) cohorts.push_back(&cohort);
    if (hormones.empty()) hormones.assign(std::begin(HormoneOptions), std::end(HormoneOptions));
    if (builds.empty()) builds.push_back(VEMRA_BINARY);

    char directory[] = "/tmp/vemra-bench-XXXXXX";
    const std::string folder = keep.empty() ? std::string(mkdtemp(directory)) : keep;
    std::printf("vemra batch on %ld rows, output to /dev/null\n", rows);
    for (std::size_t b = 0; b < builds.size(); ++b) std::printf("build %zu: %s\n", b + 1, builds[b].c_str());
    std::printf("%-9s %-17s %5s %14s %14s %9s %14s %11s\n", "cohort", "hormone", "build", "1 core rows/s",
                "2 cores rows/s", "speed-up", "peak RSS (MB)", "CPU us/row");
    for (const Cohort* cohort : cohorts) {
        const std::string input = folder + "/cohort-" + cohort->name + ".csv";
        Generate(input, rows, *cohort);
        for (const char* hormone : hormones)
            for (std::size_t b = 0; b < builds.size(); ++b) {
                const RunFigures one = RunBatch(builds[b], input, hormone, 1);
                const RunFigures two = RunBatch(builds[b], input, hormone, 2);
                std::printf("%-9s %-17s %5zu %14.0f %14.0f %9.2f %14.1f %11.2f\n", cohort->name, hormone, b + 1,
                            rows / one.seconds, rows / two.seconds, one.seconds / two.seconds,
                            std::max(one.peakKilobytes, two.peakKilobytes) / 1024.0, one.cpuSeconds / rows * 1e6);
                std::fflush(stdout);
            }
        if (keep.empty()) std::remove(input.c_str());
    }
    for (const Cohort* cohort : cohorts) std::printf("%-9s %s\n", cohort->name, cohort->description);
    std::printf(
        "(CPU us/row: user and system time of the one-core run; the machine's other load does not change it)\n");
    if (keep.empty()) rmdir(folder.c_str());
    return 0;
}
