// UTF-8 and UTF-16, for every layer: the one codec of the tree. The rules
// write their decimal separators with it, the calculator core counts and
// reads the boxes' characters with it and its faces convert at their edges
// with it, and the platform's COM layer converts between its UTF-8 inside
// and the interfaces' UTF-16. Ill-formed input never fails: each maximal
// subpart of an ill-formed UTF-8 sequence (the longest start of a
// well-formed sequence, or else one byte) and each unpaired surrogate
// becomes one U+FFFD, and reading goes on at the next unit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vemra::text {

inline constexpr char32_t ReplacementCharacter = 0xFFFD;

// Appends the code point as one to four bytes of UTF-8.
inline void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code point as UTF-8.
inline std::string Utf8(char32_t c) {
    std::string out;
    AppendUtf8(out, c);
    return out;
}

// The character that starts at text[at]; `at` moves past it, or past the
// maximal subpart of an ill-formed sequence, which reads as U+FFFD. The
// ranges of the second byte after E0, ED, F0 and F4 keep out overlong
// forms, surrogates and code points above U+10FFFF.
inline char32_t DecodeUtf8(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    int continuations = 0;
    char32_t c = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2, c = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3, c = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return ReplacementCharacter;
    }
    for (int i = 0; i < continuations; ++i, low = 0x80, high = 0xBF) {
        if (at >= text.size()) return ReplacementCharacter;
        const auto next = static_cast<unsigned char>(text[at]);
        if (next < low || next > high) return ReplacementCharacter;
        c = (c << 6) | (next & 0x3F);
        ++at;
    }
    return c;
}

// The length of the UTF-8 character that starts at `at`: 1 to 4 bytes, or 0
// when the bytes there are none (a stray byte, an overlong form, a surrogate,
// past U+10FFFF, or cut off by the end of the text, which `cut` then tells).
inline std::size_t Utf8CharacterLength(std::string_view text, std::size_t at, bool* cut = nullptr) {
    std::size_t next = at;
    const char32_t c = DecodeUtf8(text, next);
    const std::size_t length = next - at;
    const bool wellFormed = c != ReplacementCharacter || text.substr(at, length) == "\xEF\xBF\xBD";
    const auto lead = static_cast<unsigned char>(text[at]);
    // A well-formed start that the text's end cuts off.
    if (cut) *cut = !wellFormed && next == text.size() && lead >= 0xC2 && lead <= 0xF4;
    return wellFormed ? length : 0;
}

// The characters of a UTF-8 text, one code point each.
inline std::u32string CodePoints(std::string_view text) {
    std::u32string out;
    for (std::size_t at = 0; at < text.size();) out.push_back(DecodeUtf8(text, at));
    return out;
}

// How many characters a UTF-8 text holds.
inline std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) DecodeUtf8(text, at);
    return count;
}

constexpr bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// UTF-8 as UTF-16.
inline std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = DecodeUtf8(text, at);
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// UTF-16 as UTF-8.
inline std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            c = ReplacementCharacter;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace vemra::text
