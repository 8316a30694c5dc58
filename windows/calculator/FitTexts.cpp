#include "windows/calculator/FitTexts.h"

#include "windows/calculator/WideText.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vemra::windows {

namespace {

// Space a push button keeps between its edges and its text, each side, and
// between a radio button's circle and its text, in pixels at 96 dots per
// inch.
constexpr int ButtonMargin = 4;
constexpr int RadioGap = 4;
// A group box's caption starts this many average characters in, and ends as
// far from the right edge.
constexpr int GroupIndentCharacters = 1;

std::wstring ClassName(HWND control) {
    wchar_t name[32] = {};
    GetClassNameW(control, name, static_cast<int>(std::size(name)));
    return name;
}

int Scaled(HWND control, int pixelsAt96) {
    HDC dc = GetDC(control);
    const int scaled = MulDiv(pixelsAt96, GetDeviceCaps(dc, LOGPIXELSX), 96);
    ReleaseDC(control, dc);
    return scaled;
}

int AverageCharacterWidth(HWND control) {
    HDC dc = GetDC(control);
    HGDIOBJ before = SelectObject(dc, GetWindowFont(control));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, before);
    ReleaseDC(control, dc);
    return metrics.tmAveCharWidth;
}

int LineHeight(HWND control) {
    HDC dc = GetDC(control);
    HGDIOBJ before = SelectObject(dc, GetWindowFont(control));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, before);
    ReleaseDC(control, dc);
    return metrics.tmHeight;
}

RECT RectInParent(HWND parent, HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    if (rect.left > rect.right) std::swap(rect.left, rect.right);
    return rect;
}

struct Children {
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectChild(HWND child, LPARAM state) {
    reinterpret_cast<Children*>(state)->windows.push_back(child);
    return TRUE;
}

}  // namespace

int CaptionWidth(HWND control, const std::wstring& text) {
    // Drawn as the control draws it: shaped, with fallback fonts for the
    // script, the access-key mark taken out.
    const LONG_PTR extended = GetWindowLongPtrW(control, GWL_EXSTYLE);
    const UINT reading = (extended & (WS_EX_LAYOUTRTL | WS_EX_RTLREADING)) ? DT_RTLREADING : 0;
    HDC dc = GetDC(control);
    HGDIOBJ before = SelectObject(dc, GetWindowFont(control));
    RECT needed{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_SINGLELINE | reading);
    SelectObject(dc, before);
    ReleaseDC(control, dc);
    return needed.right - needed.left;
}

int NeededWidth(HWND control) {
    const std::wstring text = WindowText(control);
    // The dialog may not show yet: the control's own style says whether it will.
    const bool shown = (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
    if (text.empty() || !shown) return 0;
    const std::wstring kind = ClassName(control);
    const int width = CaptionWidth(control, text);
    if (kind == L"Static") {
        RECT client;
        GetClientRect(control, &client);
        // A label higher than a line wraps its text: its height is what counts.
        return client.bottom - client.top < 2 * LineHeight(control) ? width : 0;
    }
    if (kind != L"Button") return 0;
    const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    switch (type) {
        case BS_GROUPBOX:
            return width + 2 * GroupIndentCharacters * AverageCharacterWidth(control);
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
            return width + GetSystemMetrics(SM_CXMENUCHECK) + Scaled(control, RadioGap);
        default:
            return width + 2 * (GetSystemMetrics(SM_CXEDGE) + Scaled(control, ButtonMargin));
    }
}

void WidenToFitCaptions(HWND dialog) {
    Children children;
    EnumChildWindows(dialog, &CollectChild, reinterpret_cast<LPARAM>(&children));
    double factor = 1.0;
    for (HWND child : children.windows) {
        const RECT rect = RectInParent(dialog, child);
        const int width = rect.right - rect.left;
        const int needed = NeededWidth(child);
        if (width > 0 && needed > width) factor = std::max(factor, static_cast<double>(needed) / width);
    }
    if (factor == 1.0) return;
    const auto widened = [factor](LONG x) { return static_cast<int>(std::ceil(x * factor)); };
    for (HWND child : children.windows) {
        if (GetParent(child) != dialog) continue;
        const RECT rect = RectInParent(dialog, child);
        SetWindowPos(child, nullptr, widened(rect.left), rect.top, widened(rect.right) - widened(rect.left),
                     rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT window, client;
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    const int grown = widened(client.right) - client.right;
    SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left + grown, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace vemra::windows
