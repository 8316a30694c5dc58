#include "engine/rules/FormatNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vemra::format {
namespace {

constexpr int SignificantDigits = 15;

// The digits kept down to the last decimal shown, rounded half away from zero
// on the next digit, padded with leading zeros to at least decimals + 1.
std::string RoundedDigits(double magnitude, int decimals) {
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, SignificantDigits - 1)
            .ptr;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    // The leading digit and the ones after the point, appended in place (a
    // concatenation of temporaries draws a false -Wrestrict from GCC 12).
    std::string digits;
    digits.reserve(e - 1);
    digits.append(text.substr(0, 1));
    digits.append(text.substr(2, e - 2));
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);

    const long keep = static_cast<long>(exponent) + 1 + decimals;
    std::string kept;
    if (keep >= static_cast<long>(digits.size())) {
        kept = digits + std::string(static_cast<std::size_t>(keep) - digits.size(), '0');
    } else if (keep >= 0) {
        kept = digits.substr(0, static_cast<std::size_t>(keep));
        if (digits[static_cast<std::size_t>(keep)] >= '5') {
            std::size_t i = kept.size();
            while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
            if (i == 0)
                kept.insert(kept.begin(), '1');
            else
                ++kept[i - 1];
        }
    }
    const auto width = static_cast<std::size_t>(decimals) + 1;
    if (kept.size() < width) kept.insert(0, width - kept.size(), '0');
    return kept;
}

}  // namespace

std::string FormatShortest(double x) {
    if (!std::isfinite(x)) return {};
    char buffer[400];  // the longest fixed form of a double has 309 digits before the point
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed).ptr;
    return std::string(buffer, end);
}

std::string FormatFixed(double x, int decimals) {
    if (!std::isfinite(x)) return {};
    decimals = std::max(decimals, 0);
    const std::string kept = RoundedDigits(std::fabs(x), decimals);
    const bool zero = std::all_of(kept.begin(), kept.end(), [](char c) { return c == '0'; });
    std::string out;
    if (x < 0 && !zero) out.push_back('-');
    out.append(kept, 0, kept.size() - static_cast<std::size_t>(decimals));
    if (decimals > 0) {
        out.push_back('.');
        out.append(kept, kept.size() - static_cast<std::size_t>(decimals));
    }
    return out;
}

std::string FormatFixed(double x, int decimals, std::string_view separator) {
    return WithSeparator(FormatFixed(x, decimals), separator);
}

std::string WithSeparator(std::string pointText, std::string_view separator) {
    if (const auto point = pointText.find('.'); point != std::string::npos) pointText.replace(point, 1, separator);
    return pointText;
}

}  // namespace vemra::format
