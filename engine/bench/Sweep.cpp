// Every input the calculator accepts, through the engine, with the outputs
// printed to 17 significant digits so that two builds of the engine can be
// compared digit for digit.
//
//   engine_sweep OUT.txt [--random N] [--jobs N]
//
// The inputs are those of SweepCases.h (N random ones, default 300,000). Each
// line holds the inputs, the result code, the rounded outputs, the last steady
// state's raw glucose and hormone (a fingerprint of the solver's last step) and
// the number of steady-state solves the call took.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/UsableCores.h"
#include "engine/bench/SweepCases.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: engine_sweep OUT.txt [--random N] [--jobs N]\n");
        return 2;
    }
    long randomCount = vemra::sweep::DefaultRandomCount;
    auto jobs = static_cast<unsigned>(vemra::UsableCores());
    for (int k = 2; k + 1 < argc; k += 2) {
        if (std::strcmp(argv[k], "--random") == 0) randomCount = std::atol(argv[k + 1]);
        if (std::strcmp(argv[k], "--jobs") == 0) jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[k + 1])));
    }
    const vemra::sweep::Cases cases(randomCount);
    std::vector<std::string> lines(cases.Size());
    std::atomic<size_t> cursor{0};
    constexpr size_t Chunk = 1024;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    std::vector<std::uint64_t> calls(jobs);
    for (unsigned w = 0; w < jobs; ++w)
        threads.emplace_back([&, w] {
            vemra::EngineState state;
            for (size_t first; (first = cursor.fetch_add(Chunk)) < cases.Size();)
                for (size_t k = first; k < std::min(first + Chunk, cases.Size()); ++k) {
                    const vemra::sweep::Input input = cases.At(k);
                    lines[k] = vemra::sweep::Line(input, vemra::sweep::Evaluate(state, input));
                }
            calls[w] = state.counters.steadyStateCalls;
        });
    for (std::thread& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "engine_sweep: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    for (const std::string& line : lines) std::fputs(line.c_str(), out);
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "engine_sweep: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::uint64_t total = 0;
    for (std::uint64_t c : calls) total += c;
    std::printf("%zu inputs, %u workers, %.1f s, %.4f steady states per call\n", cases.Size(), jobs, seconds,
                static_cast<double>(total) / static_cast<double>(cases.Size()));
    return 0;
}
