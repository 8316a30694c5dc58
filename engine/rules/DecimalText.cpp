#include "engine/rules/DecimalText.h"

#include "platform/text/AsciiText.h"
#include "platform/text/Utf8Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vemra::rules {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The texts that count as the decimal separator in a form; an empty one
// stands for none.
using Marks = std::array<std::string, 3>;

Marks MarksOf(const DecimalForm& form) {
    const std::optional<char32_t> other = form.otherMarkToo ? OtherDecimalMark(form.separator) : std::nullopt;
    return {text::Utf8(form.separator), other ? text::Utf8(*other) : std::string(),
            form.pointToo ? std::string(".") : std::string()};
}

// The length of the decimal mark that `text` starts with, 0 for none.
std::size_t MarkAt(std::string_view text, const Marks& marks) {
    for (const std::string& mark : marks)
        if (!mark.empty() && text.starts_with(mark)) return mark.size();
    return 0;
}

// The power of ten of the first significant digit of a point text whose
// value is out of the doubles' range, exponent included: only its sign
// matters, so a long exponent is cut short.
long long DecimalExponent(std::string_view plain) {
    const std::size_t e = plain.find('e');
    const std::string_view mantissa = plain.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = plain.substr(e + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        constexpr long long Enough = 1'000'000'000;
        for (const char c : digits) exponent = std::min(exponent * 10 + (c - '0'), Enough);
        if (negative) exponent = -exponent;
    }
    const std::size_t firstDigit = mantissa.find_first_of("123456789");
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    if (firstDigit == std::string_view::npos) return 0;
    const long long place = firstDigit < point ? static_cast<long long>(point - firstDigit)
                                               : -static_cast<long long>(firstDigit - point - 1);
    return place + exponent;
}

// The value of a point text that matched the form. One that leaves the
// doubles' range is too large (infinity) or too small (zero).
double ValueOf(const std::string& plain) {
    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc::result_out_of_range) return value;
    const bool negative = plain.front() == '-';
    if (DecimalExponent(plain) > 0) {
        const double infinity = std::numeric_limits<double>::infinity();
        return negative ? -infinity : infinity;
    }
    return negative ? -0.0 : 0.0;
}

// A digit of the text as the form takes it: its ASCII digit, its length in
// bytes and its system.
struct TextDigit {
    char ascii;
    std::size_t length;
    DigitSystem system;
};

// The digit that starts at text[at], where the form takes its system.
std::optional<TextDigit> DigitAt(std::string_view text, std::size_t at, const DecimalForm& form) {
    if (IsDigit(text[at])) return TextDigit{text[at], 1, DigitSystem::Ascii};
    if (!form.arabicIndicToo) return std::nullopt;
    std::size_t next = at;
    const std::optional<Digit> digit = DigitOf(text::DecodeUtf8(text, next));
    if (!digit) return std::nullopt;
    return TextDigit{static_cast<char>('0' + digit->value), next - at, digit->system};
}

// The number of the form at the start of a text, as far as it goes.
struct LeadingNumber {
    std::string plain;    // the number with a point, as from_chars reads it
    std::size_t end = 0;  // where the first character that cannot continue it starts
    bool digitSeen = false;
};

// Where the form allows one and a digit follows, the exponent at text[at]
// ('e' or 'E', an optional sign, digits) is added to the number.
void ScanExponent(std::string_view text, LeadingNumber& number) {
    std::size_t at = number.end;
    if (at >= text.size() || (text[at] != 'e' && text[at] != 'E')) return;
    std::string exponent = "e";
    if (++at < text.size() && (text[at] == '-' || text[at] == '+')) exponent += text[at++];
    if (at >= text.size() || !IsDigit(text[at])) return;
    while (at < text.size() && IsDigit(text[at])) exponent += text[at++];
    number.plain += exponent;
    number.end = at;
}

// Reads an optional sign where the form allows one, then digits and at most
// one decimal mark, up to the form's length, then an exponent where the form
// allows one; stops at the first character that cannot continue the number,
// a digit of another system than the number's first digit among them.
// The marks are matched byte for byte, so a text that is not well-formed
// UTF-8 never holds one.
LeadingNumber ScanLeadingNumber(std::string_view text, const DecimalForm& form) {
    const Marks marks = MarksOf(form);
    LeadingNumber number;
    std::size_t& at = number.end;
    std::size_t length = 0;
    bool markSeen = false;
    std::optional<DigitSystem> system;
    if (form.signAllowed && !text.empty() && (text[0] == '-' || text[0] == '+')) {
        if (text[0] == '-') {
            number.plain += '-';
            ++length;
        }
        at = 1;
    }
    while (at < text.size() && (form.maxLength == 0 || length < form.maxLength)) {
        const std::optional<TextDigit> digit = DigitAt(text, at, form);
        if (digit && (!system || *system == digit->system)) {
            number.plain += digit->ascii;
            at += digit->length;
            system = digit->system;
            number.digitSeen = true;
        } else if (digit) {
            break;
        } else if (const std::size_t mark = markSeen ? 0 : MarkAt(text.substr(at), marks)) {
            number.plain += '.';
            at += mark;
            markSeen = true;
        } else {
            break;
        }
        ++length;
    }
    if (form.withExponent && number.digitSeen) ScanExponent(text, number);
    return number;
}

}  // namespace

std::optional<double> ParseDecimal(std::string_view text, const DecimalForm& form) {
    text = text::Trim(text);
    const LeadingNumber number = ScanLeadingNumber(text, form);
    if (number.end != text.size() || !number.digitSeen) return std::nullopt;
    return ValueOf(number.plain);
}

double MoveDecimalPoint(double value, int places) {
    if (places == 0 || !std::isfinite(value) || value == 0) return value;
    // The shortest digits and their exponent ("3.3e+02"); the places move the exponent.
    char text[64];
    char* const last = text + sizeof text;
    char* const digitsEnd = std::to_chars(text, last, value, std::chars_format::scientific).ptr;
    char* const mark = std::find(text, digitsEnd, 'e');
    const char* exponentText = mark + 1;
    if (*exponentText == '+') ++exponentText;
    int exponent = 0;
    std::from_chars(exponentText, digitsEnd, exponent);
    char* const end = std::to_chars(mark + 1, last, exponent + places).ptr;
    double moved = 0;
    if (std::from_chars(text, end, moved).ec == std::errc::result_out_of_range)
        return std::copysign(places > 0 ? std::numeric_limits<double>::infinity() : 0.0, value);
    return moved;
}

double ReadLeadingDecimal(std::string_view text, const DecimalForm& form) {
    const LeadingNumber number = ScanLeadingNumber(text, form);
    return number.digitSeen ? ValueOf(number.plain) : 0.0;
}

}  // namespace vemra::rules
