/*
 * Builds small gettext catalogues in memory and checks that MoCatalogue reads the good ones and
 * refuses the damaged ones. Catalogue lays out a valid file in either byte order, writing its
 * numbers through PutWord. The corruption cases start from the same little-endian bytes and spoil
 * one thing, so their offsets depend on that layout. Where entries are looked up, the byte vector
 * stays in scope as long as the catalogue is used.
 */
#include "engine/rules/MoCatalogue.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"

namespace {

using vemra::rules::MoCatalogue;
using Bytes = std::vector<std::uint8_t>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Seven 32-bit words: magic, revision, count, the offsets of the two tables, then the size and
// offset of a hash table. A table entry is two words, a string's length and its offset.
constexpr std::size_t HeaderSize = 28;
constexpr std::size_t PairSize = 8;

void PutWord(Bytes& bytes, std::size_t at, std::uint32_t word, bool bigEndian) {
    // Big-endian puts the high byte first: 0x950412de starts with 0x95, and with 0xde otherwise.
    // Indexing is unchecked, so at + 4 must not exceed the size.
    for (std::size_t k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<std::uint8_t>(word >> (8 * (bigEndian ? 3 - k : k)));
}

// A catalogue as msgfmt lays it out: the header, the originals' table, the
// translations' table, then the strings, each ended by NUL.
Bytes Catalogue(const Pairs& pairs, bool bigEndian = false) {
    // The pairs are written in the order given, so the caller must pass them sorted by the bytes
    // of the original; the reader refuses an unsorted table.
    const std::size_t n = pairs.size();
    // For the six entries of Small the tables start at 28 and 76, and the strings at 124.
    const std::size_t originals = HeaderSize, translations = originals + n * PairSize;
    Bytes bytes(translations + n * PairSize, 0);
    // The words not set here, at 4, 20 and 24, stay zero: revision 0 and no hash table.
    PutWord(bytes, 0, 0x950412de, bigEndian);
    PutWord(bytes, 8, static_cast<std::uint32_t>(n), bigEndian);
    PutWord(bytes, 12, static_cast<std::uint32_t>(originals), bigEndian);
    PutWord(bytes, 16, static_cast<std::uint32_t>(translations), bigEndian);
    const auto add = [&](std::size_t table, std::size_t k, const std::string& text) {
        PutWord(bytes, table + k * PairSize, static_cast<std::uint32_t>(text.size()), bigEndian);
        // Must come before the text is appended, as the present size is the offset where the text
        // will start.
        PutWord(bytes, table + k * PairSize + 4, static_cast<std::uint32_t>(bytes.size()), bigEndian);
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    };
    for (std::size_t k = 0; k < n; ++k) add(originals, k, pairs[k].first);
    for (std::size_t k = 0; k < n; ++k) add(translations, k, pairs[k].second);
    return bytes;
}

// Sorted by byte value, capitals before small letters. NUL separates plural forms, so those
// strings are built with explicit lengths, and \x04 joins a context to its text. The literals
// break after \xad because a following "a" would be read as part of the escape.
const Pairs Small = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"&OK", "&Aceptar"},
    {"Insulin", "Insulina"},
    {std::string("day\0days", 8), std::string("d\xc3\xad"
                                              "a\0d\xc3\xad"
                                              "as",
                                              11)},
    {"summary\x04n", "n.\xc2\xba"},
    {"untranslated", ""},
};

class MoByteOrderTest : public testing::TestWithParam<bool> {};

TEST_P(MoByteOrderTest, FindsEveryKindOfEntry) {
    const Bytes bytes = Catalogue(Small, GetParam());
    const auto catalogue = MoCatalogue::Read(bytes);
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->Size(), Small.size());
    EXPECT_EQ(catalogue->Find("&OK"), "&Aceptar");
    EXPECT_EQ(catalogue->Find("Insulin"), "Insulina");
    EXPECT_EQ(catalogue->Find("summary\x04n"), "n.\xc2\xba");
    // A plural entry is found by its singular alone, and Find returns the first form.
    EXPECT_EQ(catalogue->Find("day"),
              "d\xc3\xad"
              "a");
    EXPECT_EQ(catalogue->FindForm("day", 1),
              "d\xc3\xad"
              "as");
    EXPECT_EQ(catalogue->FindForm("day", 2), std::nullopt);
    EXPECT_EQ(catalogue->Find("n"), std::nullopt);  // only with its context
    EXPECT_EQ(catalogue->Find("Insulin "), std::nullopt);
    // An empty translation counts as none, though Size above includes the entry.
    EXPECT_EQ(catalogue->Find("untranslated"), std::nullopt);
    EXPECT_EQ(catalogue->Header(), Small.front().second);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, MoByteOrderTest, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? std::string("BigEndian") : std::string("LittleEndian");
});

// A damage done to a good catalogue's bytes.
struct CorruptCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*damage)(Bytes&);
};

class MoCorruptTest : public testing::TestWithParam<CorruptCase> {};

TEST_P(MoCorruptTest, IsNoCatalogue) {
    Bytes bytes = Catalogue(Small);
    GetParam().damage(bytes);
    EXPECT_FALSE(MoCatalogue::Read(bytes));
}

// HeaderSize + PairSize is the length word of the second original, "&OK", and 4 further on is its
// offset. A length of 0xffffffff added to an offset in 32 bits wraps round to a small number, so a
// bounds check on that sum alone would pass. The high half of the revision word is the major
// number.
const CorruptCase CorruptCases[] = {
    {"Empty", [](Bytes& b) { b.clear(); }},
    {"ShorterThanHeader", [](Bytes& b) { b.resize(HeaderSize - 1); }},
    {"WrongMagic", [](Bytes& b) { b[0] ^= 1; }},
    {"LaterMajorRevision", [](Bytes& b) { PutWord(b, 4, 0x00010000, false); }},
    {"TablePastEnd", [](Bytes& b) { PutWord(b, 12, static_cast<std::uint32_t>(b.size() - 4), false); }},
    {"HugeCount", [](Bytes& b) { PutWord(b, 8, 0xffffffff, false); }},
    {"StringPastEnd",
     [](Bytes& b) { PutWord(b, HeaderSize + PairSize + 4, static_cast<std::uint32_t>(b.size() - 1), false); }},
    {"LengthWraps", [](Bytes& b) { PutWord(b, HeaderSize + PairSize, 0xffffffff, false); }},
    {"TruncatedStrings", [](Bytes& b) { b.resize(b.size() - 3); }},
    {"Unsorted",
     [](Bytes& b) {
         // The second and third originals swapped.
         for (std::size_t k = 0; k < PairSize; ++k)
             std::swap(b[HeaderSize + PairSize + k], b[HeaderSize + 2 * PairSize + k]);
     }},
};

INSTANTIATE_TEST_SUITE_P(Damages, MoCorruptTest, testing::ValuesIn(CorruptCases), vemra::test::CaseName());

TEST(MoCatalogueTest, RevisionOneReads) {
    Bytes bytes = Catalogue(Small);
    // Minor revision 1 under major 0 is accepted, unlike the 0x00010000 of the corrupt cases.
    PutWord(bytes, 4, 1, false);
    EXPECT_TRUE(MoCatalogue::Read(bytes));
}

TEST(MoCatalogueTest, NoEntriesReadsAndFindsNothing) {
    // The whole file is the 28-byte header, with both tables empty at its end.
    const Bytes bytes = Catalogue({});
    const auto catalogue = MoCatalogue::Read(bytes);
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->Find("Insulin"), std::nullopt);
    EXPECT_EQ(catalogue->Header(), "");
}

}  // namespace
