// The native side of the page's sweep comparison (sweep-compare.mjs):
//   web_sweep_native digests RANDOM CHUNK   one digest per CHUNK inputs, in hex, a line each
//   web_sweep_native lines RANDOM FIRST COUNT   the lines of those inputs, as the sweep prints them
// over the sweep's cases with RANDOM random inputs, on every core this process may use.
#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/UsableCores.h"
#include "engine/bench/SweepCases.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: web_sweep_native digests RANDOM CHUNK | lines RANDOM FIRST COUNT\n");
    return 2;
}

int PrintDigests(const vemra::sweep::Cases& cases, std::size_t chunk) {
    const std::size_t chunks = (cases.Size() + chunk - 1) / chunk;
    std::vector<std::uint64_t> digests(chunks);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < vemra::UsableCores(); ++w)
        threads.emplace_back([&] {
            vemra::EngineState state;
            for (std::size_t c; (c = next.fetch_add(1)) < chunks;) {
                vemra::sweep::Digest digest;
                for (std::size_t k = c * chunk; k < std::min(cases.Size(), (c + 1) * chunk); ++k) {
                    const vemra::sweep::Input input = cases.At(k);
                    digest.Add(input, vemra::sweep::Evaluate(state, input));
                }
                digests[c] = digest.Value();
            }
        });
    for (std::thread& t : threads) t.join();
    for (std::uint64_t d : digests) std::printf("%016" PRIx64 "\n", d);
    return 0;
}

int PrintLines(const vemra::sweep::Cases& cases, std::size_t first, std::size_t count) {
    vemra::EngineState state;
    for (std::size_t k = first; k < std::min(cases.Size(), first + count); ++k) {
        const vemra::sweep::Input input = cases.At(k);
        std::fputs(vemra::sweep::Line(input, vemra::sweep::Evaluate(state, input)).c_str(), stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "digests") == 0 && std::atol(argv[3]) > 0)
        return PrintDigests(vemra::sweep::Cases(std::atol(argv[2])), std::strtoul(argv[3], nullptr, 10));
    if (argc == 5 && std::strcmp(argv[1], "lines") == 0)
        return PrintLines(vemra::sweep::Cases(std::atol(argv[2])), std::strtoul(argv[3], nullptr, 10),
                          std::strtoul(argv[4], nullptr, 10));
    return Usage();
}
