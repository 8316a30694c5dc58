/*
 * Converts between UTF-8, code points and UTF-16, replacing ill-formed input by U+FFFD instead of
 * reporting it. NextCodePoint does the decoding for CodePoints, CharacterCount and, through
 * CodePoints, Utf16FromUtf8, so they agree on where characters begin and on what is replaced.
 */
#include "app/core/Utf8.h"

namespace vemra::app {

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The character starting at text[at]; `at` moves past it.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    // `at` passes the lead byte at once, so the callers' loops end and a broken sequence is
    // resumed at its second byte: E2 82 41 gives U+FFFD, U+FFFD, "A".
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    int length = 0;
    char32_t c = 0;
    char32_t lowest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 1, c = lead & 0x1F, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2, c = lead & 0x0F, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3, c = lead & 0x07, lowest = 0x10000;
    } else {
        return Replacement;
    }
    std::size_t end = at;
    for (int i = 0; i < length; ++i, ++end) {
        if (end >= text.size() || !IsContinuation(static_cast<unsigned char>(text[end]))) return Replacement;
        c = (c << 6) | (static_cast<unsigned char>(text[end]) & 0x3F);
    }
    // A complete sequence is consumed before its value is judged, so an overlong form such as C0
    // 80 counts as one replacement, not two.
    at = end;
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    return c < lowest || c > 0x10FFFF || surrogate ? Replacement : c;
}

}  // namespace

std::u32string CodePoints(std::string_view text) {
    std::u32string out;
    for (std::size_t at = 0; at < text.size();) out.push_back(NextCodePoint(text, at));
    return out;
}

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) NextCodePoint(text, at);
    return count;
}

std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600; the second unit is skipped
            // below.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = Replacement;
        }
        out += Utf8(c);
    }
    return out;
}

std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string out;
    for (const char32_t c : CodePoints(text)) {
        // Decoded characters hold no surrogates and end at U+10FFFF, so a pair covers whatever
        // lies above 0xFFFF and the cast below loses nothing.
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

}  // namespace vemra::app
