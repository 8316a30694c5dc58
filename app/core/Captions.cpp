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

}  // namespace vemra::app
