/*
 * Passes the cell rules the texts of a language through TextsIn, so that the checking itself stays
 * in CheckCellValue and the wording in MissingStatus and NotANumberStatus.
 */
#include "engine/rules/TranslatedCells.h"

#include "engine/rules/TranslatedRules.h"

namespace vemra::rules {

CellCheck CheckValueIn(Language language, double value, const ColumnUnit& column, bool checkRange) {
    return CheckCellValue(value, column, '.', checkRange, TextsIn(language));
}

std::string MissingStatus(Language language, std::string_view name) {
    return MissingStatus(name, TextsIn(language));
}

std::string NotANumberStatus(Language language, std::string_view name) {
    return NotANumberStatus(name, TextsIn(language));
}

}  // namespace vemra::rules
