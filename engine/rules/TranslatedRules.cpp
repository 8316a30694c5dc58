/*
 * Composes the rules' messages in a language: the English pattern goes through Translate, then
 * FormatText fills its named places with translated names and with numbers and units wrapped by
 * IsolatedFor. The factor texts share two templates that take the number writer as an argument, so
 * the overloads for a locale and for a decimal separator differ only in that writer. Cell checks
 * and page links are not composed here; they receive the lookup and call it themselves.
 */
#include "engine/rules/TranslatedRules.h"

#include "engine/Engine.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/InputCheck.h"
#include "engine/rules/ResultText.h"
#include "engine/rules/Translate.h"

namespace vemra::rules {
namespace {

// Translate is overloaded; this gives its plain-text form a single address for TextsIn to hand
// out.
std::string_view TranslateText(Language language, std::string_view text) {
    return Translate(language, text);
}

// A quantity's span and its refusal in the language, each factor written by
// `write`.
template <class WriteFactor>
std::string FactorSpanWith(Language language, Quantity quantity, WriteFactor write) {
    // The factors go into the pattern just as `write` returns them, so a writer has to isolate its
    // own number; both kinds of writer below do.
    const FactorSpan& span = FactorSpanOf(quantity);
    return FormatText(Translate(language, FactorSpanPattern),
                      {{"lowest", write(span.lowest)}, {"highest", write(span.highest)}});
}

template <class WriteFactor>
std::string FactorRefusalWith(Language language, Quantity quantity, WriteFactor write) {
    // The refusal holds the finished span text as one of its parts, made with the same writer, so
    // the span and the usual factor show their numbers alike.
    const QuantityRule& rule = RuleFor(quantity);
    return FormatText(Translate(language, FactorRefusalPattern), {{"quantity", Translate(language, rule.batchName)},
                                                                  {"span", FactorSpanWith(language, quantity, write)},
                                                                  {"first", IsolatedFor(language, rule.firstUnit)},
                                                                  {"second", IsolatedFor(language, rule.secondUnit)},
                                                                  {"usual", write(rule.defaultFactor)}});
}

}  // namespace

std::string ResultText(Language language, int code) {
    // A code with a text of its own before a composed one, as in English.
    for (const NamedResult& named : NamedResults())
        if (named.code == code) return std::string(Translate(language, named.text));
    // Reached only when no named result has exactly this code. A code that is a named one plus
    // ResultIterationLimit gives that result's text followed directly by the translated addition,
    // with no separator put between them here.
    for (const NamedResult& named : NamedResults())
        if (named.code + ResultIterationLimit == code)
            return std::string(Translate(language, named.text)) +
                   std::string(Translate(language, AfterIterationLimitText));
    return std::string(Translate(language, UnknownResultText));
}

std::string NoSolutionStatus(Language language, int code) {
    return FormatText(Translate(language, NoSolutionPattern), {{"code", IsolatedFor(language, std::to_string(code))}});
}

std::optional<std::string> RangeMessage(Language language, Quantity quantity, Unit unit, double factor,
                                        std::string_view decimalSeparator) {
    // The name comes from the rule's rangeName, while refusals of a factor use batchName. An empty
    // result from RangeMessageIn is passed on as it is.
    return RangeMessageIn(language, Translate(language, RangeMessagePattern),
                          Translate(language, RuleFor(quantity).rangeName), quantity, unit, factor, decimalSeparator);
}

std::optional<std::string> RangeMessage(Language language, Quantity quantity, Unit unit, double factor,
                                        const LocaleNumbers& numbers) {
    // The bounds are written with a point first, and InLocaleNumerals then turns them into the
    // locale's mark and digits. Asking for another separator here would convert the text twice.
    const auto bounds = RangeBoundTexts(quantity, unit, factor, ".");
    // Without bounds there is no message, and the caller gets nothing rather than an empty text.
    if (!bounds) return std::nullopt;
    return FormatText(Translate(language, RangeMessagePattern),
                      {{"quantity", Translate(language, RuleFor(quantity).rangeName)},
                       {"low", IsolatedFor(language, InLocaleNumerals(bounds->lower, numbers))},
                       {"high", IsolatedFor(language, InLocaleNumerals(bounds->upper, numbers))},
                       {"unit", IsolatedFor(language, UnitText(RuleFor(quantity), unit))}});
}

std::string FactorText(Language language, double factor, const LocaleNumbers& numbers) {
    // The call with one argument is the overload without a language. Isolation comes last, so that
    // it encloses the finished numerals.
    return IsolatedFor(language, InLocaleNumerals(FactorText(factor), numbers));
}

std::string FactorSpanText(Language language, Quantity quantity, const LocaleNumbers& numbers) {
    return FactorSpanWith(language, quantity, [&](double f) { return FactorText(language, f, numbers); });
}

std::string FactorRefusal(Language language, Quantity quantity, const LocaleNumbers& numbers) {
    return FactorRefusalWith(language, quantity, [&](double f) { return FactorText(language, f, numbers); });
}

std::string CensoredStatus(Language language, std::string_view quantityName, const CensoredValue& value) {
    // Only the shown text is wrapped; the side is kept, because it also picks which English
    // pattern is translated.
    const CensoredValue shown{value.side, IsolatedFor(language, value.shown)};
    return CensoredStatusFrom(Translate(language, CensoredStatusPattern(value.side)), Translate(language, quantityName),
                              shown);
}

std::string FactorSpanText(Language language, Quantity quantity, std::string_view decimalSeparator) {
    // FactorText with a separator does not take the language, so the isolation is added in this
    // writer; the locale's overload above gets it from FactorText itself.
    return FactorSpanWith(language, quantity,
                          [&](double f) { return IsolatedFor(language, FactorText(f, decimalSeparator)); });
}

std::string FactorRefusal(Language language, Quantity quantity, std::string_view decimalSeparator) {
    return FactorRefusalWith(language, quantity,
                             [&](double f) { return IsolatedFor(language, FactorText(f, decimalSeparator)); });
}

TextLanguage TextsIn(Language language) {
    // The language travels beside the function pointer because a plain function cannot capture it.
    return {language, &TranslateText};
}

PageLink ReadPageLink(Language language, std::string_view link, Quantity hormoneInUse) {
    // Both functions capture the language by value, so they do not depend on this call's parameter
    // staying alive.
    const LinkWording wording{[language](std::string_view english) { return Translate(language, english); },
                              [language](std::string_view text) { return IsolatedFor(language, text); }};
    // The argument types select the overload that takes a wording, so this does not call itself.
    return ReadPageLink(link, hormoneInUse, wording);
}

}  // namespace vemra::rules
