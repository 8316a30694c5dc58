#include "engine/rules/TranslatedRules.h"

#include "engine/Engine.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/InputCheck.h"
#include "engine/rules/ResultText.h"
#include "engine/rules/Translate.h"

namespace vemra::rules {
namespace {

std::string_view TranslateText(Language language, std::string_view text) {
    return Translate(language, text);
}

}  // namespace

std::string ResultText(Language language, int code) {
    // A code with a text of its own before a composed one, as in English.
    for (const NamedResult& named : NamedResults())
        if (named.code == code) return std::string(Translate(language, named.text));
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
    return RangeMessageIn(language, Translate(language, RangeMessagePattern),
                          Translate(language, RuleFor(quantity).rangeName), quantity, unit, factor, decimalSeparator);
}

std::string CensoredStatus(Language language, std::string_view quantityName, const CensoredValue& value) {
    const CensoredValue shown{value.side, IsolatedFor(language, value.shown)};
    return CensoredStatusFrom(Translate(language, CensoredStatusPattern(value.side)), Translate(language, quantityName),
                              shown);
}

std::string FactorSpanText(Language language, Quantity quantity, std::string_view decimalSeparator) {
    const FactorSpan& span = FactorSpanOf(quantity);
    return FormatText(Translate(language, FactorSpanPattern),
                      {{"lowest", IsolatedFor(language, FactorText(span.lowest, decimalSeparator))},
                       {"highest", IsolatedFor(language, FactorText(span.highest, decimalSeparator))}});
}

std::string FactorRefusal(Language language, Quantity quantity, std::string_view decimalSeparator) {
    const QuantityRule& rule = RuleFor(quantity);
    return FormatText(Translate(language, FactorRefusalPattern),
                      {{"quantity", Translate(language, rule.batchName)},
                       {"span", FactorSpanText(language, quantity, decimalSeparator)},
                       {"first", IsolatedFor(language, rule.firstUnit)},
                       {"second", IsolatedFor(language, rule.secondUnit)},
                       {"usual", IsolatedFor(language, FactorText(rule.defaultFactor, decimalSeparator))}});
}

TextLanguage TextsIn(Language language) {
    return {language, &TranslateText};
}

}  // namespace vemra::rules
