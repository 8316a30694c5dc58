// The windows' texts besides their controls' captions (Captions.h) and the
// calculator's messages (Messages.h): the Preferences window's title, the
// About window's version line and button, what a screen reader calls the
// boxes that have no label of their own, and what a window says when the
// system refuses it the clipboard or the printer.
#pragma once

#include "engine/rules/TextMarks.h"

#include <string_view>

namespace vemra::app {

using rules::N_;

inline constexpr std::string_view PreferencesTitle = N_("Preferences");
inline constexpr std::string_view CloseCaption = N_("Close");
// xgettext:python-brace-format
inline constexpr std::string_view VersionPattern = N_("Version {version}");

// The names of the hormone list and of the factor boxes, by hormone list
// index, for a screen reader.
inline constexpr std::string_view HormoneListName = N_("Hormone");
inline constexpr std::string_view FactorBoxNames[] = {N_("Insulin factor"), N_("Specific insulin factor"),
                                                      N_("C-Peptide factor")};

inline constexpr std::string_view ClipboardUnavailableText = N_("The results could not be put on the clipboard.");
inline constexpr std::string_view PrintFailedText = N_("The page could not be printed.");

}  // namespace vemra::app
