/*
 * Turns a cell's text into a censored value, words a status for it, and packs it into the bits of
 * a NaN so that a column of doubles can carry it. All of this rests on one table. CensoredCell
 * matches trimmed, lower-cased text against it, and the spelling it returns is what PatternOf
 * looks up again when CensoredMark builds a mark. CensoredFromMark undoes that with the same bit
 * layout, so the two must change together, and a pattern's place in the table is part of each
 * mark's meaning.
 */
#include "engine/rules/Censored.h"

#include <cstdint>
#include <cstring>

#include "engine/rules/FormatText.h"
#include "engine/rules/TextMarks.h"
#include "platform/text/AsciiText.h"

namespace vemra::rules {
namespace {

// A word, or a comparison sign followed by a limit. Words are matched before
// signs, so "<LOD" is not read as '<' with the limit "LOD".
struct CensoredPattern {
    // Compared with a lower-cased cell, so a capital here would never match.
    std::string_view lower;  // the text, or its sign, in lower case
    bool limit;              // a limit follows the sign
    CensoredSide side;
    std::string_view shown;
};
constexpr CensoredPattern Patterns[] = {
    {"hi", false, CensoredSide::Above, "HI"},     {"high", false, CensoredSide::Above, "High"},
    {"lo", false, CensoredSide::Below, "LO"},     {"low", false, CensoredSide::Below, "Low"},
    {"<lod", false, CensoredSide::Below, "<LOD"}, {"nd", false, CensoredSide::NotDetected, "ND"},
    {"<=", true, CensoredSide::Below, "<="},      {">=", true, CensoredSide::Above, ">="},
    {"<", true, CensoredSide::Below, "<"},        {">", true, CensoredSide::Above, ">"},
};
constexpr std::size_t PatternCount = std::size(Patterns);

// The mark: a quiet NaN with a tag, the pattern's place in the table and the
// limit's characters, four bits each (0 ends the limit).
constexpr std::uint64_t QuietNaN = 0x7FF8'0000'0000'0000;
// Bits 44 to 50, just above the pattern's four bits at 40 to 43.
constexpr std::uint64_t TagMask = 0x0007'F000'0000'0000;
// Not zero within TagMask, which is what tells a mark from a quiet NaN with an empty payload.
constexpr std::uint64_t Tag = 0x0005'C000'0000'0000;
constexpr int PatternShift = 40;
constexpr std::uint64_t PatternMask = 0xF;
constexpr int LimitBits = 4;
// Codes start at 1 because 0 ends the limit: '0' is 1, '9' is 10, ',' is 12.
constexpr std::string_view LimitChars = "0123456789.,";  // code k + 1
// Ten characters of four bits fill bits 0 to 39; a longer limit would run into the pattern's
// place.
static_assert(CensoredLimitLength * LimitBits <= PatternShift);
static_assert(PatternCount <= PatternMask + 1);

// The bits of a double and back (memcpy: not every library the rules are
// built with has std::bit_cast).
std::uint64_t BitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double DoubleOf(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Takes "20", "0.5" and "1,000", but not "." (no digit) or "1,000.5" (two separators). The
// characters accepted must all be in LimitChars: find would give npos for another one, and npos +
// 1 is code 0, which cuts the limit short.
bool IsLimit(std::string_view text) {
    if (text.empty() || text.size() > CensoredLimitLength) return false;
    int separators = 0, digits = 0;
    for (const char c : text) {
        if (c == '.' || c == ',')
            ++separators;
        else if (c >= '0' && c <= '9')
            ++digits;
        else
            return false;
    }
    return separators <= 1 && digits > 0;
}

}  // namespace

std::string_view CensoredStatusPattern(CensoredSide side) {
    switch (side) {
        case CensoredSide::Below:
            // xgettext:python-brace-format
            return N_("{quantity} below the measuring range ({value})");
        case CensoredSide::Above:
            // xgettext:python-brace-format
            return N_("{quantity} above the measuring range ({value})");
        case CensoredSide::NotDetected:
            break;
    }
    // xgettext:python-brace-format
    return N_("{quantity} not detected ({value})");
}

namespace {

// The pattern a shown value was made from.
std::size_t PatternOf(const CensoredValue& value) {
    for (std::size_t k = 0; k < PatternCount; ++k) {
        const CensoredPattern& p = Patterns[k];
        if (p.side != value.side) continue;
        // Exact and case-sensitive: "<20" fits, "< 20" or "hi" does not, as only the spelling
        // CensoredCell produces can be rebuilt from a mark.
        if (p.limit ? value.shown.starts_with(p.shown) && IsLimit(std::string_view(value.shown).substr(p.shown.size()))
                    : value.shown == p.shown)
            return k;
    }
    return PatternCount;
}

}  // namespace

std::optional<CensoredValue> CensoredCell(std::string_view cell) {
    const std::string lower = text::LowerAscii(text::Trim(cell));
    for (const CensoredPattern& p : Patterns) {
        if (!p.limit) {
            // "< LOD" as well as "<LOD".
            const bool sign = p.lower.front() == '<' && lower.starts_with('<');
            // For "< LOD" the rest is "lod", compared with the pattern's text after its own '<'.
            const std::string_view rest = sign ? text::Trim(std::string_view(lower).substr(1)) : std::string_view{};
            if (lower == p.lower || (sign && rest == p.lower.substr(1)))
                return CensoredValue{p.side, std::string(p.shown)};
            continue;
        }
        if (!lower.starts_with(p.lower)) continue;
        const std::string_view limit = text::Trim(std::string_view(lower).substr(p.lower.size()));
        // A failed limit moves on to the next pattern. "> 400" fails ">=" and "<", then matches
        // ">" with "400" and is shown as ">400".
        if (IsLimit(limit)) return CensoredValue{p.side, std::string(p.shown) + std::string(limit)};
    }
    return std::nullopt;
}

std::string CensoredStatus(std::string_view quantityName, const CensoredValue& value) {
    return CensoredStatusFrom(CensoredStatusPattern(value.side), quantityName, value);
}

std::string CensoredStatusFrom(std::string_view pattern, std::string_view quantityName, const CensoredValue& value) {
    return FormatText(pattern, {{"quantity", quantityName}, {"value", value.shown}});
}

double CensoredMark(const CensoredValue& value) {
    const std::size_t pattern = PatternOf(value);
    // A value that fits no pattern becomes a plain NaN, so its reading as censored is lost.
    if (pattern == PatternCount) return DoubleOf(QuietNaN);
    std::uint64_t bits = QuietNaN | Tag | (static_cast<std::uint64_t>(pattern) << PatternShift);
    if (Patterns[pattern].limit) {
        const std::string_view limit = std::string_view(value.shown).substr(Patterns[pattern].shown.size());
        // The first character goes into the lowest bits. "<20" is pattern 8 with codes 3 and 1,
        // giving 0x7FFD'C800'0000'0013.
        for (std::size_t k = 0; k < limit.size(); ++k)
            bits |= static_cast<std::uint64_t>(LimitChars.find(limit[k]) + 1) << (k * LimitBits);
    }
    return DoubleOf(bits);
}

// Ask this before any NaN test, since a mark is a NaN too. Marks should only be copied: arithmetic
// does not promise to keep a NaN's payload.
std::optional<CensoredValue> CensoredFromMark(double value) {
    const auto bits = BitsOf(value);
    if ((bits & (QuietNaN | TagMask)) != (QuietNaN | Tag)) return std::nullopt;
    const std::size_t pattern = (bits >> PatternShift) & PatternMask;
    // Four bits can hold up to 15, more than the table has entries, so this must come before the
    // lookup.
    if (pattern >= PatternCount) return std::nullopt;
    CensoredValue censored{Patterns[pattern].side, std::string(Patterns[pattern].shown)};
    // A limit of full length has no ending 0, so the count stops the loop.
    for (std::size_t k = 0; Patterns[pattern].limit && k < CensoredLimitLength; ++k) {
        const std::uint64_t code = (bits >> (k * LimitBits)) & 0xF;
        if (code == 0 || code > LimitChars.size()) break;
        censored.shown += LimitChars[code - 1];
    }
    // A sign whose limit came out empty is no censored value.
    if (Patterns[pattern].limit && censored.shown.size() == Patterns[pattern].shown.size()) return std::nullopt;
    return censored;
}

}  // namespace vemra::rules
