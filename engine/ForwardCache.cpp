#include "engine/ForwardCache.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace vemra {
namespace {

constexpr std::size_t CacheWays = 4;
constexpr std::size_t CacheSets = 1 << 18;  // 4 x 262144 entries of 32 bytes, 32 MB at most
constexpr std::size_t CacheStripes = 256;

std::uint64_t Bits(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// Spreads every input bit over the whole word (the 64-bit finalizer of
// MurmurHash3): whole numbers such as 60.0 have dozens of zero low bits.
std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
}

}  // namespace

// One remembered calculation. %B and %S are kept as whole tenths (the engine
// rounds them to one decimal), which halves the entry; an outcome that does
// not come back bit for bit from tenths is not remembered.
struct ForwardCache::Entry {
    std::uint64_t glucoseBits;
    std::uint64_t hormoneBits;
    std::int32_t percentBTenths;
    std::int32_t percentSTenths;
    std::int16_t code;
    std::int8_t kind;
    std::uint8_t state;  // bit 7: used; bits 0-6: the set's next victim (first way only)
};

namespace {

constexpr std::uint8_t EntryUsed = 0x80;
constexpr double TenthsPerUnit = 10.0;

// `value` as whole tenths, when they give `value` back exactly.
bool ToTenths(double value, std::int32_t& tenths) {
    const double scaled = std::nearbyint(value * TenthsPerUnit);
    if (!(std::fabs(scaled) < 2147483647.0)) return false;
    tenths = static_cast<std::int32_t>(scaled);
    return tenths / TenthsPerUnit == value;
}

}  // namespace

void ForwardCache::FreeEntries::operator()(Entry* entries) const {
    std::free(entries);
}

// A lock and a hit count per share of the sets, each on a cache line of its
// own, so that workers on different sets do not slow each other down.
struct alignas(64) ForwardCache::Stripe {
    std::mutex mutex;
    std::uint64_t hits = 0;
};

// Zeroed by the system page by page as pairs land: an all-zero entry is unused.
ForwardCache::ForwardCache()
    : entries_(static_cast<Entry*>(std::calloc(CacheSets * CacheWays, sizeof(Entry)))),
      stripes_(new Stripe[CacheStripes]) {
    static_assert(sizeof(Entry) == 32);
    if (!entries_) throw std::bad_alloc();
}
ForwardCache::~ForwardCache() = default;

std::uint64_t ForwardCache::Hits() const {
    std::uint64_t hits = 0;
    for (std::size_t k = 0; k < CacheStripes; ++k) {
        std::lock_guard lock(stripes_[k].mutex);
        hits += stripes_[k].hits;
    }
    return hits;
}

ForwardOutcome ForwardCache::Calculate(EngineState& state, double glucose, double hormone, HormoneKind kind) {
    const std::uint64_t g = Bits(glucose);
    const std::uint64_t h = Bits(hormone);
    const auto k = static_cast<std::int8_t>(kind);
    const std::size_t set = Mix(g ^ Mix(h ^ Mix(static_cast<std::uint64_t>(k + 2)))) & (CacheSets - 1);
    Entry* const ways = &entries_[set * CacheWays];
    auto holds = [&](const Entry& entry) {
        return (entry.state & EntryUsed) && entry.glucoseBits == g && entry.hormoneBits == h && entry.kind == k;
    };
    Stripe& stripe = stripes_[set % CacheStripes];
    std::mutex& mutex = stripe.mutex;
    {
        std::lock_guard lock(mutex);
        for (std::size_t w = 0; w < CacheWays; ++w)
            if (holds(ways[w])) {
                ++stripe.hits;
                return {ways[w].code, ways[w].percentBTenths / TenthsPerUnit, ways[w].percentSTenths / TenthsPerUnit};
            }
    }
    ForwardOutcome outcome{};
    outcome.code = CalcForward(state, glucose, hormone, kind, outcome.percentB, outcome.percentS);
    Entry entry{g, h, 0, 0, static_cast<std::int16_t>(outcome.code), k, EntryUsed};
    if (entry.code != outcome.code || !ToTenths(outcome.percentB, entry.percentBTenths) ||
        !ToTenths(outcome.percentS, entry.percentSTenths))
        return outcome;
    std::lock_guard lock(mutex);
    // A free way, else the ways in turn: the set's first way names the next victim.
    std::size_t victim = CacheWays;
    for (std::size_t w = 0; w < CacheWays && victim == CacheWays; ++w)
        if (!(ways[w].state & EntryUsed) || holds(ways[w])) victim = w;
    const std::uint8_t next = ways[0].state & ~EntryUsed;
    if (victim == CacheWays) victim = next % CacheWays;
    ways[victim] = entry;
    ways[0].state = static_cast<std::uint8_t>((ways[0].state & EntryUsed) | ((next + 1) % CacheWays));
    return outcome;
}

}  // namespace vemra
