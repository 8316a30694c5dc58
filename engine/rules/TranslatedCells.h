// A cell's check with its problem in a language, for the channels that take
// a language for their statuses (the Python and R packages): the same check
// as CheckCellValue, numbers read and bounds written with the point; in a
// right-to-left language the bounds and units are isolated.
#pragma once

#include <string>
#include <string_view>

#include "engine/rules/CellRules.h"
#include "engine/rules/Language.h"

namespace vemra::rules {

CellCheck CheckValueIn(Language language, double value, const ColumnUnit& column, bool checkRange);

// "{quantity} missing" and "{quantity} not a number" for a name that is no
// quantity's, such as "%B": `name` is put in as it is.
std::string MissingStatus(Language language, std::string_view name);
std::string NotANumberStatus(Language language, std::string_view name);

}  // namespace vemra::rules
