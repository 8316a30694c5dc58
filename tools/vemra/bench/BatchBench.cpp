// Benchmark of `vemra batch` end to end (reading, calculating, writing):
// generates cohort CSVs, runs the tool on them for each hormone kind with one
// job on one core and with N jobs on N cores, and prints rows per second, the
// speed-up and the peak resident memory of the tool.
//
//   vemra_batch_bench [--rows N] [--cohort lab|tenth|whole|distinct]... [--hormone NAME]...
//                     [--vemra PATH]... [--jobs N] [--runs R] [--keep DIR]
//
// Cohorts: "lab" as a clinic's fasting samples are (clustered around typical
// values, glucose by 0.1 mmol/l, insulin in whole pmol/l: few distinct pairs,
// most rows remembered), "tenth" spread over the accepted ranges as labs report
// at their finest (glucose and insulin by 0.1, C-peptide by 0.01), "whole" with
// insulin and specific insulin in whole pmol/l, "distinct" with full-precision
// values, so that every row needs its own engine calculation. Each --vemra
// names a build of the tool to measure side by side with the others in the
// same run (default: this build's); the runs alternate between the builds.
// --jobs N (default 2) takes the first N of the processors this process may
// run on; --runs R (default 1) prints the median of R runs of each.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "BenchCommon.h"

namespace {

using namespace vemra::bench;

constexpr const char* HormoneOptions[] = {"insulin", "specific-insulin", "c-peptide"};

// How a cohort writes its values: printf formats of glucose and the three hormones.
struct Cohort {
    const char* name;
    const char* description;
    const char* formats[4];
    bool clustered;  // around the typical values, else spread evenly over the ranges
};
constexpr Cohort Cohorts[] = {
    {"lab",
     "fasting samples around typical values: glucose by 0.1, insulin whole pmol/l, C-peptide by 0.01",
     {"%.1f", "%.0f", "%.0f", "%.2f"},
     true},
    {"tenth", "lab precision: glucose, insulin by 0.1, C-peptide by 0.01", {"%.1f", "%.1f", "%.1f", "%.2f"}, false},
    {"whole", "insulin in whole pmol/l: glucose by 0.1, C-peptide by 0.01", {"%.1f", "%.0f", "%.0f", "%.2f"}, false},
    {"distinct", "full precision, all distinct", {"%.6f", "%.6f", "%.6f", "%.6f"}, false},
};

void Generate(const std::string& path, long rows, const Cohort& cohort) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::mt19937_64 rng(20261215);
    std::fprintf(file, "id,glucose,insulin,specific insulin,C-peptide\n");
    for (long k = 1; k <= rows; ++k) {
        const std::string g = Draw(rng, Glucose, cohort.formats[0], cohort.clustered);
        const std::string i = Draw(rng, Hormones[0], cohort.formats[1], cohort.clustered);
        const std::string si = Draw(rng, Hormones[1], cohort.formats[2], cohort.clustered);
        const std::string c = Draw(rng, Hormones[2], cohort.formats[3], cohort.clustered);
        std::fprintf(file, "%ld,%s,%s,%s,%s\n", k, g.c_str(), i.c_str(), si.c_str(), c.c_str());
    }
    std::fclose(file);
}

// Runs vemra batch pinned to the first `cores` usable CPUs (so with as many
// jobs), output to /dev/null.
RunFigures RunBatch(const std::string& vemra, const std::string& input, const char* hormone, int cores) {
    return RunMeasured({vemra, "batch", input, "-o", "/dev/null", "--hormone", hormone, "--no-progress"}, cores);
}

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--rows N] [--cohort lab|tenth|whole|distinct]... [--hormone NAME]... [--vemra PATH]... "
                 "[--jobs N] [--runs R] [--keep DIR]\n",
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
    int jobs = 2;
    int runs = 1;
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
        } else if (arg == "--jobs" && valued) {
            jobs = std::max(1, std::atoi(argv[++k]));
        } else if (arg == "--runs" && valued) {
            runs = std::max(1, std::atoi(argv[++k]));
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
    char manyHeader[32];
    std::snprintf(manyHeader, sizeof manyHeader, "%d jobs rows/s", jobs);
    std::printf("%-9s %-17s %5s %14s %14s %9s %14s %11s\n", "cohort", "hormone", "build", "1 job rows/s", manyHeader,
                "speed-up", "peak RSS (MB)", "CPU us/row");
    for (const Cohort* cohort : cohorts) {
        const std::string input = folder + "/cohort-" + cohort->name + ".csv";
        Generate(input, rows, *cohort);
        for (const char* hormone : hormones) {
            // Each build's runs, one job and `jobs` jobs in turn, the builds alternating.
            std::vector<std::vector<RunFigures>> one(builds.size()), many(builds.size());
            for (int run = 0; run < runs; ++run)
                for (std::size_t b = 0; b < builds.size(); ++b) {
                    one[b].push_back(RunBatch(builds[b], input, hormone, 1));
                    many[b].push_back(RunBatch(builds[b], input, hormone, jobs));
                }
            for (std::size_t b = 0; b < builds.size(); ++b) {
                const RunFigures single = Median(one[b]);
                const RunFigures parallel = Median(many[b]);
                std::printf("%-9s %-17s %5zu %14.0f %14.0f %9.2f %14.1f %11.2f\n", cohort->name, hormone, b + 1,
                            rows / single.seconds, rows / parallel.seconds, single.seconds / parallel.seconds,
                            std::max(single.peakKilobytes, parallel.peakKilobytes) / 1024.0,
                            single.cpuSeconds / rows * 1e6);
            }
            std::fflush(stdout);
        }
        if (keep.empty()) std::remove(input.c_str());
    }
    for (const Cohort* cohort : cohorts) std::printf("%-9s %s\n", cohort->name, cohort->description);
    std::printf("(CPU us/row: user and system time of the one-job run; the machine's other load does not change it)\n");
    if (keep.empty()) rmdir(folder.c_str());
    return 0;
}
