// Why a workbook's cell in a value column gives no value although it is not
// empty: a formula saved without its result, an error value, a date or time.
#pragma once

#include <string_view>

#include "engine/rules/CellRules.h"

namespace vemra::rules {

enum class SheetCell { FormulaWithoutValue, ErrorValue, DateOrTime };

// "glucose formula without a value", "insulin error #DIV/0!" (`shown` the
// error as the sheet shows it), "glucose is a date or time". Such a cell
// counts as not a number. In `texts`' language, English by default.
CellCheck CheckSheetCell(SheetCell cell, const QuantityRule& rule, std::string_view shown,
                         const TextLanguage& texts = {});

}  // namespace vemra::rules
