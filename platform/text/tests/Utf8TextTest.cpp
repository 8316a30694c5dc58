// The one UTF-8 <-> UTF-16 codec: well-formed text both ways unchanged, and
// each maximal subpart of ill-formed UTF-8 and each unpaired surrogate as
// one U+FFFD, reading on at the unit that broke the sequence.
#include "platform/text/Utf8Text.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "CaseName.h"

namespace vemra::text {
namespace {

// Checks the codec against fixed tables, one set of rows for each direction. A decoding row goes
// through Utf16FromUtf8 and is then counted through CharacterCount and CodePoints, so the three
// readers built on DecodeUtf8 must agree on it. Well-formed and ill-formed rows are two
// instantiations of the same fixture and run through the same bodies. Encoding rows go through
// Utf8FromUtf16, where only surrogates can be ill-formed.
struct DecodeCase {
    const char* name;
    // A view can hold a zero byte if it is given its length. LowestOfEachLength does so with 1 + 2
    // + 3 + 4 = 10 bytes, since a bare literal would end at its first zero.
    std::string_view utf8;
    std::u16string_view utf16;
};

class Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, GivesTheUtf16WithOneReplacementPerMaximalSubpart) {
    // In "\xE2\x82z" the lead asks for two more bytes, 82 is taken and 'z' is refused without
    // being consumed, which gives one U+FFFD and then 'z'. In ED A0 80 the A0 is already refused,
    // so each of the three bytes is replaced by itself.
    EXPECT_EQ(Utf16FromUtf8(GetParam().utf8), GetParam().utf16);
}

TEST_P(Decoding, CountsOneCharacterPerCodePoint) {
    const std::u16string_view utf16 = GetParam().utf16;
    std::size_t surrogatePairs = 0;
    // Counting high surrogates counts pairs, because the expected texts hold no unpaired one.
    // U+1F600 is two units with one high surrogate, so 2 - 1 = 1 character.
    for (const char16_t unit : utf16) surrogatePairs += IsHighSurrogate(unit) ? 1 : 0;
    EXPECT_EQ(CharacterCount(GetParam().utf8), utf16.size() - surrogatePairs);
    EXPECT_EQ(CodePoints(GetParam().utf8).size(), utf16.size() - surrogatePairs);
}

// U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D, and its lower ten, 0x200,
// give DE00.
INSTANTIATE_TEST_SUITE_P(
    WellFormed, Decoding,
    testing::Values(DecodeCase{"Empty", "", u""}, DecodeCase{"Ascii", "pmol/l", u"pmol/l"},
                    DecodeCase{"TwoBytes", "\xC2\xB5U/ml", u"\u00B5U/ml"},
                    DecodeCase{"ThreeBytes", "\xE2\x80\xA2", u"\u2022"},
                    DecodeCase{"FourBytesAsASurrogatePair", "\xF0\x9F\x98\x80", u"\U0001F600"},
                    DecodeCase{"LowestOfEachLength", std::string_view("\x00\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", 10),
                               std::u16string_view(u"\u0000\u0080\u0800\U00010000", 5)},
                    DecodeCase{"HighestOfEachLength", "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
                               u"\u007F\u07FF\uFFFF\U0010FFFF"},
                    DecodeCase{"AroundTheSurrogates", "\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"}),
    vemra::test::CaseName());

// Each U+FFFD below stands for the bytes of one maximal subpart.
INSTANTIATE_TEST_SUITE_P(
    IllFormed, Decoding,
    testing::Values(DecodeCase{"LoneContinuation", "a\x80z", u"a\uFFFDz"},
                    DecodeCase{"TwoContinuations", "\x80\xBF", u"\uFFFD\uFFFD"},
                    DecodeCase{"OverlongTwoBytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
                    DecodeCase{"OverlongC1", "\xC1\xBF", u"\uFFFD\uFFFD"},
                    DecodeCase{"OverlongThreeBytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"OverlongFourBytesOfZero", "\xF0\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"EncodedSurrogatePair", "\xED\xA0\xBD\xED\xB8\x80",
                               u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"AboveTheLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"LeadsThatStartNothing", "\xF5\xF8\xFC\xFE\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"TruncatedTwoBytes", "a\xC3", u"a\uFFFD"},
                    DecodeCase{"TruncatedThreeBytesIsOneSubpart", "\xE2\x82z", u"\uFFFDz"},
                    DecodeCase{"TruncatedFourBytesIsOneSubpart", "\xF0\x9F\x98", u"\uFFFD"},
                    DecodeCase{"LeadBreaksTheSequenceBefore", "\xE9\xC3\xA9", u"\uFFFD\u00E9"},
                    DecodeCase{"BrokenSequencesInARow",
                               "a\xF1\x80\x80\xE1\x80\xC2"
                               "b\x80"
                               "c\x80\xBF"
                               "d",
                               u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"}),
    vemra::test::CaseName());

// One UTF-16 text and the bytes it must become; EF BF BD in `utf8` is the encoded U+FFFD.
struct EncodeCase {
    const char* name;
    std::u16string_view utf16;
    std::string_view utf8;
};

class Encoding : public testing::TestWithParam<EncodeCase> {};

TEST_P(Encoding, GivesTheUtf8WithOneReplacementPerUnpairedSurrogate) {
    EXPECT_EQ(Utf8FromUtf16(GetParam().utf16), GetParam().utf8);
}

// With D83D D83D DE00 the first unit is followed by another high surrogate and is replaced alone;
// the second must still pair with DE00. HighSurrogateAtTheEnd needs the bounds check before the
// look at the next unit.
INSTANTIATE_TEST_SUITE_P(
    Utf16, Encoding,
    testing::Values(EncodeCase{"Empty", u"", ""},
                    EncodeCase{"OneOfEachLength", u"a\u00B5\u2022\U0001F600", "a\xC2\xB5\xE2\x80\xA2\xF0\x9F\x98\x80"},
                    EncodeCase{"LoneHighSurrogate", u"a\xD83Dz", "a\xEF\xBF\xBDz"},
                    EncodeCase{"LoneLowSurrogate", u"a\xDE00z", "a\xEF\xBF\xBDz"},
                    EncodeCase{"HighSurrogateAtTheEnd", u"a\xD83D", "a\xEF\xBF\xBD"},
                    EncodeCase{"PairInTheWrongOrder", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                    EncodeCase{"TwoHighSurrogatesThenALow", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"}),
    vemra::test::CaseName());

}  // namespace
}  // namespace vemra::text
