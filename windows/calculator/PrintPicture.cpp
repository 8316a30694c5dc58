/*
 * Prints a window by drawing its client area a second time, into a printer's device context.
 * PrintWindowPicture shows the dialog, PrinterContext turns the choice into a device context with
 * the page orientation set, and PrintPage maps the window's client pixels onto the page before
 * PaintClientArea walks the child windows. Because of that mapping, the painting code works in
 * client pixels and knows nothing of the printer's resolution. PaintControl and PaintButton pick
 * Painter's primitives by window class and style, reading each control's state at that moment.
 */
#include "windows/calculator/PrintPicture.h"

#include "app/core/Messages.h"
#include "windows/calculator/WideText.h"

#include <commdlg.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace vemra::windows {

namespace {

// Lines are one pixel of the window wide, so they grow with the picture.
constexpr int LineWidth = 1;
// Room between a box's frame and its text, and between a radio button's
// circle and its caption, in pixels of the window at 96 DPI.
constexpr int TextMargin = 3;
constexpr int GroupCaptionIndent = 8;

// Borrows the device context, which must outlive it and stays the caller's to delete. Colours are
// COLOR_ indices, not COLORREF values.
class Painter {
public:
    // Transparent mode keeps text from painting a background box over the fill beneath it.
    explicit Painter(HDC dc) : dc_(dc) { SetBkMode(dc_, TRANSPARENT); }

    void Fill(const RECT& rect, int colour) const { FillRect(dc_, &rect, GetSysColorBrush(colour)); }

    // Strips are filled rather than stroked with a pen, so the line width scales with the mapping.
    // All four lie inside the rectangle: with right = 10, the right strip covers 9 to 10.
    void Frame(const RECT& rect, int colour) const {
        Fill({rect.left, rect.top, rect.right, rect.top + LineWidth}, colour);
        Fill({rect.left, rect.bottom - LineWidth, rect.right, rect.bottom}, colour);
        Fill({rect.left, rect.top, rect.left + LineWidth, rect.bottom}, colour);
        Fill({rect.right - LineWidth, rect.top, rect.right, rect.bottom}, colour);
    }

    void Disc(const RECT& rect, int colour) const {
        HGDIOBJ pen = SelectObject(dc_, GetStockObject(NULL_PEN));
        HGDIOBJ brush = SelectObject(dc_, GetSysColorBrush(colour));
        // With the null pen GDI leaves out the last column and row, so one unit is added on the
        // right and bottom.
        Ellipse(dc_, rect.left, rect.top, rect.right + 1, rect.bottom + 1);
        SelectObject(dc_, brush);
        SelectObject(dc_, pen);
    }

    void DownArrow(const RECT& rect, int colour) const {
        // A field 20 wide gives size 5, a triangle 10 wide and 4 high. The minimum of 2 keeps size
        // / 2 at 1 or more, so the triangle never collapses to a line.
        const int size = std::max<int>(2, (rect.right - rect.left) / 4);
        const int middleX = (rect.left + rect.right) / 2;
        const int middleY = (rect.top + rect.bottom) / 2;
        const POINT points[] = {
            {middleX - size, middleY - size / 2}, {middleX + size, middleY - size / 2}, {middleX, middleY + size / 2}};
        HGDIOBJ pen = SelectObject(dc_, GetStockObject(NULL_PEN));
        HGDIOBJ brush = SelectObject(dc_, GetSysColorBrush(colour));
        Polygon(dc_, points, 3);
        SelectObject(dc_, brush);
        SelectObject(dc_, pen);
    }

    void Text(const std::wstring& text, RECT rect, UINT format, int colour) const {
        SetTextColor(dc_, GetSysColor(colour));
        // DT_NOPREFIX because ShownCaption has already resolved the ampersands of captions, and
        // those in other text are literal. DT_VCENTER takes effect only together with
        // DT_SINGLELINE.
        DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &rect,
                  format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }

    // Measures the font selected at the time of the call, as TextWidth does, so the control's font
    // must be selected first.
    int TextHeight() const {
        TEXTMETRICW metrics;
        GetTextMetricsW(dc_, &metrics);
        return metrics.tmHeight;
    }

    int TextWidth(const std::wstring& text) const {
        SIZE size{};
        GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }

private:
    HDC dc_;
};

RECT ClientRectOf(HWND control, HWND window) {
    RECT rect;
    GetWindowRect(control, &rect);
    // The rectangle is passed as its two corner points, from screen coordinates (null) to the
    // window's client coordinates.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::wstring ClassOf(HWND control) {
    // A longer class name is cut to 31 characters and so matches none of the short names compared
    // in PaintControl; a failed call leaves the name empty.
    wchar_t name[32] = {};
    GetClassNameW(control, name, 32);
    return name;
}

void PaintButton(const Painter& painter, HWND control, const RECT& rect, const std::wstring& text, int textColour) {
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    switch (style & BS_TYPEMASK) {
        case BS_GROUPBOX: {
            // The frame's top edge runs through the middle of the caption: with text 16 high and a
            // top of 10, it lies at 18.
            const int middle = rect.top + painter.TextHeight() / 2;
            painter.Frame({rect.left, middle, rect.right, rect.bottom}, COLOR_BTNSHADOW);
            // Without this, an empty caption would still cut a gap of twice TextMargin into the
            // frame.
            if (text.empty()) return;
            const int left = rect.left + GroupCaptionIndent;
            const RECT caption{left, rect.top, left + painter.TextWidth(text) + 2 * TextMargin,
                               rect.top + painter.TextHeight()};
            // Must follow the frame and precede the text: it wipes out the piece of line behind
            // the caption.
            painter.Fill(caption, COLOR_BTNFACE);
            painter.Text(text, caption, DT_CENTER, textColour);
            return;
        }
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: {
            const int diameter = std::min<int>(painter.TextHeight(), rect.bottom - rect.top);
            // Centres the circle vertically: a rectangle from 10 to 30 with a diameter of 16 puts
            // its top at 12.
            const int top = (rect.top + rect.bottom - diameter) / 2;
            const RECT circle{rect.left, top, rect.left + diameter, top + diameter};
            painter.Disc(circle, COLOR_BTNSHADOW);
            // The smaller disc covers all but the rim of the first, which remains as a ring one
            // LineWidth thick.
            painter.Disc(
                {circle.left + LineWidth, circle.top + LineWidth, circle.right - LineWidth, circle.bottom - LineWidth},
                COLOR_WINDOW);
            if (SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED) {
                // A diameter of 16 gives an inset of 5, hence a dot 6 across.
                const int inset = diameter / 3;
                painter.Disc({circle.left + inset, circle.top + inset, circle.right - inset, circle.bottom - inset},
                             COLOR_WINDOWTEXT);
            }
            painter.Text(text, {circle.right + TextMargin, rect.top, rect.right, rect.bottom}, DT_LEFT, textColour);
            return;
        }
        // Takes every type without a case above, check boxes included, and draws it as a push
        // button.
        default: {
            painter.Fill(rect, COLOR_BTNFACE);
            const bool isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            painter.Frame(rect, isDefault ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW);
            painter.Text(text, rect, DT_CENTER, textColour);
            return;
        }
    }
}

// A caption as the window shows it: "&" marks the next letter as an access
// key and is not drawn, "&&" stands for "&".
std::wstring ShownCaption(const std::wstring& caption) {
    std::wstring shown;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // Skips the marker and lets the next character through unexamined, so the second "&" of a
        // pair is kept and not taken for a new marker. A single "&" at the very end marks nothing
        // and stays.
        if (caption[i] == L'&' && i + 1 < caption.size()) ++i;
        shown += caption[i];
    }
    return shown;
}

// Window class names are case-insensitive, hence the comparisons. A control of a class not handled
// here leaves no trace in the picture.
void PaintControl(const Painter& painter, HWND control, const RECT& rect) {
    const std::wstring kind = ClassOf(control);
    const bool isCaption = _wcsicmp(kind.c_str(), L"Button") == 0 || _wcsicmp(kind.c_str(), L"Static") == 0;
    // In edit and combo boxes an ampersand is content, so only buttons and statics go through
    // ShownCaption.
    const std::wstring text = isCaption ? ShownCaption(WindowText(control)) : WindowText(control);
    const int textColour = IsWindowEnabled(control) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    const RECT inner{rect.left + TextMargin, rect.top, rect.right - TextMargin, rect.bottom};
    if (_wcsicmp(kind.c_str(), L"Button") == 0) {
        PaintButton(painter, control, rect, text, textColour);
    } else if (_wcsicmp(kind.c_str(), L"Static") == 0) {
        painter.Text(text, rect, (style & SS_TYPEMASK) == SS_RIGHT ? DT_RIGHT : DT_LEFT, textColour);
    } else if (_wcsicmp(kind.c_str(), L"Edit") == 0) {
        painter.Fill(rect, (style & ES_READONLY) ? COLOR_BTNFACE : COLOR_WINDOW);
        painter.Frame(rect, COLOR_BTNSHADOW);
        painter.Text(text, inner, DT_LEFT, textColour);
    } else if (_wcsicmp(kind.c_str(), L"ComboBox") == 0) {
        painter.Fill(rect, COLOR_WINDOW);
        painter.Frame(rect, COLOR_BTNSHADOW);
        // The arrow field is as wide as the box is high, and the text ends where it begins, so
        // long entries are clipped there.
        const int arrowWidth = rect.bottom - rect.top;
        const RECT arrow{rect.right - arrowWidth, rect.top + LineWidth, rect.right - LineWidth,
                         rect.bottom - LineWidth};
        painter.Fill(arrow, COLOR_BTNFACE);
        painter.DownArrow(arrow, textColour);
        painter.Text(text, {inner.left, inner.top, arrow.left, inner.bottom}, DT_LEFT, textColour);
    }
}

// A device context for the printer chosen in the dialog, with the page
// turned as asked; null when the printer cannot be opened.
HDC PrinterContext(const PRINTDLGW& choice, PageOrientation orientation) {
    auto* names = static_cast<DEVNAMES*>(GlobalLock(choice.hDevNames));
    if (!names) return nullptr;
    // The offsets in DEVNAMES count characters from the start of the structure, so the base is a
    // wchar_t pointer.
    const auto* base = reinterpret_cast<const wchar_t*>(names);
    auto* mode = static_cast<DEVMODEW*>(GlobalLock(choice.hDevMode));
    if (mode) {
        mode->dmOrientation = static_cast<short>(orientation);
        // The driver heeds dmOrientation only if this bit says the field is set. Without a DEVMODE
        // the printer's default orientation stands.
        mode->dmFields |= DM_ORIENTATION;
    }
    // Must come before the unlocking, since the names and the mode point into the locked memory.
    HDC printer = CreateDCW(base + names->wDriverOffset, base + names->wDeviceOffset, nullptr, mode);
    if (mode) GlobalUnlock(choice.hDevMode);
    GlobalUnlock(choice.hDevNames);
    return printer;
}

// Sends one document of one page. A failure after StartDocW aborts the document; the device
// context remains the caller's to delete.
bool PrintPage(HWND window, HDC printer, std::span<const int> panelIds, int panelColour) {
    RECT client;
    GetClientRect(window, &client);
    const PageSize picture{double(client.right), double(client.bottom)};
    DOCINFOW document{};
    document.cbSize = sizeof document;
    // A named variable, because the document structure holds just a pointer to its characters.
    const std::wstring name = Widen(app::WindowCaption);
    document.lpszDocName = name.c_str();
    if (StartDocW(printer, &document) <= 0) return false;
    if (StartPage(printer) <= 0) {
        AbortDoc(printer);
        return false;
    }
    const PageSize printable{double(GetDeviceCaps(printer, HORZRES)), double(GetDeviceCaps(printer, VERTRES))};
    const PageSize printed = FitToPrintable(picture, printable);
    // The mode must be set first, since the extents are ignored in MM_TEXT. If a client area of
    // 400 by 300 is printed at 4000 by 3000 dots, each client pixel becomes 10 dots, and lines and
    // fonts grow alike.
    SetMapMode(printer, MM_ANISOTROPIC);
    SetWindowExtEx(printer, client.right, client.bottom, nullptr);
    SetViewportExtEx(printer, static_cast<int>(std::lround(printed.width)),
                     static_cast<int>(std::lround(printed.height)), nullptr);
    PaintClientArea(window, printer, panelIds, panelColour);
    if (EndPage(printer) <= 0) {
        AbortDoc(printer);
        return false;
    }
    return EndDoc(printer) > 0;
}

}  // namespace

void PaintClientArea(HWND window, HDC dc, std::span<const int> panelIds, int panelColour) {
    const Painter painter(dc);
    RECT client;
    GetClientRect(window, &client);
    painter.Fill(client, COLOR_BTNFACE);
    // Panels go under the controls, so they are filled before the loop, which would skip them as
    // hidden.
    for (const int id : panelIds) painter.Fill(ClientRectOf(GetDlgItem(window, id), window), panelColour);
    HGDIOBJ previousFont = SelectObject(dc, GetWindowFont(window));
    // Children in the order of the template: containers before what they hold.
    for (HWND control = GetWindow(window, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
        // The zero-size texts that name controls for screen readers show nothing.
        const RECT rect = ClientRectOf(control, window);
        if (!IsWindowVisible(control) || IsRectEmpty(&rect)) continue;
        // Selected before painting because PaintButton measures its text with the current font.
        SelectObject(dc, GetWindowFont(control));
        PaintControl(painter, control, rect);
    }
    SelectObject(dc, previousFont);
}

namespace {

// The common dialogs' library, loaded at the first Print rather than with the
// program: it brings the print spooler's libraries with it, which every start
// would load for a window that most runs never print. The linker has no
// delayed import, so the two functions are looked up by name, once.
struct PrintDialogFunctions {
    decltype(&PrintDlgW) choose = nullptr;
    decltype(&CommDlgExtendedError) lastError = nullptr;
};

template <typename Function>
Function LibraryFunction(HMODULE library, const char* name) {
    // The step through a plain function pointer avoids compiler warnings about casting between
    // unlike signatures; null stays null.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

const PrintDialogFunctions& PrintDialog() {
    // Runs once, and its result is kept even if loading failed, so later calls do not try again.
    // The library is never freed, which keeps the pointers valid.
    static const PrintDialogFunctions functions = [] {
        PrintDialogFunctions found;
        if (HMODULE library = LoadLibraryW(L"comdlg32.dll")) {
            found.choose = LibraryFunction<decltype(&PrintDlgW)>(library, "PrintDlgW");
            found.lastError = LibraryFunction<decltype(&CommDlgExtendedError)>(library, "CommDlgExtendedError");
        }
        return found;
    }();
    return functions;
}

}  // namespace

PrintOutcome PrintWindowPicture(HWND window, std::span<const int> panelIds, int panelColour) {
    const PrintDialogFunctions& dialog = PrintDialog();
    // Both are required: without the error function, a cancelled dialog could not be told from a
    // failed one.
    if (!dialog.choose || !dialog.lastError) return PrintOutcome::Failed;
    PRINTDLGW choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = window;
    // Leaves copies and collation to the driver through the DEVMODE, which is why PrintPage sends
    // its page once.
    choice.Flags = PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE;
    choice.nCopies = 1;
    // An error code of zero means that the user closed or cancelled the dialog.
    if (!dialog.choose(&choice)) return dialog.lastError() == 0 ? PrintOutcome::Cancelled : PrintOutcome::Failed;
    RECT client;
    GetClientRect(window, &client);
    HDC printer = PrinterContext(choice, OrientationFor({double(client.right), double(client.bottom)}));
    const bool printed = printer && PrintPage(window, printer, panelIds, panelColour);
    if (printer) DeleteDC(printer);
    // The dialog allocated both blocks and leaves them to the caller; PrinterContext has merely
    // locked and unlocked them.
    if (choice.hDevMode) GlobalFree(choice.hDevMode);
    if (choice.hDevNames) GlobalFree(choice.hDevNames);
    return printed ? PrintOutcome::Printed : PrintOutcome::Failed;
}

}  // namespace vemra::windows
