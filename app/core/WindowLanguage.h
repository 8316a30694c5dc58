// The language of a calculator window, as a window takes it from the core:
// the languages and the choice among them (engine/rules' Language), and the
// numbers a window writes and reads in one.
#pragma once

#include "engine/rules/Language.h"
#include "engine/rules/LocaleNumbers.h"

namespace vemra::app {

// A window's numbers in the language: the language's decimal mark and
// digits; in English the decimal separator of the user's regional format
// with ASCII digits, as the windows have always taken it.
rules::LocaleNumbers WindowNumbers(rules::Language language, char32_t regionalSeparator);

}  // namespace vemra::app
