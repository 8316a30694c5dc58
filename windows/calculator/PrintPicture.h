// Printing a picture of a window: the client area as it stands, drawn again
// at the printer's resolution, on one page turned to the picture's shape and
// as large as the printable area allows without distortion.
#pragma once

#include "app/core/PageFit.h"

#include <windows.h>

#include <span>

namespace vemra::windows {

using app::FitToPrintable;
using app::OrientationFor;
using app::PageOrientation;
using app::PageSize;
static_assert(static_cast<int>(PageOrientation::Portrait) == DMORIENT_PORTRAIT &&
              static_cast<int>(PageOrientation::Landscape) == DMORIENT_LANDSCAPE);

// Draws the window's client area into the device context, in the window's
// client coordinates: the background, the panels (hidden static controls
// whose rectangles are filled with the system colour), and every visible
// control as it stands, in vectors and text so that any scale stays sharp.
void PaintClientArea(HWND window, HDC dc, std::span<const int> panelIds, int panelColour);

enum class PrintOutcome { Printed, Cancelled, Failed };

// Asks for the printer with the system's print dialog and prints the page.
PrintOutcome PrintWindowPicture(HWND window, std::span<const int> panelIds, int panelColour);

}  // namespace vemra::windows
