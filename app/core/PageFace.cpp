/*
 * Carries numbers between three written forms: the link's text, a box's text and the double that
 * the reverse calculation takes. Link text is checked for length and characters before it becomes
 * box text, while box text goes back to the link unchecked. For the Reverse tab both boxes are
 * parsed, the caller's function fills a SteadyState, and its result code decides whether the
 * outputs or the message is filled. Each operation has one form for a single separator character
 * and one for a language's numerals.
 */
#include "app/core/PageFace.h"

#include "app/core/Calculator.h"
#include "app/core/NumberText.h"
#include "platform/text/Utf8Text.h"
#include "engine/rules/DecimalText.h"
#include "engine/rules/Quantities.h"
#include "engine/rules/ResultText.h"
#include "engine/rules/ShownDigits.h"
#include "engine/rules/TranslatedRules.h"

#include <cmath>
#include <limits>

namespace vemra::app {

namespace {

using text::Utf8;

constexpr char LinkPoint = '.';

// The steady state's quantities, in the order of SteadyState.
constexpr rules::Quantity SteadyStateQuantities[SteadyStateCount] = {
    rules::Quantity::Glucose, rules::Quantity::Insulin, rules::Quantity::SpecificInsulin, rules::Quantity::CPeptide};

// An empty value and a lone point pass too, having neither a wrong character nor a second point.
// "1.5" passes; "1.2.3", "-1" and "1e5" do not.
bool IsLinkNumber(std::string_view value) {
    int points = 0;
    for (const char c : value) {
        if (c == LinkPoint)
            ++points;
        else if (c < '0' || c > '9')
            return false;
    }
    return points <= 1;
}

// A box's text as a number of the page's form, or no number.
double ValueOfBox(std::string_view text, char32_t separator) {
    // The calculation takes plain doubles, so NaN has to stand for a missing number; a zero would
    // pass for an entered value.
    return rules::ParseDecimal(text, rules::PageNumber(separator)).value_or(std::numeric_limits<double>::quiet_NaN());
}

}  // namespace

std::string BoxTextFromLink(std::string_view value, char32_t separator) {
    if (value.size() > InputMaxLength || !IsLinkNumber(value)) return {};
    std::string text;
    for (const char c : value) text += c == LinkPoint ? Utf8(separator) : std::string(1, c);
    return text;
}

std::string BoxTextFromLink(std::string_view value, const rules::LocaleNumbers& numbers) {
    if (value.size() > InputMaxLength || !IsLinkNumber(value)) return {};
    return rules::InLocaleNumerals(value, numbers);
}

std::string LinkTextFromBox(std::string_view text, const rules::LocaleNumbers& numbers) {
    std::string link;
    // A character that is neither digit nor mark is kept, so "12a" reaches the link as "12a",
    // which BoxTextFromLink then turns into an empty box.
    for (const char32_t c : text::CodePoints(text)) {
        if (const auto digit = rules::DigitOf(c))
            link += static_cast<char>('0' + digit->value);
        else if (rules::IsLocaleDecimalMark(c, numbers))
            link += LinkPoint;
        else
            link += Utf8(c);
    }
    return link;
}

std::string LinkTextFromBox(std::string_view text, char32_t separator) {
    const std::string mark = Utf8(separator);
    std::string link(text);
    // The search resumes one past the point just written, which ends the loop even when the
    // separator is itself the point: in "1.5" the point at index 1 replaces itself and the search
    // goes on from index 2.
    for (std::size_t at = link.find(mark); at != std::string::npos; at = link.find(mark, at + 1))
        link.replace(at, mark.size(), 1, LinkPoint);
    return link;
}

ReverseShown CalculateReverse(std::string_view percentB, std::string_view percentS, char32_t separator,
                              const ReverseCalculation& calculate) {
    SteadyState state{};
    const int code = calculate(ValueOfBox(percentB, separator), ValueOfBox(percentS, separator), state);
    ReverseShown shown;
    if (code != ResultOk) {
        shown.message = std::string(rules::ResultText(code));
        return shown;
    }
    // The decimals are chosen by position, so state[i] and SteadyStateQuantities[i] must be the
    // same quantity.
    for (int i = 0; i < SteadyStateCount; ++i)
        shown.outputs[i] = FormatFixed(state[i], rules::SteadyStateDecimalsOf(SteadyStateQuantities[i]), separator);
    return shown;
}

ReverseShown CalculateReverse(std::string_view percentB, std::string_view percentS, rules::Language language,
                              const ReverseCalculation& calculate) {
    const rules::LocaleNumbers& numbers = rules::NumbersOf(language);
    const auto valueOf = [&](std::string_view box) {
        return rules::ReadLocaleNumber(box, numbers).value.value_or(std::numeric_limits<double>::quiet_NaN());
    };
    SteadyState state{};
    const int code = calculate(valueOf(percentB), valueOf(percentS), state);
    ReverseShown shown;
    if (code != ResultOk) {
        shown.message = rules::ResultText(language, code);
        return shown;
    }
    // An infinite or NaN output stays an empty string while the others are still written; the form
    // with a separator passes such a value to FormatFixed.
    for (int i = 0; i < SteadyStateCount; ++i)
        if (std::isfinite(state[i]))
            shown.outputs[i] =
                rules::FormatFixedIn(state[i], rules::SteadyStateDecimalsOf(SteadyStateQuantities[i]), numbers);
    return shown;
}

}  // namespace vemra::app
