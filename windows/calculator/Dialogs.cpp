/*
 * Runs two modal dialogs with a message loop of its own instead of DialogBox. Each object creates
 * its window once in its constructor, which also fills in the texts and then fits the sizes to
 * them. The object's address travels as the creation parameter; DialogOf stores it in the window,
 * and the static procedures use it to pass messages on to the object. Show sets the focus and
 * calls ShowModal, which pumps messages until a handler hides the window through EndModal. Because
 * the window is hidden and not destroyed, its state lasts from one showing to the next.
 */
#include "windows/calculator/Dialogs.h"

#include "app/core/Messages.h"
#include "app/core/ProgramInfo.h"
#include "app/core/WindowTexts.h"
#include "engine/rules/FormatText.h"
#include "windows/calculator/FitTexts.h"
#include "windows/calculator/Resources.h"
#include "windows/calculator/UserLanguage.h"
#include "windows/calculator/WideText.h"

#include <windowsx.h>

#include <algorithm>
#include <iterator>

namespace vemra::windows {

namespace {

// The arrays run in parallel: index i stands for the same hormone in each of them, in
// app::FactorTexts and in a refusal's hormone number. Changing the order in one place means
// changing it in all.
constexpr int FactorBoxes[] = {IDC_PREFS_INSULIN, IDC_PREFS_SPECIFICINSULIN, IDC_PREFS_CPEPTIDE};
constexpr int FactorCaptions[] = {IDC_PREFS_LABEL4, IDC_PREFS_LABEL5, IDC_PREFS_LABEL6};
constexpr int FactorBoxNameIds[] = {IDC_PREFS_INSULINNAME, IDC_PREFS_SPECIFICINSULINNAME, IDC_PREFS_CPEPTIDENAME};
// The asserts compare counts only; matching order has to be kept by hand.
static_assert(std::size(FactorBoxes) == std::tuple_size_v<app::FactorTexts>);
static_assert(std::size(FactorBoxNameIds) == std::size(app::FactorBoxNames));

// The three factor labels are not in this table, because their texts come from app::FactorCaption
// in the constructor.
constexpr CaptionedControl PreferencesControls[] = {
    {IDC_PREFS_FRAME1, "Frame1"}, {IDC_PREFS_LABEL1, "Label1"}, {IDC_PREFS_LABEL2, "Label2"},
    {IDC_PREFS_LABEL3, "Label3"}, {IDOK, "OKButton"},           {IDC_PREFS_BTNDEFAULTS, "BtnDefaults"},
    {IDCANCEL, "CancelButton"},
};

// Posted to the Preferences dialog when it shows: say what there is to say
// about the settings file over the visible dialog.
constexpr UINT ShowSettingsNotice = WM_APP + 1;

constexpr int TitlePointSizeHundredths = 825;  // 8.25 points
// An inch has 72 points, so 7200 hundredths of a point.
constexpr int PointHundredthsPerInch = 7200;

// The About window's labels from top to bottom.
constexpr int AboutLabels[] = {IDC_ABOUT_LBLTITLE, IDC_ABOUT_LBLVERSION, IDC_ABOUT_LBLDESCRIPTION, IDC_ABOUT_LABEL1,
                               IDC_ABOUT_LABEL2};

// The control's rectangle in its dialog's client coordinates.
RECT RectInDialog(HWND dialog, HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    // A null source window stands for screen coordinates, and the count of 2 converts both corners
    // of the rectangle in one call.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// How high the label's text is, in its own font, wrapped at its width as
// the label draws it.
int WrappedTextHeight(HWND label, int width) {
    const std::wstring text = WindowText(label);
    HDC dc = GetDC(label);
    // A window's device context starts with the system font, so the label's own font must be
    // selected before measuring. The former object goes back in before the context is released.
    HGDIOBJ before = SelectObject(dc, GetWindowFont(label));
    RECT needed{0, 0, width, 0};
    // DT_CALCRECT draws nothing. Together with DT_WORDBREAK it wraps at the given width and moves
    // the bottom down to fit the last line, which is why the rectangle can start with no height.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    SelectObject(dc, before);
    ReleaseDC(label, dc);
    return needed.bottom - needed.top;
}

// Each About label as high as its text needs (never lower than designed);
// the labels below one that grew move down, and so do the control below
// them all and the window's bottom.
void SizeLabelsToText(HWND dialog, int belowId) {
    int grown = 0;
    for (const int id : AboutLabels) {
        HWND label = GetDlgItem(dialog, id);
        const RECT rect = RectInDialog(dialog, label);
        const int width = rect.right - rect.left;
        const int designed = rect.bottom - rect.top;
        const int height = std::max(designed, WrappedTextHeight(label, width));
        SetWindowPos(label, nullptr, rect.left, rect.top + grown, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        // The growth adds up from label to label. If the first is 20 high and needs 33, the second
        // moves down 13; if that one needs 5 more, the third moves down 18.
        grown += height - designed;
    }
    if (grown == 0) return;
    HWND below = GetDlgItem(dialog, belowId);
    const RECT rect = RectInDialog(dialog, below);
    SetWindowPos(below, nullptr, rect.left, rect.top + grown, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT window;
    GetWindowRect(dialog, &window);
    // The window's frame keeps its thickness, so adding the growth to the outer height adds the
    // same amount to the client area.
    SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + grown,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Puts the two centres on each other. With an owner from 100 to 500 and a window 200 wide, left is
// (100 + 500 - 200) / 2 = 200, which leaves 100 on either side.
void CentreOver(HWND window, HWND owner) {
    RECT ownerRect, rect;
    GetWindowRect(owner, &ownerRect);
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int left = (ownerRect.left + ownerRect.right - width) / 2;
    const int top = (ownerRect.top + ownerRect.bottom - height) / 2;
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns the object behind a dialog window. WM_INITDIALOG carries the creation parameter in
// lParam, and it is stored before it is read. Messages that come earlier, such as WM_SETFONT, find
// nothing stored and yield null, so callers must check the result.
template <class Dialog>
Dialog* DialogOf(HWND dialog, UINT message, LPARAM lParam) {
    if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    return reinterpret_cast<Dialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// Hides the dialog, which ends its modal loop. A message is posted too: a
// click that another program sent (an automation tool's) is handled while
// the loop waits for a posted message, and it would wait on.
void EndModal(HWND dialog) {
    ShowWindow(dialog, SW_HIDE);
    PostMessageW(dialog, WM_NULL, 0, 0);
}

}  // namespace

void ShowModal(HWND dialog, HWND owner) {
    CentreOver(dialog, owner);
    EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    MSG message;
    bool quit = false;
    // The loop takes messages for all windows of the thread, so the disabled owner still repaints.
    // Apart from a quit it ends only when the dialog is no longer visible.
    while (IsWindowVisible(dialog)) {
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
            quit = true;
            break;
        }
        // IsDialogMessageW handles Tab, arrows, Enter and Esc and has already dispatched what it
        // accepts; dispatching such a message again would deliver it twice.
        if (!IsDialogMessageW(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // The owner takes input again before the dialog goes, so that the
    // system activates the owner rather than another program.
    EnableWindow(owner, TRUE);
    // After a normal end the dialog is hidden already; this is for a quit that broke the loop
    // while it was still visible.
    ShowWindow(dialog, SW_HIDE);
    SetActiveWindow(owner);
    // This loop took the WM_QUIT out of the queue, so it is posted again with the same exit code
    // for the loop outside.
    if (quit) PostQuitMessage(static_cast<int>(message.wParam));
}

// ---- Preferences ---------------------------------------------------------------

PreferencesDialog::PreferencesDialog(HINSTANCE instance, HWND owner, app::Settings& settings,
                                     app::SettingsProfile& profile, char32_t separator, rules::Language language)
    : owner_(owner), settings_(settings), profile_(profile), separator_(separator), language_(language) {
    dialog_ = CreateDialogIn(language_, instance, IDD_PREFERENCES, owner, &Procedure, reinterpret_cast<LPARAM>(this));
    SetWindowTextW(dialog_, Widen(app::Translated(language_, app::PreferencesTitle)).c_str());
    SetCaptions(dialog_, PreferencesControls, app::PreferencesCaptions, language_);
    for (int i = 0; i < static_cast<int>(std::size(FactorCaptions)); ++i) {
        SetDlgItemTextW(dialog_, FactorCaptions[i],
                        Widen(rules::IsolatedFor(language_, app::FactorCaption(i))).c_str());
        SetDlgItemTextW(dialog_, FactorBoxNameIds[i],
                        Widen(app::Translated(language_, app::FactorBoxNames[i])).c_str());
        if (rules::IsRightToLeft(language_)) KeepNumbersLeftToRight(GetDlgItem(dialog_, FactorBoxes[i]));
    }
    // Comes last, since it measures the captions set above.
    WidenToFitCaptions(dialog_);
}

void PreferencesDialog::Show() {
    // The boxes show the settings at the first showing only; later showings
    // keep what the boxes held when the dialog was last hidden.
    if (!loaded_) {
        ShowTexts(app::FactorTextsOf(settings_, separator_));
        loaded_ = true;
    }
    // WM_NEXTDLGCTL, unlike a bare SetFocus, also keeps the dialog's default button in step with
    // the focus.
    SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, FactorBoxes[0])), TRUE);
    // The flag is set only when there is something to say, so a notice that first arises later is
    // still shown once. The posted message waits in the queue until ShowModal's loop, when the
    // dialog is on the screen.
    if (!noticeShown_ && app::SettingsFileNotice(language_, profile_)) {
        noticeShown_ = true;
        PostMessageW(dialog_, ShowSettingsNotice, 0, 0);
    }
    ShowModal(dialog_, owner_);
}

void PreferencesDialog::ShowTexts(const app::FactorTexts& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) SetDlgItemTextW(dialog_, FactorBoxes[i], Widen(texts[i]).c_str());
}

app::FactorTexts PreferencesDialog::Texts() const {
    app::FactorTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = Narrow(WindowText(GetDlgItem(dialog_, FactorBoxes[i])));
    return texts;
}

// An empty result means the texts were accepted and the dialog closes. Otherwise it stays open
// with the texts as typed, and the focus goes to the box that was refused.
void PreferencesDialog::Accept() {
    const auto refusal = app::AcceptFactors(Texts(), separator_, settings_, profile_, language_);
    if (!refusal) {
        EndModal(dialog_);
        return;
    }
    MessageBoxIn(language_, dialog_, refusal->message.text, refusal->message.title, MB_OK);
    SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, FactorBoxes[refusal->hormone])),
                 TRUE);
}

INT_PTR CALLBACK PreferencesDialog::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = DialogOf<PreferencesDialog>(dialog, message, lParam);
    if (!self) return FALSE;
    // WM_INITDIALOG arrives while the constructor is still inside CreateDialogIn, so the handle is
    // stored here for messages handled before that call returns.
    if (message == WM_INITDIALOG) self->dialog_ = dialog;
    return self->Handle(message, wParam, lParam);
}

INT_PTR PreferencesDialog::Handle(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    Accept();
                    return TRUE;
                case IDC_PREFS_BTNDEFAULTS:
                    // Fills the boxes only; settings_ is not touched until OK passes the texts to
                    // Accept.
                    ShowTexts(app::DefaultFactorTexts(separator_));
                    return TRUE;
                case IDCANCEL:
                    EndModal(dialog_);
                    return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            // Hides the window instead of destroying it, since the next Show uses the same handle.
            EndModal(dialog_);
            return TRUE;
        case ShowSettingsNotice:
            if (const auto notice = app::SettingsFileNotice(language_, profile_))
                MessageBoxIn(language_, dialog_, notice->text, notice->title, MB_OK | MB_ICONEXCLAMATION);
            return TRUE;
    }
    return FALSE;
}

// ---- About -------------------------------------------------------------------------

AboutDialog::AboutDialog(HINSTANCE instance, HWND owner, rules::Language language)
    : instance_(instance), owner_(owner) {
    dialog_ = CreateDialogIn(language, instance, IDD_ABOUT, owner, &Procedure, reinterpret_cast<LPARAM>(this));
    const std::string version = rules::FormatText(app::Translated(language, app::VersionPattern),
                                                  {{"version", rules::IsolatedFor(language, app::ProgramVersion)}});
    SetDlgItemTextW(dialog_, IDC_ABOUT_LBLVERSION, Widen(version).c_str());
    SetDlgItemTextW(dialog_, IDOK, Widen(app::Translated(language, app::CloseCaption)).c_str());
    LOGFONTW font{};
    GetObjectW(GetWindowFont(dialog_), sizeof font, &font);
    HDC screen = GetDC(dialog_);
    // A negative height asks for the character height without the internal leading. At 96 dots per
    // inch this is 825 * 96 / 7200 = 11 pixels.
    font.lfHeight = -MulDiv(TitlePointSizeHundredths, GetDeviceCaps(screen, LOGPIXELSY), PointHundredthsPerInch);
    ReleaseDC(dialog_, screen);
    font.lfWeight = FW_BOLD;
    titleFont_ = CreateFontIndirectW(&font);
    SetWindowFont(GetDlgItem(dialog_, IDC_ABOUT_LBLTITLE), titleFont_, FALSE);
    // The texts are the maker's, the build's and the language's, and the
    // fonts the system's: a line may wrap, at any resolution.
    WidenToFitCaptions(dialog_);
    // Must follow the widening: how many lines a text wraps into depends on the label's final
    // width.
    SizeLabelsToText(dialog_, IDOK);
}

// The window goes first because its title label still uses the font. WM_SETFONT does not hand over
// ownership, so the font is deleted here.
AboutDialog::~AboutDialog() {
    if (dialog_) DestroyWindow(dialog_);
    if (titleFont_) DeleteObject(titleFont_);
}

void AboutDialog::Show() {
    SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, IDOK)), TRUE);
    ShowModal(dialog_, owner_);
}

void AboutDialog::PaintIcon(const DRAWITEMSTRUCT& item) const {
    const RECT& box = item.rcItem;
    // The square icon as high as the box, which is narrower: the icon's
    // empty side margins fall outside it.
    const int side = box.bottom - box.top;
    const int width = box.right - box.left;
    // The background is filled first, because the icon has transparent parts and because a failed
    // load then leaves a plain box.
    FillRect(item.hDC, &box, GetSysColorBrush(COLOR_BTNFACE));
    auto icon = static_cast<HICON>(
        LoadImageW(instance_, MAKEINTRESOURCEW(IDI_CALCULATOR), IMAGE_ICON, side, side, LR_DEFAULTCOLOR));
    if (!icon) return;
    // The offset is negative when the box is narrower than high: 20 by 32 gives (20 - 32) / 2 =
    // -6, so the icon reaches 6 pixels past each side.
    DrawIconEx(item.hDC, box.left + (width - side) / 2, box.top, icon, side, side, 0, nullptr, DI_NORMAL);
    // The icon was loaded without LR_SHARED, so each painting has to destroy its own copy.
    DestroyIcon(icon);
}

INT_PTR CALLBACK AboutDialog::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = DialogOf<AboutDialog>(dialog, message, lParam);
    if (!self) return FALSE;
    if (message == WM_INITDIALOG) self->dialog_ = dialog;
    return self->Handle(message, wParam, lParam);
}

INT_PTR AboutDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            // Esc arrives as IDCANCEL, and the default dialog handling turns WM_CLOSE into the
            // same command, so closing needs no case of its own.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndModal(dialog_);
                return TRUE;
            }
            return FALSE;
        case WM_DRAWITEM:
            if (wParam == IDC_ABOUT_PICICON) {
                PaintIcon(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
                return TRUE;
            }
            return FALSE;
        case WM_CTLCOLORSTATIC: {
            // The title and the notice in black, whatever the system's colours.
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
            if (id != IDC_ABOUT_LBLTITLE && id != IDC_ABOUT_LBLDESCRIPTION) return FALSE;
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, RGB(0, 0, 0));
            SetBkMode(dc, TRANSPARENT);
            // For colour messages a dialog procedure returns the brush itself. System colour
            // brushes belong to the system and must not be deleted.
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        }
    }
    return FALSE;
}

}  // namespace vemra::windows
