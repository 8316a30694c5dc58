#include "engine/rules/DecimalText.h"

#include "platform/text/AsciiText.h"
#include "platform/text/Utf8Text.h"

#include <charconv>
#include <limits>
#include <string>

namespace vemra::rules {
namespace {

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

// The number of the form at the start of a text, as far as it goes.
struct LeadingNumber {
    std::string plain;    // the number with a point, as from_chars reads it
    std::size_t end = 0;  // where the first character that cannot continue it starts
    bool digitSeen = false;
};

// Reads an optional sign where the form allows one, then digits and at most
// one decimal mark, up to the form's length; stops at the first character
// that cannot continue the number. The marks are matched byte for byte, so
// a text that is not well-formed UTF-8 never holds one.
LeadingNumber ScanLeadingNumber(std::string_view text, const DecimalForm& form) {
    const std::string separator = text::Utf8(form.separator);
    const std::optional<char32_t> other = form.otherMarkToo ? OtherDecimalMark(form.separator) : std::nullopt;
    const std::string otherMark = other ? text::Utf8(*other) : std::string();
    LeadingNumber number;
    std::size_t& at = number.end;
    std::size_t length = 0;
    bool markSeen = false;
    if (form.signAllowed && !text.empty() && (text[0] == '-' || text[0] == '+')) {
        if (text[0] == '-') {
            number.plain += '-';
            ++length;
        }
        at = 1;
    }
    while (at < text.size() && (form.maxLength == 0 || length < form.maxLength)) {
        if (IsDigit(text[at])) {
            number.plain += text[at++];
            number.digitSeen = true;
        } else if (const std::size_t mark = markSeen ? 0 : MarkAt(text.substr(at), separator, otherMark)) {
            number.plain += '.';
            at += mark;
            markSeen = true;
        } else {
            break;
        }
        ++length;
    }
    return number;
}

}  // namespace

std::optional<double> ParseDecimal(std::string_view text, const DecimalForm& form) {
    text = text::Trim(text);
    const LeadingNumber number = ScanLeadingNumber(text, form);
    if (number.end != text.size() || !number.digitSeen) return std::nullopt;
    return ValueOf(number.plain);
}

double ReadLeadingDecimal(std::string_view text, const DecimalForm& form) {
    const LeadingNumber number = ScanLeadingNumber(text, form);
    return number.digitSeen ? ValueOf(number.plain) : 0.0;
}

}  // namespace vemra::rules
