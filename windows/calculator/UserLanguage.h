// The language of the calculator's windows: the user's preferred interface
// languages, as the system keeps them, chosen among the program's; and what
// follows from it for a window: right-to-left layout and reading order.
#pragma once

#include "engine/rules/Language.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace vemra::windows {

// The user's preferred interface languages, most preferred first ("es-ES").
std::vector<std::string> PreferredUiLanguages();

// The first of them that the program speaks; English when none is.
rules::Language UserLanguage();

// The language of the program's command line, "--lang TAG" (as the
// command-line program takes it; "qps-ploc" is the pseudo-language), else
// the user's.
rules::Language ProgramLanguage(LPCWSTR commandLine);

// A modeless dialog made from its template, laid out right to left
// (mirrored, children included) where the language is written so.
HWND CreateDialogIn(rules::Language language, HINSTANCE instance, int templateId, HWND owner, DLGPROC procedure,
                    LPARAM parameter);

// A box for numbers keeps the left-to-right layout and reading order in a
// mirrored dialog: digits, the decimal mark and the caret as in any box.
void KeepNumbersLeftToRight(HWND box);

// A message box with the reading order and alignment of the language.
int MessageBoxIn(rules::Language language, HWND owner, std::string_view text, std::string_view title, UINT style);

}  // namespace vemra::windows
