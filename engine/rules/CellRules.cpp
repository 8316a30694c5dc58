#include "engine/rules/CellRules.h"

#include "engine/rules/Censored.h"
#include "engine/rules/DecimalText.h"
#include "engine/rules/FormatNumber.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/InputCheck.h"
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace vemra::rules {
namespace {

// A row's statuses for a cell that gives no usable value.
// xgettext:python-brace-format
constexpr std::string_view OutOfRangeBoundsPattern = N_("{quantity} out of range {low}-{high} {unit}");
// xgettext:python-brace-format
// TRANSLATORS: the status when the range has no bounds in the column's unit.
constexpr std::string_view OutOfRangePattern = N_("{quantity} out of range ");
// xgettext:python-brace-format
constexpr std::string_view NotANumberPattern = N_("{quantity} not a number");
// xgettext:python-brace-format
constexpr std::string_view MissingPattern = N_("{quantity} missing");

// Further spellings of the units, all meaning the same unit; read in any
// letter case.
struct UnitSpelling {
    std::string_view unit;
    std::string_view spelling;
};
constexpr UnitSpelling Spellings[] = {
    {"µU/ml", "uU/ml"},  {"µU/ml", "μU/ml"}, {"µU/ml", "mU/l"}, {"µU/ml", "µIU/ml"},
    {"µU/ml", "uIU/ml"}, {"µU/ml", "mIU/l"}, {"ng/ml", "µg/l"}, {"ng/ml", "ug/l"},
};

constexpr char UnitMark = '/';
constexpr std::string_view Openers = "([";
constexpr std::string_view Closers = ")]";

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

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

// The bracketed texts of a header that hold a '/', outermost brackets only.
std::vector<std::string_view> BracketedUnits(std::string_view header) {
    std::vector<std::string_view> units;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t k = 0; k < header.size(); ++k) {
        const char c = header[k];
        if (Openers.find(c) != std::string_view::npos) {
            if (depth++ == 0) start = k + 1;
        } else if (Closers.find(c) != std::string_view::npos && depth > 0 && --depth == 0) {
            const std::string_view inside = header.substr(start, k - start);
            if (inside.find(UnitMark) != std::string_view::npos) units.push_back(Trim(inside));
        }
    }
    return units;
}

// Whether a unit text is one of another quantity's, with other units than this one's.
bool NamedByAnother(const QuantityRule& rule, std::string_view unit) {
    return std::any_of(std::begin(QuantityRules), std::end(QuantityRules), [&](const QuantityRule& other) {
        return other.firstUnit != rule.firstUnit && UnitNamed(other, unit);
    });
}

// The unit a header's words name without brackets: the one of the quantity's
// two units whose spelling it holds.
HeaderUnit UnitInWords(const QuantityRule& rule, std::string_view header) {
    const std::string lower = LowerAscii(header);
    const bool first = NamesUnit(rule.firstUnit, lower, false);
    const bool second = NamesUnit(rule.secondUnit, lower, false);
    if (first != second) return {first ? Unit::First : Unit::Second, false, {}};
    if (first) return {};
    for (const QuantityRule& other : QuantityRules) {
        if (other.quantity == rule.quantity) continue;
        if (NamesUnit(other.firstUnit, lower, false) || NamesUnit(other.secondUnit, lower, false)) {
            if (other.firstUnit != rule.firstUnit) return {std::nullopt, true, {}};
        }
    }
    return {};
}

std::string RangeProblem(const ColumnUnit& column, char decimalSeparator) {
    const QuantityRule& rule = *column.rule;
    const auto bounds = AcceptedBoundTexts(rule.quantity, column.unit, column.factor, std::string(1, decimalSeparator));
    if (!bounds) return FormatText(OutOfRangePattern, {{"quantity", rule.batchName}});
    return FormatText(OutOfRangeBoundsPattern, {{"quantity", rule.batchName},
                                                {"low", bounds->lower},
                                                {"high", bounds->upper},
                                                {"unit", UnitText(rule, column.unit)}});
}

std::string NotANumberText(const QuantityRule& rule) {
    return FormatText(NotANumberPattern, {{"quantity", rule.batchName}});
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

std::optional<Unit> UnitNamed(Quantity quantity, std::string_view text) {
    return UnitNamed(RuleFor(quantity), text);
}

std::vector<std::string_view> UnitSpellings(const QuantityRule& rule) {
    std::vector<std::string_view> spellings = {rule.firstUnit, rule.secondUnit};
    for (const UnitSpelling& s : Spellings)
        if (s.unit == rule.firstUnit || s.unit == rule.secondUnit) spellings.push_back(s.spelling);
    return spellings;
}

std::string UnitSpellingList(const QuantityRule& rule) {
    std::string list;
    for (const std::string_view spelling : UnitSpellings(rule)) {
        if (!list.empty()) list += ", ";
        list += spelling;
    }
    return list;
}

HeaderUnit UnitInHeader(const QuantityRule& rule, std::string_view header) {
    const std::vector<std::string_view> units = BracketedUnits(header);
    if (units.empty()) return UnitInWords(rule, header);
    std::optional<Unit> agreed;
    for (const std::string_view text : units) {
        const std::optional<Unit> unit = UnitNamed(rule, text);
        if (!unit || (agreed && *agreed != *unit))
            return {std::nullopt, !unit && NamedByAnother(rule, text), std::string(text)};
        agreed = unit;
    }
    return {agreed, false, std::string(units.front())};
}

ColumnUnitChoice ChooseColumnUnit(const QuantityRule& rule, std::optional<Unit> given, std::string_view header,
                                  std::string_view unitArgument) {
    const HeaderUnit named = UnitInHeader(rule, header);
    const std::string column = "the column '" + std::string(header) + "'";
    const std::string namesUnit =
        named.found.empty() ? column + " names a unit that" : column + " names the unit '" + named.found + "', which";
    const std::string notOne = namesUnit + " is not a unit of " + std::string(rule.batchName) +
                               " (accepted: " + UnitSpellingList(rule) + "); convert the column";
    if (named.foreignOnly) return {Unit::First, false, notOne + " or rename its header"};
    if (named.Unknown() && !given)
        return {Unit::First, false,
                notOne + ", rename its header or say what it means with " + std::string(unitArgument)};
    if (given && named.unit && *given != *named.unit)
        return {Unit::First, false,
                column + " is in " + std::string(UnitText(rule, *named.unit)) + ", but " + std::string(unitArgument) +
                    " says " + std::string(UnitText(rule, *given))};
    return {given.value_or(named.unit.value_or(Unit::First)), !given && !named.unit, {}};
}

std::string ConversionText(const ColumnUnit& column) {
    if (column.unit == Unit::First) return {};
    char factor[32];
    const auto end = std::to_chars(factor, factor + sizeof factor, column.factor).ptr;
    const QuantityRule& rule = *column.rule;
    return std::string(rule.batchName) + ": " + std::string(rule.secondUnit) + " \u00d7 " + std::string(factor, end) +
           " \u2192 " + std::string(rule.firstUnit);
}

std::optional<double> ParseCell(std::string_view cell, char decimalSeparator) {
    return ParseDecimal(cell, CellNumber(decimalSeparator));
}

void AppendFixed(std::string& out, double value, int decimals, char decimalSeparator) {
    out += format::FormatFixed(value, decimals, std::string_view(&decimalSeparator, 1));
}

CellCheck CheckCellValue(double value, const ColumnUnit& column, char decimalSeparator, bool checkRange) {
    const QuantityRule& rule = *column.rule;
    if (const std::optional<CensoredValue> censored = CensoredFromMark(value))
        return Problem(CellStatus::Censored, CensoredStatus(rule.batchName, *censored));
    if (std::isinf(value)) return Problem(CellStatus::NotANumber, NotANumberText(rule));
    const CheckedInput checked = CheckInput(rule.quantity, column.unit, value, column.factor);
    switch (checked.status) {
        case InputStatus::Missing:
            return Problem(CellStatus::Missing, FormatText(MissingPattern, {{"quantity", rule.batchName}}));
        case InputStatus::OutOfRange:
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
        if (const std::optional<CensoredValue> censored = CensoredCell(cell))
            return Problem(CellStatus::Censored, CensoredStatus(column.rule->batchName, *censored));
        // A point in a decimal-comma file, or the other way round, says so.
        const char other = decimalSeparator == ',' ? '.' : ',';
        const bool otherSeparator = cell.find(other) != std::string_view::npos && ParseCell(cell, other);
        return Problem(CellStatus::NotANumber,
                       NotANumberText(*column.rule) +
                           (otherSeparator ? std::string(" (decimal separator '") + decimalSeparator + "')" : ""));
    }
    return CheckCellValue(*number, column, decimalSeparator, checkRange);
}

}  // namespace vemra::rules
