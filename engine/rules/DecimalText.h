// Decimal numbers as people type them into the calculator's boxes, the web
// page's boxes and the cells of a cohort's table, and as the calculator's
// settings file holds them: digits with at most one decimal separator, no
// thousands separator, an exponent only in the settings file. One reader
// serves every channel; what differs between them is named in a DecimalForm.
// A language's form (LocaleNumbers.h) takes Arabic-Indic digits too.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vemra::rules {

// How a channel writes its numbers.
struct DecimalForm {
    char32_t separator = U'.';    // the decimal separator; any character, UTF-8 in the text
    bool otherMarkToo = false;    // the other convention's mark (OtherDecimalMark) counts as the separator
    bool signAllowed = false;     // one '-' or '+' may lead the number
    std::size_t maxLength = 0;    // most characters of the number, a leading '+' not counted; 0: no limit
    bool pointToo = false;        // the point counts as the separator too
    bool withExponent = false;    // 'e' or 'E', an optional sign and digits may end the number
    bool arabicIndicToo = false;  // the digits of the two Arabic-Indic systems count too, one system per number
};

// The systems of digits a number may be typed in.
enum class DigitSystem {
    Ascii,                // 0-9
    ArabicIndic,          // U+0660 to U+0669
    ExtendedArabicIndic,  // U+06F0 to U+06F9, as Persian and Urdu keyboards type them
};

// A digit's system and value.
struct Digit {
    DigitSystem system;
    int value;
};

// The digit that `c` is, of any of the systems; nothing for another character.
constexpr std::optional<Digit> DigitOf(char32_t c) {
    if (c >= U'0' && c <= U'9') return Digit{DigitSystem::Ascii, static_cast<int>(c - U'0')};
    if (c >= U'\u0660' && c <= U'\u0669') return Digit{DigitSystem::ArabicIndic, static_cast<int>(c - U'\u0660')};
    if (c >= U'\u06F0' && c <= U'\u06F9')
        return Digit{DigitSystem::ExtendedArabicIndic, static_cast<int>(c - U'\u06F0')};
    return std::nullopt;
}

// The calculator's boxes: the user's separator or its other mark, no sign.
constexpr DecimalForm BoxNumber(char32_t separator) {
    return {separator, true, false, 0};
}
// The web page's boxes: the page's separator only, no sign.
constexpr DecimalForm PageNumber(char32_t separator) {
    return {separator, false, false, 0};
}
// A number of the calculator's settings file as a user may have written it:
// the user's separator or the point, a sign, an exponent.
constexpr DecimalForm SettingNumber(char32_t separator) {
    return {separator, false, true, 0, true, true};
}
// The plain form the calculator writes its settings file in: the point, a
// sign, an exponent.
constexpr DecimalForm PlainNumber() {
    return {U'.', false, true, 0, false, true};
}
// The longest cell of a table read as a number.
inline constexpr std::size_t CellNumberLength = 63;
// A cell of a cohort's table: the file's separator only, a sign allowed.
constexpr DecimalForm CellNumber(char separator) {
    return {static_cast<unsigned char>(separator), false, true, CellNumberLength};
}

// The decimal mark that people of the other convention type: the comma
// where the separator is the point, the point where it is the comma; none
// for any other separator.
constexpr std::optional<char32_t> OtherDecimalMark(char32_t separator) {
    if (separator == U'.') return U',';
    if (separator == U',') return U'.';
    return std::nullopt;
}

// True for the separator and for its other mark.
constexpr bool IsDecimalMark(char32_t c, char32_t separator) {
    return c == separator || c == OtherDecimalMark(separator);
}

// A whole UTF-8 text as a decimal number of the form: blanks (space, tab)
// around it allowed, then an optional sign where the form allows one, digits
// (of one system, where the form takes more than ASCII) with at most one
// decimal mark, at least one digit, and an exponent with at least one digit
// where the form allows one. Nothing when it is not one. A number too large
// for a double is infinity, one too small zero.
std::optional<double> ParseDecimal(std::string_view text, const DecimalForm& form);

// The longest number of the form that the UTF-8 text starts with, blanks
// not skipped: an optional sign where the form allows one, digits with at
// most one decimal mark, up to the form's length, then an exponent where the
// form allows one and a digit follows its 'e'; 0 when it holds no digit.
// Never fails. A unit toggle converts a box's text by it.
double ReadLeadingDecimal(std::string_view text, const DecimalForm& form);

// The double nearest to the value's shortest decimal text (the shortest that
// reads back as it) times 10^places: the value with its decimal point moved,
// as a person would move it. NaN, infinities and zero are returned as they
// are.
double MoveDecimalPoint(double value, int places);

}  // namespace vemra::rules
