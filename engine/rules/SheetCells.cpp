#include "engine/rules/SheetCells.h"

#include <string>

namespace vemra::rules {

CellCheck CheckSheetCell(SheetCell cell, const QuantityRule& rule, std::string_view shown) {
    std::string text(rule.batchName);
    switch (cell) {
        case SheetCell::FormulaWithoutValue:
            text += " formula without a value";
            break;
        case SheetCell::ErrorValue:
            text += " error " + std::string(shown);
            break;
        case SheetCell::DateOrTime:
            text += " is a date or time";
            break;
    }
    return {CellStatus::NotANumber, std::nullopt, text};
}

}  // namespace vemra::rules
