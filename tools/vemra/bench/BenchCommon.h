// What the batch benchmarks share: a clinic's values drawn at random, and a
// command run pinned to a few processors with its time and peak memory.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vemra::bench {

// An accepted range, and where a clinic's fasting values gather: the median
// and the spread of a log-normal distribution (as the Python benchmarks' lab values).
struct Range {
    double lower, upper;
    double typical, spread;
};
inline constexpr Range Glucose{3, 25, 5.5, 0.18};
inline constexpr Range Hormones[] = {{20, 400, 60, 0.5}, {20, 300, 45, 0.5}, {0.2, 3.5, 0.8, 0.5}};

inline double DrawValue(std::mt19937_64& rng, const Range& range, bool clustered) {
    if (!clustered) return std::uniform_real_distribution<double>(range.lower, range.upper)(rng);
    return std::lognormal_distribution<double>(std::log(range.typical), range.spread)(rng);
}

// A value drawn and printed with `format`; one that rounds outside the range
// is drawn again.
inline std::string Draw(std::mt19937_64& rng, const Range& range, const char* format, bool clustered) {
    for (;;) {
        char text[32];
        std::snprintf(text, sizeof text, format, DrawValue(rng, range, clustered));
        const double value = std::strtod(text, nullptr);
        if (value >= range.lower && value <= range.upper) return text;
    }
}

struct RunFigures {
    double seconds;      // wall clock
    double cpuSeconds;   // user and system time of the command and the children it waited for
    long peakKilobytes;  // the largest of those processes at its peak
    long treeKilobytes;  // the command and its children together, sampled while it ran
};

// The first `count` of the processors this process may run on.
inline cpu_set_t FirstUsableCpus(int count) {
    cpu_set_t usable;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    if (sched_getaffinity(0, sizeof usable, &usable) != 0) {
        for (int c = 0; c < count; ++c) CPU_SET(c, &chosen);
        return chosen;
    }
    for (int c = 0; c < CPU_SETSIZE && CPU_COUNT(&chosen) < count; ++c)
        if (CPU_ISSET(c, &usable)) CPU_SET(c, &chosen);
    return chosen;
}

// Resident kilobytes of a process, 0 once it is gone.
inline long ResidentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// The parent of a process, from its stat line (after the parenthesised name).
inline pid_t ParentOf(const char* pid) {
    std::ifstream stat(std::string("/proc/") + pid + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos || end + 4 >= line.size()) return 0;
    return static_cast<pid_t>(std::atol(line.c_str() + end + 4));
}

// Resident kilobytes of a process and its children.
inline long TreeKilobytes(pid_t root) {
    long total = ResidentKilobytes(root);
    DIR* proc = opendir("/proc");
    if (!proc) return total;
    while (const dirent* entry = readdir(proc))
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9' && ParentOf(entry->d_name) == root)
            total += ResidentKilobytes(static_cast<pid_t>(std::atol(entry->d_name)));
    closedir(proc);
    return total;
}

// Runs `command` pinned to the first `cores` usable processors, its output
// and messages to /dev/null. Exits when it fails.
inline RunFigures RunMeasured(const std::vector<std::string>& command, int cores) {
    constexpr auto SampleEvery = std::chrono::milliseconds(20);
    const cpu_set_t set = FirstUsableCpus(cores);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        sched_setaffinity(0, sizeof set, &set);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    std::atomic<bool> done{false};
    long tree = 0;
    std::thread sampler([&] {
        while (!done) {
            tree = std::max(tree, TreeKilobytes(child));
            std::this_thread::sleep_for(SampleEvery);
        }
    });
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    sampler.join();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", command[0].c_str(), status);
        std::exit(1);
    }
    const double cpu =
        usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
    return {seconds, cpu, usage.ru_maxrss, std::max(tree, usage.ru_maxrss)};
}

// The run of median wall-clock time.
inline RunFigures Median(std::vector<RunFigures> runs) {
    std::sort(runs.begin(), runs.end(), [](const RunFigures& a, const RunFigures& b) { return a.seconds < b.seconds; });
    return runs[runs.size() / 2];
}

}  // namespace vemra::bench
