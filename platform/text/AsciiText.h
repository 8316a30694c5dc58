// Text rules shared by the platform, the server and the tools, on the ASCII
// range only: names, keys and units compare without regard to letter case,
// and fields and lines are read without the blanks around them. Other
// characters pass through unchanged, whatever the locale.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace vemra::text {

// Space and tab, the blanks around fields, keys and values.
inline constexpr std::string_view Blanks = " \t";

// 'A'-'Z' as 'a'-'z'; every other character as it is. For char, char16_t,
// wchar_t alike.
template <class Char>
constexpr Char FoldAscii(Char c) {
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

inline std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = FoldAscii(c);
    return lower;
}

template <class Char>
constexpr bool EqualsIgnoreCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](Char x, Char y) { return FoldAscii(x) == FoldAscii(y); });
}
constexpr bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return EqualsIgnoreCase<char>(a, b);
}

constexpr bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && EqualsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

// The text without the `blanks` at its start and end.
constexpr std::string_view Trim(std::string_view text, std::string_view blanks = Blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    // All blanks: an empty view at the text's end, still inside the text.
    if (first == std::string_view::npos) return text.substr(text.size());
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The text without the `blanks` at its end.
constexpr std::string_view TrimEnd(std::string_view text, std::string_view blanks = Blanks) {
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

}  // namespace vemra::text
