/*
 * Answers lookups on the quantity, unit and factor tables of the header and writes the texts that
 * quote a factor or its span. ValueUnitsOf alone sets the numbering of units: ValueUnitNumbered
 * indexes its list and ValueUnitNumber searches it, so the two stay inverse to each other.
 * FactorRefusal puts the text of FactorSpanText into its own, and both write their numbers through
 * FactorText. No state is kept between calls.
 */
#include "engine/rules/Quantities.h"

#include "engine/rules/DecimalText.h"
#include "engine/rules/FormatNumber.h"
#include "engine/rules/FormatText.h"
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace vemra::rules {

std::string FactorText(double factor, std::string_view decimalSeparator) {
    // The shortest text of a double takes at most 24 characters, so 32 always suffice and the
    // error code of to_chars goes unread. to_chars writes no NUL, hence the string is built from
    // both ends.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, factor).ptr;
    return format::WithSeparator(std::string(buffer, end), decimalSeparator);
}

std::string FactorSpanText(Quantity quantity, std::string_view decimalSeparator) {
    const FactorSpan& span = FactorSpanOf(quantity);
    return FormatText(FactorSpanPattern, {{"lowest", FactorText(span.lowest, decimalSeparator)},
                                          {"highest", FactorText(span.highest, decimalSeparator)}});
}

std::string FactorRefusal(Quantity quantity, std::string_view decimalSeparator) {
    const QuantityRule& rule = RuleFor(quantity);
    return FormatText(FactorRefusalPattern, {{"quantity", rule.batchName},
                                             {"span", FactorSpanText(quantity, decimalSeparator)},
                                             {"first", rule.firstUnit},
                                             {"second", rule.secondUnit},
                                             {"usual", FactorText(rule.defaultFactor, decimalSeparator)}});
}

std::vector<NamedValueUnit> ValueUnitsOf(Quantity quantity) {
    const QuantityRule& rule = RuleFor(quantity);
    std::vector<NamedValueUnit> units = {{Unit::First, rule.firstUnit}, {Unit::Second, rule.secondUnit}};
    // Scaled units take the numbers from 2 on, so C-peptide has 0 nmol/l, 1 ng/ml and 2 pmol/l. A
    // further row for a quantity belongs after its existing ones, or the numbers that callers hold
    // would change meaning.
    for (const ScaledUnit& scaled : ScaledUnits)
        if (scaled.quantity == quantity) units.push_back({{Unit::First, scaled.tenPower}, scaled.text});
    return units;
}

std::optional<ValueUnit> ValueUnitNumbered(Quantity quantity, int number) {
    const std::vector<NamedValueUnit> units = ValueUnitsOf(quantity);
    // The list's length sets the range: 2 is a unit for C-peptide but gives nothing for insulin,
    // which has 0 and 1 only.
    if (number < 0 || static_cast<std::size_t>(number) >= units.size()) return std::nullopt;
    return units[static_cast<std::size_t>(number)].unit;
}

int ValueUnitNumber(Quantity quantity, ValueUnit unit) {
    const std::vector<NamedValueUnit> units = ValueUnitsOf(quantity);
    const auto found =
        std::find_if(units.begin(), units.end(), [&](const NamedValueUnit& u) { return u.unit == unit; });
    // Reached when a unit of one quantity is asked of another, such as power -3 for insulin.
    if (found == units.end()) throw std::out_of_range("the unit is none of the quantity's");
    return static_cast<int>(found - units.begin());
}

std::string_view ValueUnitText(const QuantityRule& rule, ValueUnit unit) {
    if (!unit.IsScaled()) return UnitText(rule, unit.unit);
    for (const ScaledUnit& scaled : ScaledUnits)
        if (scaled.quantity == rule.quantity && scaled.tenPower == unit.tenPower) return scaled.text;
    throw std::out_of_range("the unit is none of the quantity's");
}

double InQuantityUnit(ValueUnit unit, double value) {
    // Only the power of ten is undone, no factor is applied: a value in mg/dl has power 0 and is
    // still in mg/dl afterwards.
    return MoveDecimalPoint(value, unit.tenPower);
}

// Not constexpr on purpose of its callers' checks: RuleFor and its like throw through it at run
// time, while a constant expression that reaches it does not compile.
void ThrowNotAQuantity(int number) {
    throw std::out_of_range("no quantity is numbered " + std::to_string(number));
}

std::optional<Quantity> HormoneNamed(std::string_view optionName) {
    // Without the test for an empty optionName, an empty option would match glucose, which is no
    // hormone.
    for (const QuantityRule& rule : QuantityRules)
        if (!rule.optionName.empty() && rule.optionName == optionName) return rule.quantity;
    return std::nullopt;
}

std::optional<Quantity> HormoneSpelled(std::string_view text) {
    const std::string_view trimmed = text::Trim(text);
    for (const QuantityRule& rule : QuantityRules) {
        // Skips glucose before its batchName is compared, or the text "glucose" would be taken for
        // a hormone.
        if (rule.optionName.empty()) continue;
        if (text::EqualsIgnoreCase(trimmed, rule.optionName) || text::EqualsIgnoreCase(trimmed, rule.batchName))
            return rule.quantity;
    }
    return std::nullopt;
}

}  // namespace vemra::rules
