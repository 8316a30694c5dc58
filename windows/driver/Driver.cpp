// Works the calculator's windows as a person would, from a small script read
// on standard input, one command a line; tests run it beside the calculator
// under the same Wine prefix. Every wait polls with a timeout. The first
// command that does not find what it expects ends the run with exit status 1
// and says why.
//
//   window CAPTION              wait for the calculator's visible window with
//                               this caption and work on it from now on
//   window-with CONTROL         the same, for a caption-less window that holds
//                               the control
//   window-other CAPTION        the same, for a window of another process than
//                               the current window's (a second instance)
//   start PROGRAM               start the program, without waiting for it
//   lock FILE [MS]              open the file with no sharing, so that no other
//                               program can open it; for MS milliseconds, else
//                               until the script ends
//   expect-apart CAPTION        two visible windows have this caption, of one
//                               size, the second below and right of the first
//   type CONTROL TEXT           focus the box, select its whole text and type
//                               the characters one by one (WM_CHAR), so that
//                               the key filter runs
//   keys CONTROL TEXT           type the characters where the caret stands
//   char CONTROL CODE           one WM_CHAR of this character code
//   focus CONTROL               move the focus to the control
//   tab                         move the focus to the next control, as Tab does
//   select CONTROL START END    select characters of a box
//   char-alt CONTROL CODE       the same, marked as typed with Alt held
//   key CONTROL KEY             press a key while the control has the focus
//                               (queued as the keyboard does): enter, escape,
//                               up, down, or alt+LETTER (an access key)
//   click CONTROL               press a button and wait for its handler
//   post-click CONTROL          press a button that opens a modal window
//   choose CONTROL INDEX        choose a list entry as the user does
//   expect CONTROL [TEXT]       the control's text is TEXT (empty if left out);
//                               this and the other expectations wait until
//                               they hold, up to the timeout
//   expect-enabled CONTROL 0|1
//   expect-checked CONTROL 0|1
//   expect-focus CONTROL        the control has the keyboard focus
//   expect-name CONTROL NAME    a screen reader's name of the control: the
//                               static text just before it in the dialog
//                               order, without its access-key mark
//   expect-access-keys KEYS     the window's buttons and labels mark these
//                               access keys (in any order), each once
//   expect-text-fits CONTROL POINTS [bold]
//                               the control's text, in the dialog font at this
//                               size, wrapped at the control's width, fits its
//                               height
//   expect-captions-fit         every label's, button's and group box's text,
//                               in the dialog font (the About title's in its
//                               bold), fits its control: a label's wrapped
//                               text its height and its longest word its
//                               width, a button's or group box's one line
//                               its width beside what the control draws
//   expect-has-text TEXT        a control of the window, at any depth, shows
//                               this text (a page's tick box)
//   expect-layout rtl|ltr       the window is laid out right to left (mirrored)
//                               or left to right
//   box-fits [BUTTON]           a message box of the program lies within the
//                               screen; press BUTTON (ok when left out)
//   expect-no-box               no message box of the program shows (after a
//                               moment that one would take to come up)
//   expect-hidden               the window is hidden (or gone)
//   box TITLE TEXT [BUTTON]     a message box of the program with this title
//                               and text ("*" in TEXT stands for any text);
//                               press BUTTON (ok, cancel; ok when left out)
//                               and wait until it has gone
//   press CAPTION BUTTON-ID     press a button of the program's dialog with
//                               this caption (the system's print dialog)
//   clipboard TEXT              the clipboard's Unicode text is TEXT
//   set-clipboard TEXT          put TEXT on the clipboard
//   rect                        print the window's rectangle on the screen as
//                               WIDTHxHEIGHT+LEFT+TOP
//   close                       close the window and wait until it has gone
//   wait-gone                   wait until the window has gone
//
// Arguments are separated by blanks; "double quotes" keep blanks, and \r,
// \n, \t, \" and \\ stand for themselves in any argument.
#include "windows/calculator/Resources.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr auto PollInterval = std::chrono::milliseconds(20);
constexpr DWORD DefaultTimeoutMs = 30000;
constexpr int MessageTextId = 0xFFFF;  // the text of a system message box

struct NamedControl {
    const char* name;
    int id;
};

// The controls by the names the calculator's forms give them.
constexpr NamedControl Controls[] = {
    {"Glucose", IDC_GLUCOSE},
    {"GlucoseUnits0", IDC_GLUCOSEUNITS0},
    {"GlucoseUnits1", IDC_GLUCOSEUNITS1},
    {"Hormone", IDC_HORMONE},
    {"HormoneValue", IDC_HORMONEVALUE},
    {"HormoneUnits0", IDC_HORMONEUNITS0},
    {"HormoneUnits1", IDC_HORMONEUNITS1},
    {"PercentB", IDC_PERCENTB},
    {"PercentS", IDC_PERCENTS},
    {"VEMRAIR", IDC_VEMRAIR},
    {"BtnCalcFwd", IDC_BTNCALCFWD},
    {"BtnCopy", IDC_BTNCOPY},
    {"BtnPrint", IDC_BTNPRINT},
    {"BtnAbout", IDC_BTNABOUT},
    {"BtnOptions", IDC_BTNOPTIONS},
    {"BtnExit", IDC_BTNEXIT},
    {"Insulin", IDC_PREFS_INSULIN},
    {"SpecificInsulin", IDC_PREFS_SPECIFICINSULIN},
    {"CPeptide", IDC_PREFS_CPEPTIDE},
    {"Label1", IDC_LABEL1},
    {"Label4", IDC_PREFS_LABEL4},
    {"Label5", IDC_PREFS_LABEL5},
    {"Label6", IDC_PREFS_LABEL6},
    {"OKButton", IDOK},
    {"BtnDefaults", IDC_PREFS_BTNDEFAULTS},
    {"CancelButton", IDCANCEL},
    {"lblTitle", IDC_ABOUT_LBLTITLE},
    {"lblVersion", IDC_ABOUT_LBLVERSION},
    {"lblDescription", IDC_ABOUT_LBLDESCRIPTION},
    {"Label1", IDC_ABOUT_LABEL1},
    {"BtnClose", IDOK},
};

struct Failure {
    std::string what;
};

std::wstring Wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Utf8(const std::wstring& text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr, nullptr);
    return narrow;
}

// The text with line ends and tabs visible, for messages.
std::string Shown(const std::wstring& text) {
    std::string shown;
    for (const char c : Utf8(text)) {
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else
            shown += c;
    }
    return '"' + shown + '"';
}

std::vector<std::string> Arguments(const std::string& line) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            current += next == 'r' ? '\r' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
            inArgument = true;
        } else if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) arguments.push_back(current);
    return arguments;
}

std::wstring TextOf(HWND window) {
    wchar_t text[1024] = {};
    SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(std::size(text)), reinterpret_cast<LPARAM>(text));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

// The text without its access-key mark ("P&references" reads "Preferences").
std::wstring WithoutMark(std::wstring text) {
    const auto mark = text.find(L'&');
    if (mark != std::wstring::npos) text.erase(mark, 1);
    return text;
}

// What a screen reader calls a control that takes its name from a label:
// the static text just before it in the dialog order.
std::optional<std::wstring> LabelName(HWND control) {
    HWND label = GetWindow(control, GW_HWNDPREV);
    if (!label || ClassOf(label) != L"Static" || !IsWindowVisible(label)) return std::nullopt;
    return WithoutMark(TextOf(label));
}

// The access key of a caption: the character after the first "&" that is
// not doubled, in upper case.
std::optional<wchar_t> AccessKeyOf(const std::wstring& text) {
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        if (text[at] != L'&') continue;
        const wchar_t marked = text[++at];
        if (marked == L'&') continue;
        return marked >= L'a' && marked <= L'z' ? static_cast<wchar_t>(marked - L'a' + L'A') : marked;
    }
    return std::nullopt;
}

BOOL CALLBACK CollectAccessKey(HWND control, LPARAM keys) {
    const std::wstring kind = ClassOf(control);
    const bool marks = kind == L"Button" || (kind == L"Static" && !(GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX));
    if (marks)
        if (const auto key = AccessKeyOf(TextOf(control))) reinterpret_cast<std::wstring*>(keys)->push_back(*key);
    return TRUE;
}

// Every access key that the window's buttons and labels mark, in the order
// of the controls, repeats included.
std::wstring AccessKeys(HWND window) {
    std::wstring keys;
    EnumChildWindows(window, &CollectAccessKey, reinterpret_cast<LPARAM>(&keys));
    return keys;
}

// Whether the text matches the pattern, in which "*" stands for any text.
bool Matches(std::wstring_view text, std::wstring_view pattern) {
    const auto star = pattern.find(L'*');
    if (star == std::wstring_view::npos) return text == pattern;
    if (text.substr(0, star) != pattern.substr(0, star)) return false;
    const std::wstring_view rest = pattern.substr(star + 1);
    for (std::size_t at = star; at <= text.size(); ++at)
        if (Matches(text.substr(at), rest)) return true;
    return false;
}

// The visible top-level windows with this caption.
std::vector<HWND> WindowsCaptioned(const std::wstring& caption) {
    std::vector<HWND> found;
    for (HWND window = nullptr; (window = FindWindowExW(nullptr, window, nullptr, caption.c_str())) != nullptr;)
        if (IsWindowVisible(window)) found.push_back(window);
    return found;
}

// How high the text is in the dialog font ("MS Shell Dlg 2") at this size,
// wrapped at `width` pixels, as a static control draws it.
int WrappedTextHeight(const std::wstring& text, double points, bool bold, int width) {
    HDC screen = GetDC(nullptr);
    LOGFONTW font{};
    font.lfHeight = -static_cast<LONG>(points * GetDeviceCaps(screen, LOGPIXELSY) / 72.0 + 0.5);
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    wcscpy(font.lfFaceName, L"MS Shell Dlg 2");
    HFONT handle = CreateFontIndirectW(&font);
    HGDIOBJ before = SelectObject(screen, handle);
    RECT needed{0, 0, width, 0};
    DrawTextW(screen, text.c_str(), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    SelectObject(screen, before);
    DeleteObject(handle);
    ReleaseDC(nullptr, screen);
    return needed.bottom - needed.top;
}

// The text's size in the dialog font at this size: one line, or wrapped at
// `width` pixels when it is not zero, as a static control draws it.
SIZE DrawnTextSize(const std::wstring& text, double points, bool bold, int width) {
    HDC screen = GetDC(nullptr);
    LOGFONTW font{};
    font.lfHeight = -static_cast<LONG>(points * GetDeviceCaps(screen, LOGPIXELSY) / 72.0 + 0.5);
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    wcscpy(font.lfFaceName, L"MS Shell Dlg 2");
    HFONT handle = CreateFontIndirectW(&font);
    HGDIOBJ before = SelectObject(screen, handle);
    RECT needed{0, 0, width, 0};
    const UINT format = DT_CALCRECT | (width > 0 ? DT_WORDBREAK | DT_EXPANDTABS : DT_SINGLELINE);
    DrawTextW(screen, text.c_str(), static_cast<int>(text.size()), &needed, format);
    SelectObject(screen, before);
    DeleteObject(handle);
    ReleaseDC(nullptr, screen);
    return {needed.right - needed.left, needed.bottom - needed.top};
}

struct CaptionCheck {
    std::vector<std::string> misfits;
};

// The first way in which the control's text does not fit it, if any.
std::optional<std::string> CaptionMisfit(HWND control) {
    constexpr double DialogPoints = 8, TitlePoints = 8.25;
    const std::wstring text = TextOf(control);
    if (text.empty() || !IsWindowVisible(control)) return std::nullopt;
    RECT client;
    GetClientRect(control, &client);
    if (client.right == 0) return std::nullopt;  // a screen reader's name
    const std::wstring kind = ClassOf(control);
    const bool title = GetDlgCtrlID(control) == IDC_ABOUT_LBLTITLE;
    const double points = title ? TitlePoints : DialogPoints;
    const std::wstring shown = WithoutMark(text);
    const SIZE line = DrawnTextSize(shown, points, title, 0);
    int room = client.right;
    if (kind == L"Static") {
        const SIZE wrapped = DrawnTextSize(shown, points, title, client.right);
        if (wrapped.cy > client.bottom || wrapped.cx > client.right)
            return "needs " + std::to_string(wrapped.cx) + "x" + std::to_string(wrapped.cy) + " pixels";
        return std::nullopt;
    }
    if (kind != L"Button") return std::nullopt;
    const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON || type == BS_CHECKBOX || type == BS_AUTOCHECKBOX)
        room -= GetSystemMetrics(SM_CXMENUCHECK);
    else
        room -= 2 * GetSystemMetrics(SM_CXEDGE);
    if (line.cx > room) return "needs " + std::to_string(line.cx) + " pixels of " + std::to_string(room);
    return std::nullopt;
}

struct TextSearch {
    std::wstring text;
    bool found = false;
};

BOOL CALLBACK FindText(HWND control, LPARAM state) {
    auto* search = reinterpret_cast<TextSearch*>(state);
    if (TextOf(control) != search->text) return TRUE;
    search->found = true;
    return FALSE;
}

BOOL CALLBACK CheckCaption(HWND control, LPARAM state) {
    if (const auto misfit = CaptionMisfit(control))
        reinterpret_cast<CaptionCheck*>(state)->misfits.push_back("control " + std::to_string(GetDlgCtrlID(control)) +
                                                                  " " + Shown(TextOf(control)) + " " + *misfit);
    return TRUE;
}

// The virtual-key code of a named key.
std::optional<WPARAM> KeyNamed(const std::string& name) {
    constexpr struct {
        const char* name;
        WPARAM key;
    } Keys[] = {{"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"up", VK_UP}, {"down", VK_DOWN}};
    for (const auto& key : Keys)
        if (name == key.name) return key.key;
    return std::nullopt;
}

DWORD ProcessOf(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

DWORD TimeoutMs() {
    const char* setting = std::getenv("VEMRA_DRIVER_TIMEOUT_MS");
    return setting ? static_cast<DWORD>(std::strtoul(setting, nullptr, 10)) : DefaultTimeoutMs;
}

// Polls until `done` holds, or fails with `what` at the timeout.
void WaitUntil(const std::function<bool()>& done, const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs());
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) throw Failure{"timed out waiting for " + what};
        std::this_thread::sleep_for(PollInterval);
    }
}

// Polls until `found` gives a window.
HWND WaitFor(const std::function<HWND()>& found, const std::string& what) {
    HWND window = nullptr;
    WaitUntil([&] { return (window = found()) != nullptr; }, what);
    return window;
}

// The program answers asynchronously (after a message box closes, say):
// polls until `mismatch` finds nothing wrong, and fails with what it found
// last at the timeout.
void Expect(const std::function<std::optional<std::string>()>& mismatch) {
    std::optional<std::string> found;
    try {
        WaitUntil([&] { return !(found = mismatch()); }, "");
    } catch (const Failure&) {
        throw Failure{*found};
    }
}

struct TopLevelSearch {
    const std::function<bool(HWND)>* matches;
    HWND found = nullptr;
};

BOOL CALLBACK VisitTopLevel(HWND window, LPARAM state) {
    auto* search = reinterpret_cast<TopLevelSearch*>(state);
    if (!IsWindowVisible(window) || !(*search->matches)(window)) return TRUE;
    search->found = window;
    return FALSE;
}

// The first visible top-level window that matches.
HWND FindTopLevel(const std::function<bool(HWND)>& matches) {
    TopLevelSearch search{&matches};
    EnumWindows(&VisitTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class Driver {
public:
    void Run(const std::vector<std::string>& a);

private:
    HWND Control(const std::string& name) const;
    HWND MessageBoxOfProgram() const;
    void Require(std::size_t count, const std::vector<std::string>& a) const;
    void Focus(HWND control) const;

    // Whether the window has gone: destroyed, or its program ended (a
    // window of an ended program can look alive for a while under Wine).
    bool Gone() const;
    void Choose(HWND window);

    HWND window_ = nullptr;
    DWORD process_ = 0;
    HANDLE processHandle_ = nullptr;
    HANDLE locked_ = INVALID_HANDLE_VALUE;  // a file held open with no sharing
};

// Closes a locked file after a while, on a thread of its own.
DWORD WINAPI UnlockLater(LPVOID parameter) {
    auto* held = static_cast<std::pair<HANDLE, DWORD>*>(parameter);
    Sleep(held->second);
    CloseHandle(held->first);
    delete held;
    return 0;
}

void Driver::Choose(HWND window) {
    window_ = window;
    if (ProcessOf(window) == process_ && processHandle_) return;
    process_ = ProcessOf(window);
    if (processHandle_) CloseHandle(processHandle_);
    processHandle_ = OpenProcess(SYNCHRONIZE, FALSE, process_);
}

bool Driver::Gone() const {
    if (!IsWindow(window_)) return true;
    return processHandle_ && WaitForSingleObject(processHandle_, 0) == WAIT_OBJECT_0;
}

void Driver::Require(std::size_t count, const std::vector<std::string>& a) const {
    if (a.size() < count) throw Failure{"'" + a[0] + "' needs " + std::to_string(count - 1) + " arguments"};
    const bool needsNoWindow = a[0] == "window" || a[0] == "window-with" || a[0] == "start" || a[0] == "lock";
    if (!needsNoWindow && !window_) throw Failure{"no window chosen yet"};
}

HWND Driver::Control(const std::string& name) const {
    for (const auto& control : Controls) {
        if (name != control.name) continue;
        if (HWND found = GetDlgItem(window_, control.id)) return found;
    }
    throw Failure{"no control " + name + " in the window"};
}

HWND Driver::MessageBoxOfProgram() const {
    return FindTopLevel([&](HWND window) {
        return ProcessOf(window) == process_ && ClassOf(window) == L"#32770" && GetDlgItem(window, MessageTextId);
    });
}

void Driver::Focus(HWND control) const {
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

void Driver::Run(const std::vector<std::string>& a) {
    const std::string& command = a[0];
    if (command == "window") {
        Require(2, a);
        const std::wstring caption = Wide(a[1]);
        Choose(WaitFor([&] { return FindTopLevel([&](HWND w) { return TextOf(w) == caption; }); },
                       "a window '" + a[1] + "'"));
    } else if (command == "window-with") {
        Require(2, a);
        int id = 0;
        for (const auto& control : Controls)
            if (a[1] == control.name) id = control.id;
        Choose(WaitFor(
            [&] {
                return FindTopLevel([&](HWND w) {
                    return (!process_ || ProcessOf(w) == process_) && ClassOf(w) == L"#32770" && GetDlgItem(w, id);
                });
            },
            "a window with " + a[1]));
    } else if (command == "window-other") {
        Require(2, a);
        const std::wstring caption = Wide(a[1]);
        const DWORD current = process_;
        Choose(WaitFor(
            [&] { return FindTopLevel([&](HWND w) { return ProcessOf(w) != current && TextOf(w) == caption; }); },
            "a window '" + a[1] + "' of another process"));
    } else if (command == "start") {
        Require(2, a);
        std::wstring line = L"\"" + Wide(a[1]) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
            throw Failure{"cannot start " + a[1] + " (error " + std::to_string(GetLastError()) + ")"};
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    } else if (command == "lock") {
        Require(2, a);
        HANDLE file = CreateFileW(Wide(a[1]).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            throw Failure{"cannot lock " + a[1] + " (error " + std::to_string(GetLastError()) + ")"};
        if (a.size() > 2) {
            auto* held = new std::pair<HANDLE, DWORD>(file, static_cast<DWORD>(std::stoul(a[2])));
            CloseHandle(CreateThread(nullptr, 0, &UnlockLater, held, 0, nullptr));
        } else {
            locked_ = file;
        }
    } else if (command == "expect-apart") {
        Require(2, a);
        const std::wstring caption = Wide(a[1]);
        Expect([&]() -> std::optional<std::string> {
            const std::vector<HWND> found = WindowsCaptioned(caption);
            if (found.size() != 2) return std::to_string(found.size()) + " windows '" + a[1] + "', expected 2";
            RECT first, second;
            GetWindowRect(found[0], &first);
            GetWindowRect(found[1], &second);
            if (second.left < first.left) std::swap(first, second);
            const bool sameSize = first.right - first.left == second.right - second.left &&
                                  first.bottom - first.top == second.bottom - second.top;
            if (sameSize && second.left > first.left && second.top > first.top) return std::nullopt;
            return "the windows stand at " + std::to_string(first.left) + "," + std::to_string(first.top) + " and " +
                   std::to_string(second.left) + "," + std::to_string(second.top);
        });
    } else if (command == "expect-text-fits") {
        Require(3, a);
        HWND control = Control(a[1]);
        const bool bold = a.size() > 3 && a[3] == "bold";
        RECT client;
        GetClientRect(control, &client);
        const int needed = WrappedTextHeight(TextOf(control), std::stod(a[2]), bold, client.right);
        if (needed > client.bottom)
            throw Failure{a[1] + " is " + std::to_string(client.bottom) + " pixels high; its text " +
                          Shown(TextOf(control)) + " needs " + std::to_string(needed)};
    } else if (command == "expect-captions-fit") {
        Require(1, a);
        CaptionCheck check;
        EnumChildWindows(window_, &CheckCaption, reinterpret_cast<LPARAM>(&check));
        if (!check.misfits.empty()) {
            std::string all;
            for (const std::string& misfit : check.misfits) all += "\n  " + misfit;
            throw Failure{std::to_string(check.misfits.size()) + " texts do not fit:" + all};
        }
    } else if (command == "expect-has-text") {
        Require(2, a);
        Expect([&]() -> std::optional<std::string> {
            TextSearch search{Wide(a[1])};
            EnumChildWindows(window_, &FindText, reinterpret_cast<LPARAM>(&search));
            if (search.found) return std::nullopt;
            return "no control of the window shows " + Shown(Wide(a[1]));
        });
    } else if (command == "expect-layout") {
        Require(2, a);
        const bool mirrored = (GetWindowLongW(window_, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
        if (mirrored != (a[1] == "rtl"))
            throw Failure{std::string("the window is laid out ") + (mirrored ? "right to left" : "left to right")};
    } else if (command == "box-fits") {
        Require(1, a);
        HWND box = WaitFor([&] { return MessageBoxOfProgram(); }, "a message box");
        RECT rect;
        GetWindowRect(box, &rect);
        const int button = a.size() > 1 && a[1] == "cancel" ? IDCANCEL : IDOK;
        PostMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
        WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, "the message box to close");
        const int screen = GetSystemMetrics(SM_CXSCREEN);
        if (rect.left < 0 || rect.right > screen || rect.right - rect.left > screen)
            throw Failure{"the message box spans " + std::to_string(rect.left) + " to " + std::to_string(rect.right) +
                          " of a screen " + std::to_string(screen) + " pixels wide"};
    } else if (command == "expect-no-box") {
        Require(1, a);
        Sleep(1000);
        if (HWND box = MessageBoxOfProgram())
            throw Failure{"a message box shows: " + Shown(TextOf(GetDlgItem(box, MessageTextId)))};
    } else if (command == "type" || command == "keys") {
        Require(3, a);
        HWND box = Control(a[1]);
        if (command == "type") {
            Focus(box);
            SendMessageW(box, EM_SETSEL, 0, -1);
        }
        for (const wchar_t c : Wide(a[2])) SendMessageW(box, WM_CHAR, c, 1);
    } else if (command == "char" || command == "char-alt") {
        Require(3, a);
        const LPARAM altHeld = command == "char-alt" ? LPARAM{1} << 29 : 0;
        SendMessageW(Control(a[1]), WM_CHAR, std::stoul(a[2]), altHeld | 1);
    } else if (command == "focus") {
        Require(2, a);
        Focus(Control(a[1]));
    } else if (command == "tab") {
        Require(1, a);
        SendMessageW(window_, WM_NEXTDLGCTL, 0, FALSE);
    } else if (command == "select") {
        Require(4, a);
        SendMessageW(Control(a[1]), EM_SETSEL, std::stoul(a[2]), std::stol(a[3]));
    } else if (command == "key") {
        Require(3, a);
        HWND control = Control(a[1]);
        Focus(control);
        if (a[2].rfind("alt+", 0) == 0 && a[2].size() == 5) {
            // What the keyboard queues for Alt with a letter: the system
            // character, with the context bit that says Alt is held.
            const LPARAM altHeld = LPARAM{1} << 29;
            PostMessageW(control, WM_SYSCHAR, static_cast<WPARAM>(a[2][4]), altHeld | 1);
            return;
        }
        const auto key = KeyNamed(a[2]);
        if (!key) throw Failure{"unknown key '" + a[2] + "'"};
        PostMessageW(control, WM_KEYDOWN, *key, 1);
        PostMessageW(control, WM_KEYUP, *key, 0xC0000001);
    } else if (command == "click") {
        Require(2, a);
        SendMessageW(Control(a[1]), BM_CLICK, 0, 0);
    } else if (command == "post-click") {
        Require(2, a);
        PostMessageW(Control(a[1]), BM_CLICK, 0, 0);
    } else if (command == "choose") {
        Require(3, a);
        HWND list = Control(a[1]);
        SendMessageW(list, CB_SETCURSEL, std::stoul(a[2]), 0);
        SendMessageW(window_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
    } else if (command == "expect") {
        Require(2, a);
        const std::wstring expected = Wide(a.size() > 2 ? a[2] : std::string());
        HWND control = Control(a[1]);
        Expect([&]() -> std::optional<std::string> {
            const std::wstring actual = TextOf(control);
            if (actual == expected) return std::nullopt;
            return a[1] + " holds " + Shown(actual) + ", expected " + Shown(expected);
        });
    } else if (command == "expect-enabled" || command == "expect-checked") {
        Require(3, a);
        HWND control = Control(a[1]);
        const bool enabled = command == "expect-enabled";
        Expect([&]() -> std::optional<std::string> {
            const bool actual =
                enabled ? IsWindowEnabled(control) != FALSE : SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
            if (actual == (a[2] == "1")) return std::nullopt;
            return a[1] + (actual ? " is " : " is not ") + (enabled ? "enabled" : "checked");
        });
    } else if (command == "expect-focus") {
        Require(2, a);
        HWND control = Control(a[1]);
        Expect([&]() -> std::optional<std::string> {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info);
            if (info.hwndFocus == control) return std::nullopt;
            const int focused = info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : 0;
            return "the focus is on control " + std::to_string(focused) + ", not " + a[1];
        });
    } else if (command == "expect-name") {
        Require(3, a);
        HWND control = Control(a[1]);
        Expect([&]() -> std::optional<std::string> {
            const auto name = LabelName(control);
            if (name == Wide(a[2])) return std::nullopt;
            return a[1] + (name ? " is named " + Shown(*name) : std::string(" has no name")) + ", expected " +
                   Shown(Wide(a[2])) + " (from the static text before it)";
        });
    } else if (command == "expect-access-keys") {
        Require(2, a);
        std::wstring expected = Wide(a[1]);
        std::wstring actual = AccessKeys(window_);
        const std::wstring found = actual;
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        if (std::adjacent_find(actual.begin(), actual.end()) != actual.end())
            throw Failure{"an access key is marked twice: " + Shown(found)};
        if (actual != expected) throw Failure{"the access keys are " + Shown(found) + ", expected " + Shown(expected)};
    } else if (command == "expect-hidden") {
        Require(1, a);
        WaitUntil([&] { return Gone() || !IsWindowVisible(window_); }, "the window to hide");
    } else if (command == "box") {
        Require(3, a);
        HWND box = WaitFor([&] { return MessageBoxOfProgram(); }, "a message box");
        const std::wstring title = TextOf(box);
        const std::wstring text = TextOf(GetDlgItem(box, MessageTextId));
        const int button = a.size() > 3 && a[3] == "cancel" ? IDCANCEL : IDOK;
        // Answer before judging, so that a wrong box does not block the program.
        PostMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
        WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, "the message box to close");
        if (title != Wide(a[1]))
            throw Failure{"message box titled " + Shown(title) + ", expected " + Shown(Wide(a[1]))};
        if (!Matches(text, Wide(a[2])))
            throw Failure{"message box says " + Shown(text) + ", expected " + Shown(Wide(a[2]))};
        if (!GetDlgItem(box, button) && IsWindow(box)) throw Failure{"the message box has no such button"};
    } else if (command == "press") {
        Require(3, a);
        const std::wstring caption = Wide(a[1]);
        HWND dialog = WaitFor(
            [&] {
                return FindTopLevel([&](HWND w) {
                    return ProcessOf(w) == process_ && ClassOf(w) == L"#32770" && TextOf(w) == caption;
                });
            },
            "a dialog '" + a[1] + "'");
        HWND button = GetDlgItem(dialog, std::stoi(a[2]));
        if (!button) throw Failure{"no button " + a[2] + " in '" + a[1] + "'"};
        PostMessageW(button, BM_CLICK, 0, 0);
        WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, "'" + a[1] + "' to close");
    } else if (command == "clipboard") {
        Require(2, a);
        // A key is queued: what it copies arrives a moment later.
        Expect([&]() -> std::optional<std::string> {
            std::wstring text;
            WaitUntil([] { return OpenClipboard(nullptr) != FALSE; }, "the clipboard");
            if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
                if (const auto* characters = static_cast<const wchar_t*>(GlobalLock(data))) {
                    text = characters;
                    GlobalUnlock(data);
                }
            }
            CloseClipboard();
            if (text == Wide(a[1])) return std::nullopt;
            return "the clipboard holds " + Shown(text) + ", expected " + Shown(Wide(a[1]));
        });
    } else if (command == "set-clipboard") {
        Require(2, a);
        const std::wstring text = Wide(a[1]);
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
        if (!memory) throw Failure{"no memory for the clipboard"};
        CopyMemory(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        WaitUntil([] { return OpenClipboard(nullptr) != FALSE; }, "the clipboard");
        EmptyClipboard();
        const bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        CloseClipboard();
        if (!placed) {
            GlobalFree(memory);
            throw Failure{"the clipboard took no text"};
        }
    } else if (command == "rect") {
        Require(1, a);
        // Painted through before anyone takes its picture.
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, TimeoutMs(), &ignored);
        RECT rect;
        GetWindowRect(window_, &rect);
        std::printf("%ldx%ld+%ld+%ld\n", rect.right - rect.left, rect.bottom - rect.top, rect.left, rect.top);
    } else if (command == "close") {
        Require(1, a);
        PostMessageW(window_, WM_CLOSE, 0, 0);
        WaitUntil([&] { return Gone(); }, "the window to close");
    } else if (command == "wait-gone") {
        Require(1, a);
        WaitUntil([&] { return Gone(); }, "the window to go");
    } else {
        throw Failure{"unknown command '" + command + "'"};
    }
}

}  // namespace

int main() {
    // Window rectangles and text sizes in the display's own pixels.
    SetProcessDPIAware();
    Driver driver;
    std::string line;
    int number = 0;
    while (std::getline(std::cin, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> arguments = Arguments(line);
        if (arguments.empty() || arguments[0][0] == '#') continue;
        try {
            driver.Run(arguments);
        } catch (const Failure& failure) {
            std::printf("FAILED at line %d (%s): %s\n", number, line.c_str(), failure.what.c_str());
            return 1;
        } catch (const std::exception& error) {
            std::printf("FAILED at line %d (%s): %s\n", number, line.c_str(), error.what());
            return 1;
        }
    }
    std::printf("driver: %d lines done\n", number);
    return 0;
}
