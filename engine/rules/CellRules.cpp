#include "engine/rules/CellRules.h"

#include "engine/rules/FormatNumber.h"
#include "engine/rules/InputCheck.h"
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <charconv>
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
    cell = Trim(cell);
    char plain[64];
    std::size_t length = 0;
    bool separatorSeen = false;
    bool digitSeen = false;
    for (std::size_t k = 0; k < cell.size(); ++k) {
        const char c = cell[k];
        if (length + 1 >= sizeof plain) return std::nullopt;
        if (c >= '0' && c <= '9') {
            digitSeen = true;
            plain[length++] = c;
        } else if (c == decimalSeparator && !separatorSeen) {
            separatorSeen = true;
            plain[length++] = '.';
        } else if ((c == '-' || c == '+') && k == 0) {
            if (c == '-') plain[length++] = c;
        } else {
            return std::nullopt;
        }
    }
    if (!digitSeen) return std::nullopt;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(plain, plain + length, value);
    if (ec != std::errc() || ptr != plain + length || !std::isfinite(value)) return std::nullopt;
    return value;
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
