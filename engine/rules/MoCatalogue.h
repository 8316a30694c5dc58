// A compiled message catalogue (the GNU .mo format) read from bytes in
// memory: a header of seven 32-bit words in either byte order, then two
// tables of (length, offset) pairs, the originals sorted by their bytes and
// their translations in the same order. A text with a context is held as
// "context\x04text"; a plural's original is "singular\0plural" and its
// translation the forms, each ended by "\0".
//
// Reading checks every offset against the bytes and the originals' order, so
// that any bytes either give a catalogue or none; a lookup is a binary search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vemra::rules {

class MoCatalogue {
public:
    // The catalogue in the bytes, which must outlive it; nothing when they
    // are not a well-formed catalogue.
    static std::optional<MoCatalogue> Read(std::span<const std::uint8_t> bytes);

    // The translation of an original (its singular for a plural), the first
    // form for a plural; nothing when the catalogue has none or it is empty.
    std::optional<std::string_view> Find(std::string_view original) const;

    // Plural form `index` of an original's translation; nothing when there
    // is no such form.
    std::optional<std::string_view> FindForm(std::string_view original, std::size_t index) const;

    // The translation of the empty original: the catalogue's header.
    std::string_view Header() const;

    // Entries, the header among them.
    std::size_t Size() const { return entries_.size(); }

private:
    struct Entry {
        std::string_view original;     // up to the first NUL
        std::string_view translation;  // all forms, NUL-separated
    };
    const Entry* EntryOf(std::string_view original) const;

    std::vector<Entry> entries_;
};

}  // namespace vemra::rules
