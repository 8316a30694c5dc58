// The worksheet functions' help, in English and marked for the catalogue:
// each function's name in the sheet, its description and its arguments'
// names and help. Both spreadsheet hosts show these texts (LibreOffice's
// add-in configuration, the XLL's registration), each in the user's language
// through Translate.
#pragma once

#include <span>
#include <string_view>

#include "engine/rules/TextMarks.h"

namespace vemra::rules {

struct SheetArgument {
    std::string_view key;  // the argument's name in the add-in's interface
    ContextText label;     // its name as the host shows it
    std::string_view help;
};

struct SheetFunction {
    std::string_view key;        // the function's name in the add-in's interface
    std::string_view sheetName;  // "VEMRA.PERCENTB", the same in every language
    std::string_view description;
    std::span<const SheetArgument> arguments;
};

// Every function, in the order the hosts list them.
std::span<const SheetFunction> SheetFunctions();

// The function of that sheet name; nullptr for none.
const SheetFunction* SheetFunctionNamed(std::string_view sheetName);

}  // namespace vemra::rules
