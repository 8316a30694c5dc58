// The captions of the calculator's buttons and labels, the same in both
// windows. "&" marks the access key: the letter that, with Alt, presses the
// button or moves to the box after the label; "&&" is an ampersand.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/rules/Translate.h"

namespace vemra::app {

using rules::N_;

// What a caption belongs to: the main window or the Preferences dialog, by
// the control's designed name.
struct ControlCaption {
    const char* control;
    const char* caption;
};

inline constexpr ControlCaption MainWindowCaptions[] = {
    {"Frame1", N_("Fasting Values")}, {"Label1", N_("Plasma &glucose :")},
    {"Label16", N_("%B :")},          {"Label14", /* xgettext:no-c-format */ N_("%S :")},
    {"Label2", N_("= IR :")},         {"BtnCalcFwd", N_("&Calculate")},
    {"BtnCopy", N_("C&opy")},         {"BtnPrint", N_("&Print")},
    {"BtnAbout", N_("&About")},       {"BtnOptions", N_("P&references")},
    {"BtnExit", N_("E&xit")},
};

inline constexpr ControlCaption PreferencesCaptions[] = {
    {"Frame1", N_("Conversion factors")}, {"Label1", N_("&Insulin :")}, {"Label2", N_("&Specific insulin :")},
    {"Label3", N_("C-&Peptide :")},       {"OKButton", N_("&OK")},      {"BtnDefaults", N_("&Defaults")},
    {"CancelButton", N_("&Cancel")},
};

// The Preferences dialog's title.
inline constexpr const char* PreferencesTitle = N_("Preferences");

// The About window's texts: what a screen reader calls the window and its
// picture, the version line and the button.
// xgettext:python-brace-format
inline constexpr const char* AboutWindowName = N_("About {program}");
// xgettext:python-brace-format
inline constexpr const char* AboutPictureName = N_("{program} picture");
// xgettext:python-brace-format
inline constexpr const char* VersionLine = N_("Version {version}");
inline constexpr const char* CloseCaption = N_("Close");

// The About window's pattern with the program's name, and its version line,
// in a language.
std::string ProgramNamed(rules::Language language, std::string_view pattern);
std::string VersionText(rules::Language language, std::string_view version);

// The caption of the named control in a window's table; empty when the
// table has none.
template <std::size_t N>
constexpr std::string_view CaptionOf(const ControlCaption (&captions)[N], std::string_view control) {
    for (const ControlCaption& entry : captions)
        if (control == entry.control) return entry.caption;
    return {};
}

// The same caption in a language ("&" marks its access key there too).
template <std::size_t N>
std::string_view CaptionOf(rules::Language language, const ControlCaption (&captions)[N], std::string_view control) {
    return rules::Translate(language, CaptionOf(captions, control));
}

// The access key of a UTF-8 caption: the character after the first "&"
// that is not doubled, a lower-case Latin letter as its capital ("g" as
// "G", "ü" as "Ü"), any other letter (Arabic, Chinese) as it is. Nothing
// when the caption has none.
std::optional<char32_t> AccessKey(std::string_view caption);

// A caption as a face without access keys shows it: without its access
// key's "&", or its "(&K)" where the language writes the key after the text
// in brackets ("计算(&C)"), and "&&" as one "&".
std::string PlainCaption(std::string_view caption);

}  // namespace vemra::app
