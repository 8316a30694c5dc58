/*
 * Checks the bytes of a compiled message catalogue once, then answers lookups from a sorted list
 * of views. Read settles the byte order from the first word, holds both tables and then each
 * string against the size of the bytes, and keeps one entry per pair. Find, FindForm and Header go
 * through EntryOf, whose binary search relies on the order that Read has enforced. No text is
 * copied: the views handed out point into the caller's bytes and last only as long as those do.
 */
#include "engine/rules/MoCatalogue.h"

#include <algorithm>

namespace vemra::rules {
namespace {

constexpr std::uint32_t Magic = 0x950412de;
constexpr std::uint32_t SwappedMagic = 0xde120495;
constexpr std::size_t HeaderWords = 7;
constexpr std::size_t WordSize = 4;
constexpr std::size_t PairSize = 2 * WordSize;
// Revisions 0.0 and 0.1 share the tables read here.
constexpr std::uint32_t MajorRevisionShift = 16;
constexpr char PluralSeparator = '\0';

// Words of the catalogue's own byte order.
class Words {
public:
    Words(std::span<const std::uint8_t> bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    // Does no bounds check of its own: BigEndian's size test covers the header words and TableFits
    // the pairs. Putting the word together byte by byte makes it independent of alignment and of
    // the machine's own byte order.
    std::uint32_t At(std::size_t offset) const {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < WordSize; ++k) {
            const std::size_t shift = 8 * (bigEndian_ ? WordSize - 1 - k : k);
            word |= static_cast<std::uint32_t>(bytes_[offset + k]) << shift;
        }
        return word;
    }

    // The string a (length, offset) pair at `pair` names; nothing when it
    // runs past the bytes.
    std::optional<std::string_view> StringAt(std::size_t pair) const {
        const std::uint64_t length = At(pair);
        const std::uint64_t offset = At(pair + WordSize);
        // Both numbers are widened from 32 bits, so the sum cannot wrap round and pass as small.
        if (offset + length > bytes_.size()) return std::nullopt;
        return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + offset, length);
    }

private:
    std::span<const std::uint8_t> bytes_;
    bool bigEndian_;
};

std::optional<bool> BigEndian(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < HeaderWords * WordSize) return std::nullopt;
    // A big-endian catalogue starts with the bytes 95 04 12 de, which read as little-endian give
    // 0xde120495, the swapped constant.
    const std::uint32_t little = Words(bytes, false).At(0);
    if (little == Magic) return false;
    if (little == SwappedMagic) return true;
    return std::nullopt;
}

bool TableFits(std::uint64_t offset, std::uint64_t count, std::size_t size) {
    return offset + count * PairSize <= size;
}

std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find(PluralSeparator));
}

}  // namespace

std::optional<MoCatalogue> MoCatalogue::Read(std::span<const std::uint8_t> bytes) {
    const std::optional<bool> bigEndian = BigEndian(bytes);
    if (!bigEndian) return std::nullopt;
    const Words words(bytes, *bigEndian);
    // The major revision is the upper half of the word: 0x00000001 passes, 0x00010000 is refused.
    if (words.At(WordSize) >> MajorRevisionShift != 0) return std::nullopt;
    const std::uint64_t count = words.At(2 * WordSize);
    const std::uint64_t originals = words.At(3 * WordSize);
    const std::uint64_t translations = words.At(4 * WordSize);
    if (!TableFits(originals, count, bytes.size()) || !TableFits(translations, count, bytes.size()))
        return std::nullopt;
    MoCatalogue catalogue;
    // Comes after TableFits, which limits the count to an eighth of the bytes' size, so a damaged
    // count cannot ask for a huge reserve.
    catalogue.entries_.reserve(count);
    for (std::uint64_t k = 0; k < count; ++k) {
        const auto original = words.StringAt(originals + k * PairSize);
        const auto translation = words.StringAt(translations + k * PairSize);
        if (!original || !translation) return std::nullopt;
        const Entry entry{UpToNul(*original), *translation};
        // Strictly ascending, so a duplicate original is refused as well as one out of order. The
        // comparison is of the text up to the first NUL, the same key that EntryOf searches by.
        if (!catalogue.entries_.empty() && !(catalogue.entries_.back().original < entry.original)) return std::nullopt;
        catalogue.entries_.push_back(entry);
    }
    return catalogue;
}

const MoCatalogue::Entry* MoCatalogue::EntryOf(std::string_view original) const {
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), original,
                                        [](const Entry& entry, std::string_view key) { return entry.original < key; });
    return found != entries_.end() && found->original == original ? &*found : nullptr;
}

std::optional<std::string_view> MoCatalogue::Find(std::string_view original) const {
    return FindForm(original, 0);
}

std::optional<std::string_view> MoCatalogue::FindForm(std::string_view original, std::size_t index) const {
    const Entry* entry = EntryOf(original);
    if (!entry) return std::nullopt;
    std::string_view forms = entry->translation;
    // Drops one form and its NUL per step: for "a\0b\0c" and index 1, "b\0c" is left and the form
    // is "b"; index 3 finds no third NUL and gives nothing.
    for (std::size_t k = 0; k < index; ++k) {
        const std::size_t end = forms.find(PluralSeparator);
        if (end == std::string_view::npos) return std::nullopt;
        forms.remove_prefix(end + 1);
    }
    const std::string_view form = UpToNul(forms);
    if (form.empty()) return std::nullopt;
    return form;
}

std::string_view MoCatalogue::Header() const {
    const Entry* header = EntryOf({});
    return header ? header->translation : std::string_view{};
}

}  // namespace vemra::rules
