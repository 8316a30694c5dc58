// Numbers in the user's language, for the faces that follow the language's
// locale (the Qt window and the web page): each language's decimal mark and
// digits for the results shown, and the input they take. The command line,
// the batch, Python and R keep the point whatever the language, and the
// Windows window the user's regional separator; none of them reads this.
//
// Writing: the rules' formatter's text, its point as the language's mark and
// its ASCII digits as the language's digits ("12.5" is "12,5" in German,
// "١٢٫٥" in Arabic). English is written exactly as the formatter writes it.
//
// Reading: blanks and directional marks around the number, then digits with
// at most one decimal mark, the language's or the point; the digits ASCII,
// Arabic-Indic (U+0660 to U+0669) or Extended Arabic-Indic (U+06F0 to
// U+06F9), in every language. No sign, no exponent. Refused, each with its
// reason (NumberRefusal), so that a face can say why:
//   - MixedDigits: digits of more than one system ("1٢").
//   - GroupSeparator: a character that groups thousands between two digits,
//     where it is not an accepted decimal mark ("1,234" in English, "1 234"
//     in French, "١٬٢٣٤" in Arabic); two decimal marks between digits
//     ("1.234.567", "1.234,5"); and, in a language that groups with the
//     point (German, Spanish), a number shaped like a grouped whole number:
//     one to three digits, the first not 0, the point and three digits
//     ("1.234", "12.500"), which a reader of that language takes for
//     thousands. "1.5", "1.25", "0.125" and "1.2345" are decimals there.
//   - NotANumber: anything else that is no number of the form (a letter, a
//     sign, a lone mark, nothing).
// The first reason that applies, in this order, is the one given.
#pragma once

#include "engine/rules/DecimalText.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/rules/Language.h"

namespace vemra::rules {

// How a language writes numbers, from CLDR (LocaleNumbersData.cpp, generated).
struct LocaleNumbers {
    std::string_view tag;              // "en", "de", "fr", "es", "zh_CN", "ar"
    std::string_view numberingSystem;  // CLDR's name of its default one: "latn", "arab"
    char32_t decimalMark;
    char32_t groupSeparator;
    std::u32string_view digits;  // 0 to 9
    bool rightToLeft;            // the language is written right to left
};

inline constexpr std::size_t LocaleCount = 6;
// Every language of the calculator, English first.
extern const LocaleNumbers LocaleNumbersTable[LocaleCount];

// The numbers of the language with this tag; English's for a tag with none.
const LocaleNumbers& NumbersOf(std::string_view tag);
// The numbers of a language; English's for the pseudo-language.
const LocaleNumbers& NumbersOf(Language language);

// A number text of the rules' formatter (a '-', ASCII digits, at most one
// '.') written in the language: its mark for the point, its digits for the
// ASCII ones. Any other character is kept.
std::string InLocaleNumerals(std::string_view pointText, const LocaleNumbers& locale);

// FormatFixed's number written in the language.
std::string FormatFixedIn(double x, int decimals, const LocaleNumbers& locale);

// True for the characters that the language's input takes as its decimal
// mark: its own and the point. A key filter admits these and DigitOf's digits.
bool IsLocaleDecimalMark(char32_t c, const LocaleNumbers& locale);

// The form of the language's input, as ParseDecimal and ReadLeadingDecimal
// take it: the language's mark or the point, the three digit systems, no
// sign. It knows no refusal reasons and no grouped shape: ReadLocaleNumber
// and ReadLeadingLocaleNumber apply them.
DecimalForm LocaleNumberForm(const LocaleNumbers& locale);

// Why a text is no number in the language (see above).
enum class NumberRefusal {
    None,
    NotANumber,
    GroupSeparator,
    MixedDigits,
};

struct LocaleNumberReading {
    std::optional<double> value;  // empty when refused; too large is infinity, too small zero
    NumberRefusal refusal = NumberRefusal::None;
};

// A whole UTF-8 text read as a number in the language, or why not.
LocaleNumberReading ReadLocaleNumber(std::string_view text, const LocaleNumbers& locale);

// The number a box's text starts with, as a unit toggle converts it:
// blanks and directional marks skipped, then ReadLeadingDecimal with the
// language's form (0 for a text without a number);
// nothing for a text refused as grouped or as of mixed digits, so that a
// toggle never converts a number that Calculate would refuse.
std::optional<double> ReadLeadingLocaleNumber(std::string_view text, const LocaleNumbers& locale);

}  // namespace vemra::rules
