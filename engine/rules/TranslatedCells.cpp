#include "engine/rules/TranslatedCells.h"

#include "engine/rules/Censored.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/TranslatedRules.h"
#include "engine/rules/Translate.h"

namespace vemra::rules {
namespace {

constexpr char Point = '.';

std::string RangeStatus(Language language, const ColumnUnit& column) {
    const QuantityRule& rule = *column.rule;
    const std::string_view quantity = Translate(language, rule.batchName);
    const std::optional<RangeBounds> bounds = ColumnRangeBounds(column, Point);
    if (!bounds) return FormatText(Translate(language, OutOfRangePattern), {{"quantity", quantity}});
    const std::string low = IsolatedFor(language, bounds->lower), high = IsolatedFor(language, bounds->upper),
                      unit = IsolatedFor(language, ValueUnitText(rule, column.unit));
    return FormatText(Translate(language, OutOfRangeBoundsPattern),
                      {{"quantity", quantity}, {"low", low}, {"high", high}, {"unit", unit}});
}

std::string ProblemIn(Language language, CellStatus status, double value, const ColumnUnit& column) {
    const std::string_view name = column.rule->batchName;
    switch (status) {
        case CellStatus::Censored:
            return CensoredStatus(language, name, *CensoredFromMark(value));
        case CellStatus::NotANumber:
            return NotANumberStatus(language, Translate(language, name));
        case CellStatus::Missing:
            return MissingStatus(language, Translate(language, name));
        case CellStatus::OutOfRange:
            return RangeStatus(language, column);
        case CellStatus::Usable:
            break;
    }
    return {};
}

}  // namespace

CellCheck CheckValueIn(Language language, double value, const ColumnUnit& column, bool checkRange) {
    CellCheck check = CheckCellValue(value, column, Point, checkRange);
    if (language != Language::English && check.status != CellStatus::Usable)
        check.problem = ProblemIn(language, check.status, value, column);
    return check;
}

std::string MissingStatus(Language language, std::string_view name) {
    return FormatText(Translate(language, MissingPattern), {{"quantity", name}});
}

std::string NotANumberStatus(Language language, std::string_view name) {
    return FormatText(Translate(language, NotANumberPattern), {{"quantity", name}});
}

}  // namespace vemra::rules
