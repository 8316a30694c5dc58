#include "engine/rules/Quantities.h"

#include "engine/rules/FormatNumber.h"
#include "engine/rules/FormatText.h"
#include "platform/text/AsciiText.h"

#include <charconv>
#include <string>

namespace vemra::rules {

std::string FactorText(double factor, std::string_view decimalSeparator) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, factor).ptr;
    return format::WithSeparator(std::string(buffer, end), decimalSeparator);
}

std::string FactorSpanText(Quantity quantity, std::string_view decimalSeparator) {
    const FactorSpan& span = FactorSpanOf(quantity);
    // xgettext:python-brace-format
    return FormatText(N_("from {lowest} to {highest}"), {{"lowest", FactorText(span.lowest, decimalSeparator)},
                                                         {"highest", FactorText(span.highest, decimalSeparator)}});
}

std::string FactorRefusal(Quantity quantity, std::string_view decimalSeparator) {
    const QuantityRule& rule = RuleFor(quantity);
    // xgettext:python-brace-format
    return FormatText(N_("The conversion factor for {quantity} must be a number {span} ({first} per {second}); the "
                         "usual value is {usual}"),
                      {{"quantity", rule.batchName},
                       {"span", FactorSpanText(quantity, decimalSeparator)},
                       {"first", rule.firstUnit},
                       {"second", rule.secondUnit},
                       {"usual", FactorText(rule.defaultFactor, decimalSeparator)}});
}

void ThrowNotAQuantity(int number) {
    throw std::out_of_range("no quantity is numbered " + std::to_string(number));
}

std::optional<Quantity> HormoneNamed(std::string_view optionName) {
    for (const QuantityRule& rule : QuantityRules)
        if (!rule.optionName.empty() && rule.optionName == optionName) return rule.quantity;
    return std::nullopt;
}

std::optional<Quantity> HormoneSpelled(std::string_view text) {
    const std::string_view trimmed = text::Trim(text);
    for (const QuantityRule& rule : QuantityRules) {
        if (rule.optionName.empty()) continue;
        if (text::EqualsIgnoreCase(trimmed, rule.optionName) || text::EqualsIgnoreCase(trimmed, rule.batchName))
            return rule.quantity;
    }
    return std::nullopt;
}

}  // namespace vemra::rules
