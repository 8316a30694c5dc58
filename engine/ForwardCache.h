// A memo of forward calculations shared by threads: cohorts repeat the same
// lab values many times, and each pair then costs one calculation.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/Engine.h"

namespace vemra {

// %B and %S of one forward calculation, or the engine's code.
struct ForwardOutcome {
    int code;
    double percentB;
    double percentS;
};

// Engine results of exact inputs, shared by the workers.
// Sized to hold every pair a cohort reported at the labs' finest precision can
// hold (glucose by 0.1 mmol/l times insulin by 0.1 pmol/l: 221 x 3801 pairs),
// 32 bytes a pair in memory that is touched only where pairs land; safe to use
// from several threads.
class ForwardCache {
public:
    ForwardCache();
    ~ForwardCache();
    ForwardCache(const ForwardCache&) = delete;
    ForwardCache& operator=(const ForwardCache&) = delete;
    // The engine's answer for these inputs, calculated in `state` when not remembered.
    ForwardOutcome Calculate(EngineState& state, double glucose, double hormone, HormoneKind kind);
    std::uint64_t Hits() const;

private:
    struct Entry;
    struct Stripe;
    struct FreeEntries {
        void operator()(Entry* entries) const;
    };
    std::unique_ptr<Entry[], FreeEntries> entries_;
    std::unique_ptr<Stripe[]> stripes_;
};

}  // namespace vemra
