#include "engine/rules/DecimalText.h"

#include "platform/text/AsciiText.h"

#include <charconv>
#include <limits>
#include <string>

namespace vemra::rules {
namespace {

// The character as UTF-8; the marks are matched byte for byte, so a text
// that is not well-formed UTF-8 never holds one.
std::string Utf8(char32_t c) {
    std::string out;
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
    return out;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the decimal mark that `text` starts with, 0 for none.
std::size_t MarkAt(std::string_view text, const std::string& separator, const std::string& otherMark) {
    if (text.starts_with(separator)) return separator.size();
    if (!otherMark.empty() && text.starts_with(otherMark)) return otherMark.size();
    return 0;
}

// The value of a point text that matched the form. Without an exponent it
// leaves the doubles only by hundreds of digits: before the point it is too
// large (infinity), after the point too small (zero).
double ValueOf(const std::string& plain) {
    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc::result_out_of_range) return value;
    const std::size_t firstDigit = plain.find_first_of("123456789");
    const std::size_t point = plain.find('.');
    if (firstDigit != std::string::npos && firstDigit < point) {
        const double infinity = std::numeric_limits<double>::infinity();
        return plain.front() == '-' ? -infinity : infinity;
    }
    return plain.front() == '-' ? -0.0 : 0.0;
}

}  // namespace

std::optional<double> ParseDecimal(std::string_view text, const DecimalForm& form) {
    text = text::Trim(text);
    const std::string separator = Utf8(form.separator);
    const std::optional<char32_t> other = form.otherMarkToo ? OtherDecimalMark(form.separator) : std::nullopt;
    const std::string otherMark = other ? Utf8(*other) : std::string();
    std::string plain;  // the number with a point, as from_chars reads it
    std::size_t length = 0;
    bool markSeen = false;
    bool digitSeen = false;
    std::size_t at = 0;
    if (form.signAllowed && !text.empty() && (text[0] == '-' || text[0] == '+')) {
        if (text[0] == '-') {
            plain += '-';
            ++length;
        }
        at = 1;
    }
    while (at < text.size()) {
        if (IsDigit(text[at])) {
            plain += text[at++];
            digitSeen = true;
        } else if (const std::size_t mark = markSeen ? 0 : MarkAt(text.substr(at), separator, otherMark)) {
            plain += '.';
            at += mark;
            markSeen = true;
        } else {
            return std::nullopt;
        }
        if (form.maxLength != 0 && ++length > form.maxLength) return std::nullopt;
    }
    if (!digitSeen) return std::nullopt;
    return ValueOf(plain);
}

}  // namespace vemra::rules
