/*
 * Fills named placeholders in one pass over the pattern, and wraps values in direction isolates
 * for right-to-left languages. Both FormatText overloads end in the span one. A value is inserted
 * exactly as given, so one that needs isolating has to be wrapped before it is passed in.
 */
#include "engine/rules/FormatText.h"

namespace vemra::rules {
namespace {

constexpr std::string_view LeftToRightIsolate = "\u2066";
constexpr std::string_view PopDirectionalIsolate = "\u2069";

const TextArgument* ArgumentNamed(std::span<const TextArgument> arguments, std::string_view name) {
    for (const TextArgument& argument : arguments)
        if (argument.name == name) return &argument;
    return nullptr;
}

}  // namespace

std::string FormatText(std::string_view pattern, std::span<const TextArgument> arguments) {
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char c = pattern[at];
        const bool doubled = at + 1 < pattern.size() && pattern[at + 1] == c;
        // Tested before placeholders, so "{{low}}" gives "{low}" even when an argument is named
        // low.
        if ((c == '{' || c == '}') && doubled) {
            text += c;
            ++at;
            continue;
        }
        const std::size_t close = c == '{' ? pattern.find('}', at + 1) : std::string_view::npos;
        const TextArgument* argument = close == std::string_view::npos
                                           ? nullptr
                                           : ArgumentNamed(arguments, pattern.substr(at + 1, close - at - 1));
        // Only this brace is copied and the scan goes on right behind it: "{a {low}" keeps "{a "
        // and still fills in low.
        if (!argument) {
            text += c;
            continue;
        }
        // The value is not scanned again, so braces inside it stay as they are.
        text += argument->value;
        at = close;
    }
    return text;
}

std::string FormatText(std::string_view pattern, std::initializer_list<TextArgument> arguments) {
    return FormatText(pattern, std::span<const TextArgument>(arguments.begin(), arguments.size()));
}

std::string Isolate(std::string_view text) {
    std::string isolated(LeftToRightIsolate);
    isolated += text;
    isolated += PopDirectionalIsolate;
    return isolated;
}

std::string IsolatedFor(Language language, std::string_view text) {
    return IsRightToLeft(language) ? Isolate(text) : std::string(text);
}

}  // namespace vemra::rules
