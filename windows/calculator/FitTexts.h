// Captions that fit their controls in every language: a translation is
// often longer than the English the templates were designed for. The
// dialog and its controls widen together, in proportion, until the widest
// caption fits; the layout keeps its look, only wider.
#pragma once

#include <windows.h>

#include <string>

namespace vemra::windows {

// How wide the text is drawn on one line, in pixels, in the control's own
// font, without its access-key mark.
int CaptionWidth(HWND control, const std::wstring& text);

// The width the control needs for its caption: the text and what the
// control draws beside it (a push button's edges, a radio button's circle, a
// group box's indent), for the texts a caption shows on one line: buttons,
// group boxes and single-line labels (a label as high as one line).
int NeededWidth(HWND control);

// Widens the dialog and every control in it by one factor, so that each
// control is at least as wide as it needs; nothing changes when all fit.
void WidenToFitCaptions(HWND dialog);

}  // namespace vemra::windows
