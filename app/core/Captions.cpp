#include "app/core/Captions.h"

#include "platform/text/Utf8Text.h"

namespace vemra::app {

namespace {

// The capital of a lower-case letter of ASCII or Latin-1; any other
// character as it is.
char32_t LatinCapital(char32_t c) {
    constexpr char32_t CaseOffset = U'a' - U'A';
    const bool asciiLower = c >= U'a' && c <= U'z';
    const bool latin1Lower = c >= U'\u00E0' && c <= U'\u00FE' && c != U'\u00F7';
    return asciiLower || latin1Lower ? c - CaseOffset : c;
}

}  // namespace

std::optional<char32_t> AccessKey(std::string_view caption) {
    for (std::size_t at = 0; at + 1 < caption.size(); ++at) {
        if (caption[at] != '&') continue;
        if (caption[at + 1] == '&') {  // an ampersand of the text
            ++at;
            continue;
        }
        std::size_t next = at + 1;
        return LatinCapital(text::DecodeUtf8(caption, next));
    }
    return std::nullopt;
}

std::string PlainCaption(std::string_view caption) {
    std::string plain;
    for (std::size_t at = 0; at < caption.size(); ++at) {
        const bool bracketedKey =
            caption.compare(at, 2, "(&") == 0 && at + 3 < caption.size() && caption[at + 3] == ')';
        if (bracketedKey) {
            at += 3;
        } else if (caption[at] == '&') {
            if (at + 1 < caption.size() && caption[at + 1] == '&') plain += caption[++at];
        } else {
            plain += caption[at];
        }
    }
    return plain;
}

}  // namespace vemra::app
