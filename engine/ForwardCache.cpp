#include "engine/ForwardCache.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace vemra {
namespace {

constexpr std::size_t CacheWays = 4;  // 4 x 2^18 entries of 32 bytes: 32 MB at most
constexpr std::size_t CacheStripes = 256;
constexpr std::size_t EntryWords = 4;
constexpr std::size_t SetWords = CacheWays * EntryWords;
// Lock-free reads of a set that a writer is changing, before the reader waits
// for the writer's lock instead.
constexpr int ReadAttempts = 4;
// The sequence of a set that no writer has touched yet.
constexpr std::uint32_t NeverWritten = 0;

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

template <typename T>
T* Zeroed(std::size_t count) {
    auto* memory = static_cast<T*>(std::calloc(count, sizeof(T)));
    if (!memory) throw std::bad_alloc();
    return memory;
}

}  // namespace

// One remembered calculation. %B and %S are kept as whole tenths (the engine
// rounds them to one decimal), which halves the entry; an outcome that does
// not come back bit for bit from tenths is not remembered. In the table an
// entry is four words, each read and written as one atomic word.
struct ForwardCache::Entry {
    std::uint64_t glucoseBits;
    std::uint64_t hormoneBits;
    std::int32_t percentBTenths;
    std::int32_t percentSTenths;
    std::int16_t code;
    std::int8_t kind;
    std::uint8_t state;  // bit 7: used; bits 0-6: the set's next victim (first way only)
    std::uint32_t unused;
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

// The lock of the writers of a share of the sets, on a cache line of its own.
struct alignas(64) ForwardCache::Stripe {
    std::mutex mutex;
};

// Zeroed by the system page by page as pairs land: an all-zero entry is unused.
ForwardCache::ForwardCache(int setBits)
    : setMask_((std::size_t{1} << setBits) - 1),
      words_(Zeroed<std::uint64_t>((setMask_ + 1) * SetWords)),
      sequences_(Zeroed<std::uint32_t>(setMask_ + 1)),
      stripes_(new Stripe[CacheStripes]) {
    static_assert(sizeof(Entry) == EntryWords * sizeof(std::uint64_t));
}
ForwardCache::~ForwardCache() = default;

// The inputs an entry is remembered for.
struct ForwardCache::Key {
    std::uint64_t glucoseBits;
    std::uint64_t hormoneBits;
    std::int8_t kind;
    bool HeldBy(const Entry& entry) const {
        return (entry.state & EntryUsed) && entry.glucoseBits == glucoseBits && entry.hormoneBits == hormoneBits &&
               entry.kind == kind;
    }
};

namespace {

// An entry's words, each read or written as one atomic word: readers take no
// lock, so a plain access would be a data race.
void LoadWords(std::uint64_t* source, std::uint64_t* words, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k)
        words[k] = std::atomic_ref<std::uint64_t>(source[k]).load(std::memory_order_relaxed);
}

}  // namespace

// A sequence lock per set: a writer makes the set's sequence odd, changes the
// words and makes it even again; a reader that saw the same even sequence
// before and after its reads has read what one writer left. A flag alone
// would let a reader take half of an evicted entry and half of its successor.
//
// A set whose sequence is still 0 has never been written: it is empty, and its
// words are not read. Their page is then first touched by the set's first
// writer, and the system gives it a page of its own at once. Read first, it
// would get the shared zero page, and the first write would replace that page
// and make every core that runs a thread of the process forget it: on a busy
// table, thousands of such interruptions of every worker.
ForwardCache::Lookup ForwardCache::TryFind(std::size_t set, const Key& key, Entry& entry) const {
    std::atomic_ref<std::uint32_t> sequence(sequences_[set]);
    const std::uint32_t before = sequence.load(std::memory_order_acquire);
    if (before == NeverWritten) return Lookup::Absent;
    if (before & 1) return Lookup::WriterAtWork;
    Lookup lookup = Lookup::Absent;
    for (std::size_t w = 0; w < CacheWays && lookup == Lookup::Absent; ++w) {
        std::uint64_t words[EntryWords];
        LoadWords(&words_[(set * CacheWays + w) * EntryWords], words, EntryWords);
        std::memcpy(static_cast<void*>(&entry), words, sizeof words);
        if (key.HeldBy(entry)) lookup = Lookup::Found;
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    return sequence.load(std::memory_order_relaxed) == before ? lookup : Lookup::WriterAtWork;
}

// Without a lock, unless a writer keeps changing the set: then after its lock.
ForwardCache::Lookup ForwardCache::Find(std::size_t set, const Key& key, Entry& entry) const {
    for (int attempt = 0; attempt < ReadAttempts; ++attempt) {
        const Lookup lookup = TryFind(set, key, entry);
        if (lookup != Lookup::WriterAtWork) return lookup;
    }
    std::lock_guard lock(stripes_[set % CacheStripes].mutex);
    return TryFind(set, key, entry);  // no writer can be at work now
}

// Under the set's stripe lock, so that no writer is at work. A set never
// written is not read (see TryFind).
void ForwardCache::ReadSetLocked(std::size_t set, Entry* ways) const {
    std::uint64_t words[SetWords] = {};
    if (std::atomic_ref<std::uint32_t>(sequences_[set]).load(std::memory_order_relaxed) != NeverWritten)
        LoadWords(&words_[set * SetWords], words, SetWords);
    std::memcpy(static_cast<void*>(ways), words, sizeof words);
}

// Under the set's stripe lock.
void ForwardCache::WriteSetLocked(std::size_t set, const Entry* ways) {
    std::atomic_ref<std::uint32_t> sequence(sequences_[set]);
    const std::uint32_t before = sequence.load(std::memory_order_relaxed);
    sequence.store(before + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    std::uint64_t words[SetWords];
    std::memcpy(words, static_cast<const void*>(ways), sizeof words);
    std::uint64_t* const target = &words_[set * SetWords];
    for (std::size_t k = 0; k < SetWords; ++k)
        std::atomic_ref<std::uint64_t>(target[k]).store(words[k], std::memory_order_relaxed);
    sequence.store(before + 2, std::memory_order_release);
}

ForwardOutcome ForwardCache::Calculate(EngineState& state, double glucose, double hormone, HormoneKind kind) {
    const Key key{Bits(glucose), Bits(hormone), static_cast<std::int8_t>(kind)};
    const std::size_t set =
        Mix(key.glucoseBits ^ Mix(key.hormoneBits ^ Mix(static_cast<std::uint64_t>(key.kind + 2)))) & setMask_;
    Entry found{};
    if (Find(set, key, found) == Lookup::Found)
        return {found.code, found.percentBTenths / TenthsPerUnit, found.percentSTenths / TenthsPerUnit};

    ForwardOutcome outcome{};
    outcome.code = CalcForward(state, glucose, hormone, kind, outcome.percentB, outcome.percentS);
    Entry entry{key.glucoseBits, key.hormoneBits, 0, 0, static_cast<std::int16_t>(outcome.code),
                key.kind,        EntryUsed,       0};
    if (entry.code != outcome.code || !ToTenths(outcome.percentB, entry.percentBTenths) ||
        !ToTenths(outcome.percentS, entry.percentSTenths))
        return outcome;
    std::lock_guard lock(stripes_[set % CacheStripes].mutex);
    Entry ways[CacheWays];
    ReadSetLocked(set, ways);
    // A free way, else the ways in turn: the set's first way names the next victim.
    std::size_t victim = CacheWays;
    for (std::size_t w = 0; w < CacheWays && victim == CacheWays; ++w)
        if (!(ways[w].state & EntryUsed) || key.HeldBy(ways[w])) victim = w;
    const std::uint8_t next = ways[0].state & ~EntryUsed;
    if (victim == CacheWays) victim = next % CacheWays;
    ways[victim] = entry;
    ways[0].state = static_cast<std::uint8_t>((ways[0].state & EntryUsed) | ((next + 1) % CacheWays));
    WriteSetLocked(set, ways);
    return outcome;
}

}  // namespace vemra
