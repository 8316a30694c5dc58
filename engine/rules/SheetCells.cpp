#include "engine/rules/SheetCells.h"

#include <string>

#include "engine/rules/FormatText.h"

namespace vemra::rules {
namespace {

// The status of each kind of cell, with the quantity's name and the error as shown.
std::string_view SheetCellPattern(SheetCell cell) {
    switch (cell) {
        case SheetCell::FormulaWithoutValue:
            // xgettext:python-brace-format
            return N_("{quantity} formula without a value");
        case SheetCell::ErrorValue:
            // xgettext:python-brace-format
            // TRANSLATORS: {error} is the spreadsheet's error value as it shows it (#DIV/0!).
            return N_("{quantity} error {error}");
        case SheetCell::DateOrTime:
            break;
    }
    // xgettext:python-brace-format
    return N_("{quantity} is a date or time");
}

}  // namespace

CellCheck CheckSheetCell(SheetCell cell, const QuantityRule& rule, std::string_view shown, const TextLanguage& texts) {
    return {CellStatus::NotANumber, std::nullopt,
            FormatText(texts(SheetCellPattern(cell)),
                       {{"quantity", texts(rule.batchName)}, {"error", IsolatedFor(texts.language, shown)}})};
}

}  // namespace vemra::rules
