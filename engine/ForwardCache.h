// A memo of forward calculations shared by threads: cohorts repeat the same
// lab values many times, and each pair then costs one calculation.
#pragma once

#include <cstdint>
#include <cstdlib>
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
// from several threads. A remembered pair is read without a lock, so that
// workers on the same few pairs do not wait for each other; only a new pair
// takes one, to be written.
class ForwardCache {
public:
    // 2^18 sets of four pairs; fewer (down to one set, `setBits` 0) only to
    // make pairs evict each other.
    static constexpr int DefaultSetBits = 18;
    explicit ForwardCache(int setBits = DefaultSetBits);
    ~ForwardCache();
    ForwardCache(const ForwardCache&) = delete;
    ForwardCache& operator=(const ForwardCache&) = delete;
    // The engine's answer for these inputs, calculated in `state` when not remembered.
    ForwardOutcome Calculate(EngineState& state, double glucose, double hormone, HormoneKind kind);

private:
    struct Entry;
    struct Key;
    struct Stripe;
    struct Free {
        void operator()(void* memory) const { std::free(memory); }
    };
    enum class Lookup { Found, Absent, WriterAtWork };
    Lookup TryFind(std::size_t set, const Key& key, Entry& entry) const;
    Lookup Find(std::size_t set, const Key& key, Entry& entry) const;
    void ReadSetLocked(std::size_t set, Entry* ways) const;
    void WriteSetLocked(std::size_t set, const Entry* ways);

    std::size_t setMask_;
    std::unique_ptr<std::uint64_t[], Free> words_;      // the entries, four words each
    std::unique_ptr<std::uint32_t[], Free> sequences_;  // per set: odd while a writer is at work
    std::unique_ptr<Stripe[]> stripes_;
};

}  // namespace vemra
