/*
 * Joins the main dialog's controls to app::Calculator. Clicks, edits and list choices arrive in
 * Handle and Command and become calls on the calculator, which is given this object as its view
 * and can set texts, units, focus and enabled state through the methods at the end. The boxes are
 * subclassed, so typed characters and pastes are checked before they get in. While the program
 * itself sets a text, settingText_ is true, and the change is not reported as the user's edit. All
 * set-up happens in WM_INITDIALOG; WM_DESTROY releases the calculation and posts the quit.
 */
#include "windows/calculator/MainWindow.h"

#include "app/com/ComCalculation.h"
#include "app/core/WindowTexts.h"
#include "windows/calculator/FitTexts.h"
#include "windows/calculator/PrintPicture.h"
#include "windows/calculator/Resources.h"
#include "windows/calculator/UserLanguage.h"
#include "windows/calculator/WideText.h"

#include <commctrl.h>
#include <windowsx.h>

#include <iterator>
#include <utility>

namespace vemra::windows {

namespace {

// Ties a box of the calculator core to its control. BoxWindow searches the table and WM_INITDIALOG
// subclasses each entry, so a box left out would have neither a window to write to nor a check on
// typing.
struct BoxControl {
    app::Box box;
    int id;
};

constexpr BoxControl BoxControls[] = {
    {app::Box::Glucose, IDC_GLUCOSE},   {app::Box::HormoneValue, IDC_HORMONEVALUE}, {app::Box::PercentB, IDC_PERCENTB},
    {app::Box::PercentS, IDC_PERCENTS}, {app::Box::VEMRAIR, IDC_VEMRAIR},
};

constexpr CaptionedControl MainControls[] = {
    {IDC_FRAME1, "Frame1"},     {IDC_LABEL1, "Label1"},         {IDC_LABEL16, "Label16"}, {IDC_LABEL14, "Label14"},
    {IDC_LABEL2, "Label2"},     {IDC_BTNCALCFWD, "BtnCalcFwd"}, {IDC_BTNCOPY, "BtnCopy"}, {IDC_BTNPRINT, "BtnPrint"},
    {IDC_BTNABOUT, "BtnAbout"}, {IDC_BTNOPTIONS, "BtnOptions"}, {IDC_BTNEXIT, "BtnExit"},
};

// These two boxes get the length limit and the checked paste; the others in BoxControls keep the
// default WM_PASTE handling.
constexpr int InputBoxIds[] = {IDC_GLUCOSE, IDC_HORMONEVALUE};
// The two ids of a pair must be consecutive: Command subtracts the first to get the unit's number,
// and SelectUnit adds the number back.
constexpr int UnitButtonIds[] = {IDC_GLUCOSEUNITS0, IDC_GLUCOSEUNITS1, IDC_HORMONEUNITS0, IDC_HORMONEUNITS1};
// The borderless panels behind the unit pairs, in the colour of an active
// window's border.
constexpr int PanelIds[] = {IDC_PICTURE1, IDC_INSULINUNITSG};
// An index of a system colour, not a colour value: it has to go through GetSysColor or
// GetSysColorBrush.
constexpr int PanelColour = COLOR_ACTIVEBORDER;

// Posted at start-up, so that it arrives once the window is on the screen.
constexpr UINT WindowOpened = WM_APP + 1;

// The zero-size names of the boxes and the list that have no label of their
// own, for a screen reader, and the core's texts they show.
struct NamedControl {
    int id;
    std::string_view name;
};

// The names of the hormone's value box and unit pair are not listed here, because SetHormoneNames
// supplies them while the program runs.
constexpr NamedControl HiddenNames[] = {
    {IDC_GLUCOSENAME, app::GlucoseValueName},
    {IDC_GLUCOSEUNITSNAME, app::GlucoseUnitName},
    {IDC_HORMONENAME, app::HormoneListName},
};

int CommandId(app::Command command) {
    switch (command) {
        case app::Command::Calculate:
            return IDC_BTNCALCFWD;
        case app::Command::Copy:
            return IDC_BTNCOPY;
        case app::Command::Print:
            return IDC_BTNPRINT;
    }
    return 0;
}

bool IsInputBox(int id) {
    return id == IDC_GLUCOSE || id == IDC_HORMONEVALUE;
}

// Whether Ctrl or Alt was held for a typed character: such keys are
// commands, not text. The context bit of a character message says Alt.
bool HeldCtrlOrAlt(LPARAM keyData) {
    constexpr LPARAM AltContext = LPARAM{1} << 29;
    // GetKeyState returns a negative number while a key is down. AltGr counts as held too, since
    // Windows reports it as Ctrl together with Alt.
    return GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0 || (keyData & AltContext) != 0;
}

bool IsUnitButton(int id) {
    for (const int unit : UnitButtonIds)
        if (unit == id) return true;
    return false;
}

// Returns an empty string when the clipboard cannot be opened or holds no text. The data handle
// stays the clipboard's property, so it is unlocked but not freed, and the characters are copied
// before the clipboard closes.
std::wstring ClipboardText(HWND owner) {
    std::wstring text;
    if (!OpenClipboard(owner)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* characters = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = characters;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Empties the clipboard and puts the text on it; false when another program
// holds the clipboard or there is no memory for the text.
bool PutOnClipboard(HWND owner, const std::wstring& text) {
    // One more character for the terminating zero, which CF_UNICODETEXT requires: 10 characters
    // take 22 bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    // The clipboard takes only movable memory. It is filled before the clipboard is opened, so
    // running out of memory leaves the clipboard's present content alone.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return false;
    if (void* target = GlobalLock(memory)) {
        CopyMemory(target, text.c_str(), bytes);
        GlobalUnlock(memory);
    }
    if (!OpenClipboard(owner)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    const bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    // Once SetClipboardData succeeds the system owns the memory, and freeing it here would destroy
    // the clipboard's data. Only after a failure is it still ours to free.
    if (!placed) GlobalFree(memory);
    CloseClipboard();
    return placed;
}

}  // namespace

// Takes the first character of the user's separator. The returned length includes the terminating
// zero, so a comma gives 2, and anything less means failure or an empty text; a full stop is used
// then.
char32_t UserDecimalSeparator() {
    wchar_t separator[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, static_cast<int>(std::size(separator))) <
            2 ||
        separator[0] == 0)
        return U'.';
    return static_cast<char32_t>(separator[0]);
}

namespace {

// Another instance's main window whose top left is at `corner`.
bool OtherInstanceAt(HWND window, POINT corner) {
    const std::wstring caption = Widen(app::WindowCaption);
    wchar_t className[64] = {};
    GetClassNameW(window, className, static_cast<int>(std::size(className)));
    // A null parent makes the search run over top-level windows, and passing the last match
    // continues after it. Class and caption must both match; this window itself and hidden ones
    // are passed over.
    for (HWND other = nullptr; (other = FindWindowExW(nullptr, other, className, caption.c_str())) != nullptr;) {
        if (other == window || !IsWindowVisible(other)) continue;
        RECT rect;
        if (GetWindowRect(other, &rect) && rect.left == corner.x && rect.top == corner.y) return true;
    }
    return false;
}

}  // namespace

// Moves a new window diagonally until its top left corner is not exactly that of another instance,
// so that one does not cover the other completely. If the window or monitor cannot be queried, it
// stays where it is.
void StepClearOfOtherInstances(HWND window) {
    constexpr int MostSteps = 32;
    RECT rect;
    if (!GetWindowRect(window, &rect)) return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const RECT& area = monitor.rcWork;
    const int step =
        GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    POINT corner{rect.left, rect.top};
    // Each corner is tested before it is left. With a step of 31, a taken corner at (100, 100)
    // leads to (131, 131), and so on. The limit ends the search even when each corner tried is
    // taken, as the jump back to the work area's corner could otherwise repeat without end.
    for (int i = 0; i < MostSteps && OtherInstanceAt(window, corner); ++i) {
        corner.x += step;
        corner.y += step;
        // A step that would push the window past the right or bottom edge starts again from the
        // top left of the work area, and the next pass tests that corner as well.
        if (corner.x + width > area.right || corner.y + height > area.bottom) corner = {area.left, area.top};
    }
    if (corner.x != rect.left || corner.y != rect.top)
        SetWindowPos(window, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

MainWindow::MainWindow(HINSTANCE instance, app::Settings& settings, app::SettingsProfile& profile,
                       std::string supportEmail, rules::Language language)
    : instance_(instance),
      settings_(settings),
      profile_(profile),
      supportEmail_(std::move(supportEmail)),
      language_(language) {
    // The returned handle is not needed: Procedure stores it in dialog_ on WM_INITDIALOG. The
    // whole set-up runs inside this call, so the members it uses must be initialised before it.
    CreateDialogIn(language_, instance, IDD_MAIN, nullptr, &Procedure, reinterpret_cast<LPARAM>(this));
}

// After a normal exit the window is gone already. If it still exists, destroying it sends
// WM_DESTROY, whose handler uses calculator_, so this must happen while the members are alive. The
// icons follow, because WM_SETICON leaves their ownership here.
MainWindow::~MainWindow() {
    if (IsWindow(dialog_)) DestroyWindow(dialog_);
    if (bigIcon_) DestroyIcon(bigIcon_);
    if (smallIcon_) DestroyIcon(smallIcon_);
}

INT_PTR CALLBACK MainWindow::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        reinterpret_cast<MainWindow*>(lParam)->dialog_ = dialog;
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return self ? self->Handle(message, wParam, lParam) : FALSE;
}

// Receives a box's messages ahead of the control itself. The subclass id is the app::Box value and
// the reference data is the MainWindow, both given to SetWindowSubclass.
LRESULT CALLBACK MainWindow::BoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                          DWORD_PTR self) {
    // WM_NCDESTROY is the last message a window gets; the subclass has to be removed by then, and
    // the message still goes on down the chain.
    if (message == WM_NCDESTROY) RemoveWindowSubclass(box, &BoxProcedure, id);
    return reinterpret_cast<MainWindow*>(self)->HandleBox(box, static_cast<app::Box>(id), message, wParam, lParam);
}

HWND MainWindow::BoxWindow(app::Box box) const {
    for (const auto& control : BoxControls)
        if (control.box == box) return Control(control.id);
    return nullptr;
}

INT_PTR MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            bigIcon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_CALCULATOR), IMAGE_ICON,
                                                     GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
            smallIcon_ =
                static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_CALCULATOR), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
            SendMessageW(dialog_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
            SendMessageW(dialog_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
            SetCaptions(dialog_, MainControls, app::MainWindowCaptions, language_);
            for (const NamedControl& named : HiddenNames)
                SetDlgItemTextW(dialog_, named.id, Widen(app::Translated(language_, named.name)).c_str());
            for (const int id : InputBoxIds) SendMessageW(Control(id), EM_LIMITTEXT, app::InputMaxLength, 0);
            if (rules::IsRightToLeft(language_))
                for (const auto& control : BoxControls) KeepNumbersLeftToRight(Control(control.id));
            for (const auto& control : BoxControls)
                SetWindowSubclass(Control(control.id), &BoxProcedure, static_cast<UINT_PTR>(control.box),
                                  reinterpret_cast<DWORD_PTR>(this));
            const char32_t separator = UserDecimalSeparator();
            // Made only after the controls have their captions, limits and subclassing, because
            // from here on the calculator can call back into this view.
            calculator_ = std::make_unique<app::Calculator>(
                settings_, profile_, *this, &app::CreateRegisteredCalculation, separator, supportEmail_, language_);
            calculator_->Load();
            // Measures after Load, so captions set during loading count towards the width as well.
            WidenToFitCaptions(dialog_);
            SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(IDC_GLUCOSE)), TRUE);
            PostMessageW(dialog_, WindowOpened, 0, 0);
            return FALSE;  // the focus is set
        }
        case WindowOpened:
            calculator_->Opened();
            return TRUE;
        case WM_COMMAND:
            Command(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // BeginPaint has the background erased first if that is due, so the panels are filled
            // on top of it. It also marks the window as painted; without it WM_PAINT would keep
            // coming.
            HDC dc = BeginPaint(dialog_, &paint);
            PaintPanels(dc);
            EndPaint(dialog_, &paint);
            return TRUE;
        }
        case WM_PRINTCLIENT: {
            // Themed radio buttons draw their background from the window's.
            HDC dc = reinterpret_cast<HDC>(wParam);
            RECT client;
            GetClientRect(dialog_, &client);
            FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
            PaintPanels(dc);
            return TRUE;
        }
        case WM_CTLCOLORSTATIC: {
            // Radio buttons ask for their colours with the message for static controls. The unit
            // buttons get the panel's colour so that they blend into it; other controls keep the
            // default.
            if (!IsUnitButton(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)))) return FALSE;
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetBkColor(dc, GetSysColor(PanelColour));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(PanelColour));
        }
        case WM_CLOSE:
            // The dialog is modeless, so it is ended with DestroyWindow and not with EndDialog.
            DestroyWindow(dialog_);
            return TRUE;
        case WM_DESTROY:
            // There is no calculator yet if the window is destroyed before WM_INITDIALOG has made
            // one.
            if (calculator_) calculator_->ReleaseCalculation();
            PostQuitMessage(0);
            return TRUE;
    }
    return FALSE;
}

// Reads each panel's position from its control at every painting, so the fill follows the controls
// after WidenToFitCaptions has moved them.
void MainWindow::PaintPanels(HDC dc) const {
    for (const int id : PanelIds) {
        RECT panel;
        GetWindowRect(Control(id), &panel);
        MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&panel), 2);
        FillRect(dc, &panel, GetSysColorBrush(PanelColour));
    }
}

LRESULT MainWindow::HandleBox(HWND box, app::Box which, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CHAR: {
            // Control characters stay the box's own commands (Ctrl+V pastes);
            // a printable character with Ctrl or Alt types nothing.
            if (wParam >= L' ' && HeldCtrlOrAlt(lParam)) return 0;
            DWORD start = 0, end = 0;
            SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            // The selection's length is passed because the typed character will replace it: with
            // positions 2 to 5 selected it is 3. The calculator may refuse the character, which
            // swallows it, or return the one that is to be entered in its place.
            const auto taken = calculator_->TypedCharacter(which, static_cast<char32_t>(wParam), end - start);
            if (!taken) return 0;
            return DefSubclassProc(box, WM_CHAR, static_cast<WPARAM>(*taken), lParam);
        }
        case WM_SYSCHAR:
            // Alt with a key that no access key takes types nothing and does
            // not beep; Alt+Space still opens the window menu.
            if (wParam != L' ') return 0;
            break;
        case WM_PASTE:
            if (IsInputBox(GetDlgCtrlID(box))) {
                Paste(box);
                return 0;
            }
            break;
    }
    return DefSubclassProc(box, message, wParam, lParam);
}

// Works out the whole text the box would hold after the paste and has that checked, so a paste is
// either taken entirely or leaves the box as it was. With "1234", positions 1 to 3 selected and
// "9" on the clipboard, the text checked is "194".
void MainWindow::Paste(HWND box) {
    DWORD start = 0, end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    std::wstring text = WindowText(box);
    // Keeps both positions within the text and in order: replace throws when the start lies past
    // the end, and a reversed pair would make the length wrap around.
    start = std::min<DWORD>(start, static_cast<DWORD>(text.size()));
    end = std::min<DWORD>(std::max(start, end), static_cast<DWORD>(text.size()));
    text.replace(start, end - start, ClipboardText(dialog_));
    const auto enterable = app::EnterableText(Narrow(text), calculator_->Separator());
    if (!enterable) {
        MessageBeep(MB_OK);
        return;
    }
    // Keeps the change notification from reporting an edit; InputEdited is called once below, when
    // the new text is in place.
    settingText_ = true;
    SetWindowTextW(box, Widen(*enterable).c_str());
    settingText_ = false;
    SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    calculator_->InputEdited();
}

// Handles the boxes and the list first, since the meaning of a notification code depends on the
// kind of control that sends it. Past that point only button clicks count.
void MainWindow::Command(int id, int code) {
    switch (id) {
        case IDC_GLUCOSE:
        case IDC_HORMONEVALUE:
            // EN_CHANGE also comes when the program sets the text; the flag tells the two cases
            // apart.
            if (code == EN_CHANGE && !settingText_) calculator_->InputEdited();
            // Selects the whole text when the box gets the focus, so that typing replaces the old
            // value.
            if (code == EN_SETFOCUS) SendMessageW(Control(id), EM_SETSEL, 0, -1);
            return;
        case IDC_HORMONE:
            if (code == CBN_SELCHANGE)
                calculator_->HormoneClick(static_cast<int>(SendMessageW(Control(id), CB_GETCURSEL, 0, 0)));
            return;
    }
    if (code != BN_CLICKED) return;
    switch (id) {
        // An arrow key that moves within a unit pair selects the button it
        // reaches, as a click does.
        case IDC_GLUCOSEUNITS0:
        case IDC_GLUCOSEUNITS1:
            // The case labels limit the offset to 0 or 1, so it is always one of the pair's two
            // unit numbers.
            SelectUnit(app::UnitPair::Glucose, *rules::UnitNumbered(id - IDC_GLUCOSEUNITS0));
            calculator_->GlucoseUnitsClick(*rules::UnitNumbered(id - IDC_GLUCOSEUNITS0));
            break;
        case IDC_HORMONEUNITS0:
        case IDC_HORMONEUNITS1:
            SelectUnit(app::UnitPair::Hormone, *rules::UnitNumbered(id - IDC_HORMONEUNITS0));
            calculator_->HormoneUnitsClick(*rules::UnitNumbered(id - IDC_HORMONEUNITS0));
            break;
        case IDC_BTNCALCFWD:
            calculator_->Calculate();
            break;
        case IDC_BTNCOPY:
            Copy();
            break;
        case IDC_BTNPRINT:
            Print();
            break;
        case IDC_BTNABOUT:
            About().Show();
            break;
        case IDC_BTNOPTIONS: {
            // The dialog works on settings_ by reference, so a copy is taken before it opens. The
            // calculator gets the earlier values after every closing, a cancelled one included.
            const app::Settings before = settings_;
            Preferences().Show();
            calculator_->PreferencesClosed(before);
            break;
        }
        case IDC_BTNEXIT:
            DestroyWindow(dialog_);
            break;
    }
    // Esc (IDCANCEL) does nothing: the main window has no cancel button.
}

// The two windows are made when first shown, not with the main window: a
// start then makes only the window it shows.
PreferencesDialog& MainWindow::Preferences() {
    if (!preferences_)
        preferences_ = std::make_unique<PreferencesDialog>(instance_, dialog_, settings_, profile_,
                                                           calculator_->Separator(), language_);
    return *preferences_;
}

AboutDialog& MainWindow::About() {
    if (!about_) about_ = std::make_unique<AboutDialog>(instance_, dialog_, language_);
    return *about_;
}

void MainWindow::Copy() {
    if (!PutOnClipboard(dialog_, Widen(calculator_->ResultsText()))) SayFailure(app::ClipboardUnavailableText);
}

void MainWindow::SayFailure(std::string_view text) const {
    MessageBoxIn(language_, dialog_, app::Translated(language_, text), app::WindowCaption, MB_OK | MB_ICONEXCLAMATION);
}

void MainWindow::Print() {
    // Only a failure is reported; other outcomes pass without a message.
    if (PrintWindowPicture(dialog_, PanelIds, PanelColour) == PrintOutcome::Failed) SayFailure(app::PrintFailedText);
}

// ---- The view ----------------------------------------------------------------------

std::string MainWindow::Text(app::Box box) const {
    return Narrow(WindowText(BoxWindow(box)));
}

// The edit control sends EN_CHANGE from within SetWindowTextW, so a flag raised just for that call
// is enough. Without it a text set by the calculator would come back to it as an edit.
void MainWindow::SetText(app::Box box, const std::string& text) {
    settingText_ = true;
    SetWindowTextW(BoxWindow(box), Widen(text).c_str());
    settingText_ = false;
}

void MainWindow::SelectUnit(app::UnitPair pair, rules::Unit unit) {
    const int first = pair == app::UnitPair::Glucose ? IDC_GLUCOSEUNITS0 : IDC_HORMONEUNITS0;
    // Checks one button of the pair and clears the other. For the hormone pair, unit number 1
    // checks IDC_HORMONEUNITS0 + 1, which is IDC_HORMONEUNITS1.
    CheckRadioButton(dialog_, first, first + 1, first + rules::UnitNumber(unit));
}

void MainWindow::SetHormoneUnitCaptions(std::string_view first, std::string_view second) {
    SetDlgItemTextW(dialog_, IDC_HORMONEUNITS0, Widen(first).c_str());
    SetDlgItemTextW(dialog_, IDC_HORMONEUNITS1, Widen(second).c_str());
}

void MainWindow::SetHormoneNames(std::string_view valueName, std::string_view unitName) {
    SetDlgItemTextW(dialog_, IDC_HORMONEVALUENAME, Widen(valueName).c_str());
    SetDlgItemTextW(dialog_, IDC_HORMONEUNITSNAME, Widen(unitName).c_str());
}

void MainWindow::SetHormoneEntries(const std::string_view* entries, int count) {
    HWND list = Control(IDC_HORMONE);
    // Emptying the list first lets a later call replace the entries instead of adding to them. It
    // also drops the selection, so SelectHormone has to follow.
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i)
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(entries[i]).c_str()));
}

void MainWindow::SelectHormone(int index) {
    // CB_SETCURSEL sends no CBN_SELCHANGE, so selecting from here does not call HormoneClick.
    SendMessageW(Control(IDC_HORMONE), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void MainWindow::Enable(app::Command command, bool enabled) {
    EnableWindow(Control(CommandId(command)), enabled);
}

void MainWindow::MakeCalculateDefault() {
    // Makes Enter press Calculate.
    SendMessageW(dialog_, DM_SETDEFID, IDC_BTNCALCFWD, 0);
}

void MainWindow::Focus(app::Box box) {
    // When the box is an input box, gaining the focus this way also selects its text, through
    // EN_SETFOCUS in Command.
    SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(BoxWindow(box)), TRUE);
}

void MainWindow::Show(const app::Message& message) {
    // Any button choice other than OkCancel shows a single OK button, and any icon other than the
    // exclamation mark shows none.
    UINT style = message.buttons == app::MessageButtons::OkCancel ? MB_OKCANCEL : MB_OK;
    if (message.icon == app::MessageIcon::Exclamation) style |= MB_ICONEXCLAMATION;
    MessageBoxIn(language_, dialog_, message.text, message.title, style);
}

void MainWindow::CalculationStarted() {
    // Has to run before the calculation disables any control, because the focus is lost at that
    // moment.
    focusBeforeCalculation_ = GetFocus();
}

void MainWindow::CalculationEnded() {
    // Disabling the focused Calculate button took the focus away: give it back.
    HWND before = std::exchange(focusBeforeCalculation_, nullptr);
    // Nothing is done if no control had the focus, if it is still there, or if the control is
    // disabled and could not take it. The remembered handle is already cleared, so a second call
    // without a new start changes nothing.
    if (before && GetFocus() != before && IsWindowEnabled(before))
        SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(before), TRUE);
}

}  // namespace vemra::windows
