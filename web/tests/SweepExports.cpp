// The sweep's cases in the WebAssembly engine, for the page's sweep comparison
// (sweep-compare.mjs): the same cases and digests as web_sweep_native's, over
// the same engine objects as the page's module.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/bench/SweepCases.h"

namespace {

std::unique_ptr<vemra::sweep::Cases> cases;
std::string lines;

}  // namespace

extern "C" {

// Makes the cases with `randomCount` random inputs; returns how many there are.
int vemra_sweep_prepare(int randomCount) {
    cases = std::make_unique<vemra::sweep::Cases>(randomCount);
    return static_cast<int>(cases->Size());
}

// The digest of the inputs from `first`, `count` of them (fewer at the end),
// as its low and high 32 bits into out[0] and out[1].
void vemra_sweep_digest(int first, int count, std::uint32_t* out) {
    vemra::EngineState state;
    vemra::sweep::Digest digest;
    const std::size_t end = std::min(cases->Size(), static_cast<std::size_t>(first) + count);
    for (std::size_t k = first; k < end; ++k) {
        const vemra::sweep::Input input = cases->At(k);
        digest.Add(input, vemra::sweep::Evaluate(state, input));
    }
    out[0] = static_cast<std::uint32_t>(digest.Value());
    out[1] = static_cast<std::uint32_t>(digest.Value() >> 32);
}

// The lines of the inputs from `first`, `count` of them, as the sweep prints them.
const char* vemra_sweep_lines(int first, int count) {
    vemra::EngineState state;
    lines.clear();
    const std::size_t end = std::min(cases->Size(), static_cast<std::size_t>(first) + count);
    for (std::size_t k = first; k < end; ++k) {
        const vemra::sweep::Input input = cases->At(k);
        lines += vemra::sweep::Line(input, vemra::sweep::Evaluate(state, input));
    }
    return lines.c_str();
}
}
