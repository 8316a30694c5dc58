/*
 * Runs the same two forward calculations twice through one ForwardCache and requires the repeated
 * answers to equal the fresh ones.
 */
#include "engine/ForwardCache.h"

#include <gtest/gtest.h>

namespace vemra {
namespace {

TEST(ForwardCache, CachedResultsEqualFreshOnes) {
    ForwardCache cache;
    EngineState state{};
    for (int pass = 0; pass < 2; ++pass) {
        const ForwardOutcome outcome = cache.Calculate(state, 5.0, 60, HormoneKind::Insulin);
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.percentB, 102.8);
        EXPECT_EQ(outcome.percentS, 89.2);
        const ForwardOutcome other = cache.Calculate(state, 5.0, 60, HormoneKind::SpecificInsulin);
        double b, s;
        EXPECT_EQ(other.code, CalcForward(5.0, 60, HormoneKind::SpecificInsulin, b, s));
        EXPECT_EQ(other.percentB, b);
    }
    // The first pass misses twice and the second hits twice; a key without the hormone kind would
    // already hit in the first pass.
    EXPECT_EQ(cache.Hits(), 2u);
}

}  // namespace
}  // namespace vemra
