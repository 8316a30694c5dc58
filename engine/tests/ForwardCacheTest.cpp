#include "engine/ForwardCache.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vemra {
namespace {

TEST(ForwardCache, CachedResultsEqualFreshOnes) {
    ForwardCache cache;
    EngineState state{};
    for (int pass = 0; pass < 2; ++pass) {
        const std::uint64_t callsBefore = state.counters.steadyStateCalls;
        const ForwardOutcome outcome = cache.Calculate(state, 5.0, 60, HormoneKind::Insulin);
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.percentB, 102.8);
        EXPECT_EQ(outcome.percentS, 89.2);
        const ForwardOutcome other = cache.Calculate(state, 5.0, 60, HormoneKind::SpecificInsulin);
        double b, s;
        EXPECT_EQ(other.code, CalcForward(5.0, 60, HormoneKind::SpecificInsulin, b, s));
        EXPECT_EQ(other.percentB, b);
        // The second pass is remembered: no steady state is solved.
        if (pass == 1) {
            EXPECT_EQ(state.counters.steadyStateCalls, callsBefore);
        }
    }
}

// Many threads on few pairs, every answer checked against a fresh calculation.
// In the full table the pairs are read, without a lock, while other threads
// write their neighbours. In a table of one set they evict each other all the
// time; they are pairs the engine refuses at once, with one of two answers
// (glucose above its limit, a hormone that is not positive), so that writers
// are at work all the time and a reader that took half of one entry and half
// of another would see the other pair's answer.
struct StressCase {
    const char* name;
    int setBits;
    int pairs;
    bool refused;
};
class ForwardCacheStress : public testing::TestWithParam<StressCase> {};

TEST_P(ForwardCacheStress, EveryAnswerIsThatOfItsOwnPair) {
    struct Pair {
        double glucose, hormone;
        HormoneKind kind;
        ForwardOutcome fresh;
    };
    std::vector<Pair> pairs;
    for (int p = 0; p < GetParam().pairs; ++p) {
        Pair pair{4.0 + 0.1 * p, 40.0 + 7 * p, p % 3 == 2 ? HormoneKind::CPeptide : HormoneKind::Insulin, {}};
        if (pair.kind == HormoneKind::CPeptide) pair.hormone = 0.5 + 0.01 * p;
        if (GetParam().refused)
            pair = p % 2 ? Pair{30.0 + p, 60, HormoneKind::Insulin, {}} : Pair{5.0, -1.0 - p, HormoneKind::Insulin, {}};
        pair.fresh.code = CalcForward(pair.glucose, pair.hormone, pair.kind, pair.fresh.percentB, pair.fresh.percentS);
        pairs.push_back(pair);
    }
    ForwardCache cache(GetParam().setBits);
    constexpr int Threads = 12;
    constexpr int CallsPerThread = 20000;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            EngineState state{};
            for (int call = 0; call < CallsPerThread; ++call) {
                const Pair& pair = pairs[(call * 5 + t) % pairs.size()];
                const ForwardOutcome got = cache.Calculate(state, pair.glucose, pair.hormone, pair.kind);
                if (got.code != pair.fresh.code || got.percentB != pair.fresh.percentB ||
                    got.percentS != pair.fresh.percentS)
                    ++wrong;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ForwardCacheStress,
                         testing::Values(StressCase{"FewPairsInTheFullTable", ForwardCache::DefaultSetBits, 24, false},
                                         StressCase{"PairsThatEvictEachOther", 0, 7, true}),
                         [](const testing::TestParamInfo<StressCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vemra
