#include "engine/rules/CellRules.h"

#include "engine/rules/DecimalText.h"
#include "engine/rules/FormatNumber.h"
#include "engine/rules/InputCheck.h"
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <cmath>

namespace vemra::rules {
namespace {

// Further spellings of the units, all meaning the same unit.
struct UnitSpelling {
    std::string_view unit;
    std::string_view spelling;
};
constexpr UnitSpelling Spellings[] = {
    {"µU/ml", "uu/ml"},  {"µU/ml", "μu/ml"},  {"µU/ml", "mu/l"},
    {"µU/ml", "µiu/ml"}, {"µU/ml", "uiu/ml"}, {"µU/ml", "miu/l"},
};

using text::LowerAscii;
using text::Trim;

bool NamesUnit(std::string_view unit, std::string_view lowerText, bool whole) {
    auto matches = [&](std::string_view spelling) {
        const std::string lower = LowerAscii(spelling);
        return whole ? lowerText == lower : lowerText.find(lower) != std::string_view::npos;
    };
    if (matches(unit)) return true;
    return std::any_of(std::begin(Spellings), std::end(Spellings),
                       [&](const UnitSpelling& s) { return s.unit == unit && matches(s.spelling); });
}

// The shortest text of a bound in the first unit: 3, 25, 0.2.
void AppendBound(std::string& out, double bound, char decimalSeparator) {
    std::string text = BoundText(bound);
    std::replace(text.begin(), text.end(), '.', decimalSeparator);
    out += text;
}

std::string RangeProblem(const ColumnUnit& column, char decimalSeparator) {
    const QuantityRule& rule = *column.rule;
    std::string text = std::string(rule.batchName) + " out of range ";
    if (column.unit == 0) {
        AppendBound(text, rule.lower, decimalSeparator);
        text += '-';
        AppendBound(text, rule.upper, decimalSeparator);
        text += ' ';
        text += rule.firstUnit;
    } else {
        AppendOneDecimal(text, rule.lower / column.factor, decimalSeparator);
        text += '-';
        AppendOneDecimal(text, rule.upper / column.factor, decimalSeparator);
        text += ' ';
        text += rule.secondUnit;
    }
    return text;
}

}  // namespace

std::optional<int> UnitIndex(const QuantityRule& rule, std::string_view text) {
    const std::string lower = LowerAscii(Trim(text));
    if (NamesUnit(rule.firstUnit, lower, true)) return 0;
    if (NamesUnit(rule.secondUnit, lower, true)) return 1;
    return std::nullopt;
}

std::optional<int> UnitInHeader(const QuantityRule& rule, std::string_view header) {
    const std::string lower = LowerAscii(header);
    const bool first = NamesUnit(rule.firstUnit, lower, false);
    const bool second = NamesUnit(rule.secondUnit, lower, false);
    if (first != second) return first ? 0 : 1;
    if (first) return std::nullopt;
    for (const QuantityRule& other : QuantityRules) {
        if (other.quantity == rule.quantity) continue;
        if (NamesUnit(other.firstUnit, lower, false) || NamesUnit(other.secondUnit, lower, false)) {
            if (other.firstUnit != rule.firstUnit) return ForeignUnit;
        }
    }
    return std::nullopt;
}

std::optional<double> ParseCell(std::string_view cell, char decimalSeparator) {
    return ParseDecimal(cell, CellNumber(decimalSeparator));
}

void AppendFixed(std::string& out, double value, int decimals, char decimalSeparator) {
    std::string text = format::FormatFixed(value, decimals);
    std::replace(text.begin(), text.end(), '.', decimalSeparator);
    out += text;
}

CellCheck CheckCell(std::string_view cell, const ColumnUnit& column, char decimalSeparator, bool checkRange) {
    const QuantityRule& rule = *column.rule;
    if (Trim(cell).empty()) return {std::nullopt, std::string(rule.batchName) + " missing"};
    const std::optional<double> number = ParseCell(cell, decimalSeparator);
    if (!number) {
        // A point in a decimal-comma file, or the other way round, says so.
        const char other = decimalSeparator == ',' ? '.' : ',';
        const bool otherSeparator = cell.find(other) != std::string_view::npos && ParseCell(cell, other);
        return {std::nullopt,
                std::string(rule.batchName) + " not a number" +
                    (otherSeparator ? std::string(" (decimal separator '") + decimalSeparator + "')" : "")};
    }
    const double value = column.ToFirstUnit(*number);
    if (checkRange && !(value >= rule.lower && value <= rule.upper))
        return {std::nullopt, RangeProblem(column, decimalSeparator)};
    return {value, {}};
}

}  // namespace vemra::rules
