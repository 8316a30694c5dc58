#include "app/core/Captions.h"

namespace vemra::app {

std::optional<char> AccessKey(std::string_view caption) {
    for (std::size_t at = 0; at + 1 < caption.size(); ++at) {
        if (caption[at] != '&') continue;
        const char marked = caption[++at];
        if (marked == '&') continue;  // an ampersand of the text
        return marked >= 'a' && marked <= 'z' ? static_cast<char>(marked - 'a' + 'A') : marked;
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
