// The captions of the calculator's buttons and labels, the same in both
// windows. "&" marks the access key: the letter that, with Alt, presses the
// button or moves to the box after the label; "&&" is an ampersand.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vemra::app {

// What a caption belongs to: the main window or the Preferences dialog, by
// the control's designed name.
struct ControlCaption {
    const char* control;
    const char* caption;
};

inline constexpr ControlCaption MainWindowCaptions[] = {
    {"Frame1", "Fasting Values"}, {"Label1", "Plasma &glucose :"}, {"Label16", "%B :"},  {"Label14", "%S :"},
    {"Label2", "= IR :"},         {"BtnCalcFwd", "&Calculate"},    {"BtnCopy", "C&opy"}, {"BtnPrint", "&Print"},
    {"BtnAbout", "&About"},       {"BtnOptions", "P&references"},  {"BtnExit", "E&xit"},
};

inline constexpr ControlCaption PreferencesCaptions[] = {
    {"Frame1", "Conversion factors"}, {"Label1", "&Insulin :"}, {"Label2", "&Specific insulin :"},
    {"Label3", "C-&Peptide :"},       {"OKButton", "&OK"},      {"BtnDefaults", "&Defaults"},
    {"CancelButton", "&Cancel"},
};

// The caption of the named control in a window's table; empty when the
// table has none.
template <std::size_t N>
constexpr std::string_view CaptionOf(const ControlCaption (&captions)[N], std::string_view control) {
    for (const ControlCaption& entry : captions)
        if (control == entry.control) return entry.caption;
    return {};
}

// The access key of a caption, as an upper-case ASCII letter or digit:
// the character after the first "&" that is not doubled. Nothing when the
// caption has none.
std::optional<char> AccessKey(std::string_view caption);

}  // namespace vemra::app
