// The windows' texts besides their controls' captions, the windows' titles
// and the About window's button (Captions.h), the calculator's messages
// (Messages.h) and the names a screen reader reads for boxes without a label
// (Calculator.h, Preferences.h): what a window says when the system refuses
// it the clipboard.
#pragma once

#include "engine/rules/TextMarks.h"

#include <string_view>

namespace vemra::app {

using rules::N_;

inline constexpr std::string_view ClipboardUnavailableText = N_("The results could not be put on the clipboard.");

}  // namespace vemra::app
