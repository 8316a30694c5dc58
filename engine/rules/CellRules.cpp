/*
 * Turns the text around a table column into units, numbers and reasons for rejection. A header or
 * unit text is lowercased and matched against a rule's two unit names and their further spellings.
 * A cell's text passes through CheckCell, which parses it and hands the number to CheckCellValue,
 * where CheckInput decides the status. Blank cells take the same path as NaN, so text and numeric
 * input share one set of messages. Nothing here keeps state between calls.
 */
#include "engine/rules/CellRules.h"

#include "engine/rules/DecimalText.h"
#include "engine/rules/FormatNumber.h"
#include "engine/rules/InputCheck.h"
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace vemra::rules {
namespace {

// Further spellings of the units, all meaning the same unit.
struct UnitSpelling {
    // Must equal the rule's unit text byte for byte, since NamesUnit compares the two with ==.
    std::string_view unit;
    std::string_view spelling;
};
// The micro sign and the Greek letter mu look alike but are different characters, so each needs
// its own entry.
constexpr UnitSpelling Spellings[] = {
    {"µU/ml", "uu/ml"},  {"µU/ml", "μu/ml"},  {"µU/ml", "mu/l"},
    {"µU/ml", "µiu/ml"}, {"µU/ml", "uiu/ml"}, {"µU/ml", "miu/l"},
};

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using text::LowerAscii;
using text::Trim;

// `lowerText` must already be lowercase, because only the spellings are lowered here. `whole`
// demands equality; otherwise the spelling may stand anywhere in the text.
bool NamesUnit(std::string_view unit, std::string_view lowerText, bool whole) {
    auto matches = [&](std::string_view spelling) {
        const std::string lower = LowerAscii(spelling);
        return whole ? lowerText == lower : lowerText.find(lower) != std::string_view::npos;
    };
    if (matches(unit)) return true;
    return std::any_of(std::begin(Spellings), std::end(Spellings),
                       [&](const UnitSpelling& s) { return s.unit == unit && matches(s.spelling); });
}

// Needs `column.rule` to be set, as the checks below do.
std::string RangeProblem(const ColumnUnit& column, char decimalSeparator) {
    const QuantityRule& rule = *column.rule;
    const auto bounds = RangeBoundTexts(rule.quantity, column.unit, column.factor, std::string(1, decimalSeparator));
    std::string text = std::string(rule.batchName) + " out of range ";
    if (bounds) text += bounds->lower + '-' + bounds->upper + ' ' + std::string(UnitText(rule, column.unit));
    return text;
}

std::string NotANumberText(const QuantityRule& rule) {
    return std::string(rule.batchName) + " not a number";
}

CellCheck Problem(CellStatus status, std::string text) {
    return {status, std::nullopt, std::move(text)};
}

}  // namespace

std::optional<Unit> UnitNamed(const QuantityRule& rule, std::string_view text) {
    const std::string lower = LowerAscii(Trim(text));
    if (NamesUnit(rule.firstUnit, lower, true)) return Unit::First;
    if (NamesUnit(rule.secondUnit, lower, true)) return Unit::Second;
    return std::nullopt;
}

HeaderUnit UnitInHeader(const QuantityRule& rule, std::string_view header) {
    const std::string lower = LowerAscii(header);
    const bool first = NamesUnit(rule.firstUnit, lower, false);
    const bool second = NamesUnit(rule.secondUnit, lower, false);
    // Exactly one match settles the unit; a header naming both leaves it open and is not foreign.
    if (first != second) return {first ? Unit::First : Unit::Second};
    if (first) return {};
    for (const QuantityRule& other : QuantityRules) {
        if (other.quantity == rule.quantity) continue;
        if (NamesUnit(other.firstUnit, lower, false) || NamesUnit(other.secondUnit, lower, false)) {
            // Quantities sharing this rule's first unit don't count as foreign.
            if (other.firstUnit != rule.firstUnit) return {std::nullopt, true};
        }
    }
    return {};
}

std::optional<double> ParseCell(std::string_view cell, char decimalSeparator) {
    return ParseDecimal(cell, CellNumber(decimalSeparator));
}

// Half rounds up in size: 0.25 with one decimal and a comma gives "0,3". A NaN or infinity appends
// nothing.
void AppendFixed(std::string& out, double value, int decimals, char decimalSeparator) {
    out += format::FormatFixed(value, decimals, std::string_view(&decimalSeparator, 1));
}

CellCheck CheckCellValue(double value, const ColumnUnit& column, char decimalSeparator, bool checkRange) {
    const QuantityRule& rule = *column.rule;
    // Tested before CheckInput, so an infinity is refused even when `checkRange` is false.
    if (std::isinf(value)) return Problem(CellStatus::NotANumber, NotANumberText(rule));
    const CheckedInput checked = CheckInput(rule.quantity, column.unit, value, column.factor);
    switch (checked.status) {
        case InputStatus::Missing:
            return Problem(CellStatus::Missing, std::string(rule.batchName) + " missing");
        case InputStatus::OutOfRange:
            // Without the range check, the value leaves the switch and is reported as usable.
            if (checkRange) return Problem(CellStatus::OutOfRange, RangeProblem(column, decimalSeparator));
            break;
        case InputStatus::Usable:
            break;
    }
    return {CellStatus::Usable, checked.firstUnitValue, {}};
}

CellCheck CheckCell(std::string_view cell, const ColumnUnit& column, char decimalSeparator, bool checkRange) {
    if (Trim(cell).empty()) return CheckCellValue(NaN, column, decimalSeparator, checkRange);
    const std::optional<double> number = ParseCell(cell, decimalSeparator);
    if (!number) {
        // A point in a decimal-comma file, or the other way round, says so.
        const char other = decimalSeparator == ',' ? '.' : ',';
        // In a point file "5,4" fails but reads with a comma, so the message names the expected
        // '.'; "1.234,5" fails both ways and gets the plain message.
        const bool otherSeparator = cell.find(other) != std::string_view::npos && ParseCell(cell, other);
        return Problem(CellStatus::NotANumber,
                       NotANumberText(*column.rule) +
                           (otherSeparator ? std::string(" (decimal separator '") + decimalSeparator + "')" : ""));
    }
    return CheckCellValue(*number, column, decimalSeparator, checkRange);
}

}  // namespace vemra::rules
