#include "engine/rules/LocaleNumbers.h"

#include "engine/rules/FormatNumber.h"
#include "platform/text/AsciiText.h"
#include "platform/text/Utf8Text.h"

#include <algorithm>
#include <array>

namespace vemra::rules {
namespace {

// The invisible characters that set the direction of text, which a number
// copied out of right-to-left text may carry at its ends.
constexpr std::array<char32_t, 12> DirectionalMarks = {
    U'\u200E', U'\u200F', U'\u061C',                        // left-to-right, right-to-left and Arabic letter marks
    U'\u202A', U'\u202B', U'\u202C', U'\u202D', U'\u202E',  // embeddings and overrides, and their end
    U'\u2066', U'\u2067', U'\u2068', U'\u2069',             // isolates and their end
};

// The characters that people group thousands with, in any language: a
// language's own group separator is refused beside these.
constexpr std::array<char32_t, 9> GroupingCharacters = {
    U',', U'.', U'\'', U'\u2019', U' ', U'\u00A0', U'\u2009', U'\u202F', U'\u066C',
};

// Digits in one group of thousands, and most digits before the first group.
constexpr std::size_t GroupLength = 3;

bool IsDirectionalMark(char32_t c) {
    return std::find(DirectionalMarks.begin(), DirectionalMarks.end(), c) != DirectionalMarks.end();
}

bool IsBlank(char32_t c) {
    return c < 0x80 && text::Blanks.find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsGroupingCharacter(char32_t c, const LocaleNumbers& locale) {
    return c == locale.groupSeparator ||
           std::find(GroupingCharacters.begin(), GroupingCharacters.end(), c) != GroupingCharacters.end();
}

bool IsDigit(char32_t c) {
    return DigitOf(c).has_value();
}

// Blanks and directional marks, which may stand around a number.
bool IsAroundNumber(char32_t c) {
    return IsBlank(c) || IsDirectionalMark(c);
}

// The text without blanks and directional marks at its ends.
std::u32string_view TrimmedNumber(std::u32string_view characters) {
    while (!characters.empty() && IsAroundNumber(characters.front())) characters.remove_prefix(1);
    while (!characters.empty() && IsAroundNumber(characters.back())) characters.remove_suffix(1);
    return characters;
}

// The UTF-8 text from its first character that is no blank or directional mark.
std::string_view WithoutLeadingMarks(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t next = at;
        if (!IsAroundNumber(text::DecodeUtf8(text, next))) break;
        at = next;
    }
    return text.substr(at);
}

std::string Utf8Of(std::u32string_view characters) {
    std::string out;
    for (const char32_t c : characters) text::AppendUtf8(out, c);
    return out;
}

bool HasMixedDigits(std::u32string_view characters) {
    std::optional<DigitSystem> first;
    for (const char32_t c : characters) {
        const std::optional<Digit> digit = DigitOf(c);
        if (!digit) continue;
        if (first && *first != digit->system) return true;
        first = digit->system;
    }
    return false;
}

// A character between two digits that groups them: one that is no decimal
// mark of the language, or the second mark between digits.
bool HasGroupingBetweenDigits(std::u32string_view characters, const LocaleNumbers& locale) {
    int marks = 0;
    for (std::size_t i = 1; i + 1 < characters.size(); ++i) {
        const char32_t c = characters[i];
        if (!IsDigit(characters[i - 1]) || !IsDigit(characters[i + 1])) continue;
        if (IsLocaleDecimalMark(c, locale))
            ++marks;
        else if (IsGroupingCharacter(c, locale))
            return true;
    }
    return marks > 1;
}

// In a language whose group separator is also taken as the decimal mark
// (the point in German): one to three digits, the first not 0, that mark
// and three digits, as a grouped whole number is written.
bool IsShapedAsGroupedWholeNumber(std::u32string_view characters, const LocaleNumbers& locale) {
    if (!IsLocaleDecimalMark(locale.groupSeparator, locale)) return false;
    const std::size_t mark = characters.find(locale.groupSeparator);
    if (mark == std::u32string_view::npos || mark == 0 || mark > GroupLength) return false;
    if (characters.size() - mark - 1 != GroupLength) return false;
    return DigitOf(characters.front())->value != 0;
}

}  // namespace

const LocaleNumbers& NumbersOf(std::string_view tag) {
    for (const LocaleNumbers& locale : LocaleNumbersTable)
        if (locale.tag == tag) return locale;
    return LocaleNumbersTable[0];
}

const LocaleNumbers& NumbersOf(Language language) {
    return NumbersOf(LanguageTag(language));
}

std::string InLocaleNumerals(std::string_view pointText, const LocaleNumbers& locale) {
    std::string out;
    out.reserve(pointText.size());
    for (const char c : pointText) {
        if (c >= '0' && c <= '9')
            text::AppendUtf8(out, locale.digits[static_cast<std::size_t>(c - '0')]);
        else if (c == '.')
            text::AppendUtf8(out, locale.decimalMark);
        else
            out += c;
    }
    return out;
}

std::string FormatFixedIn(double x, int decimals, const LocaleNumbers& locale) {
    return InLocaleNumerals(format::FormatFixed(x, decimals), locale);
}

bool IsLocaleDecimalMark(char32_t c, const LocaleNumbers& locale) {
    return c == locale.decimalMark || c == U'.';
}

DecimalForm LocaleNumberForm(const LocaleNumbers& locale) {
    DecimalForm form;
    form.separator = locale.decimalMark;
    form.pointToo = true;
    form.arabicIndicToo = true;
    return form;
}

LocaleNumberReading ReadLocaleNumber(std::string_view text, const LocaleNumbers& locale) {
    const std::u32string all = text::CodePoints(text);
    const std::u32string_view characters = TrimmedNumber(all);
    if (HasMixedDigits(characters)) return {std::nullopt, NumberRefusal::MixedDigits};
    const std::optional<double> value = ParseDecimal(Utf8Of(characters), LocaleNumberForm(locale));
    if (value && !IsShapedAsGroupedWholeNumber(characters, locale)) return {value, NumberRefusal::None};
    if (value || HasGroupingBetweenDigits(characters, locale)) return {std::nullopt, NumberRefusal::GroupSeparator};
    return {std::nullopt, NumberRefusal::NotANumber};
}

std::optional<double> ReadLeadingLocaleNumber(std::string_view text, const LocaleNumbers& locale) {
    const NumberRefusal refusal = ReadLocaleNumber(text, locale).refusal;
    if (refusal == NumberRefusal::GroupSeparator || refusal == NumberRefusal::MixedDigits) return std::nullopt;
    return ReadLeadingDecimal(WithoutLeadingMarks(text), LocaleNumberForm(locale));
}

}  // namespace vemra::rules
