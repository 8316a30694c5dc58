// VEMRA2 Calculator for Windows: the main window and its message loop, with
// the COM runtime initialised for the program's one thread.
#include "app/com/RuntimeSession.h"
#include "app/core/ProgramInfo.h"
#include "windows/calculator/MainWindow.h"
#include "windows/calculator/ProfileFile.h"
#include "windows/calculator/UserLanguage.h"

#include <windows.h>
#include <commctrl.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Declared first so that it is destroyed last, after the window, profile and settings below.
    const vemra::app::RuntimeSession runtime;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    const vemra::rules::Language language = vemra::windows::ProgramLanguage(GetCommandLineW());
    vemra::app::Settings settings;
    vemra::windows::ProfileFile profile(vemra::windows::UserSettingsPath(), language);
    vemra::windows::MainWindow window(instance, settings, profile, vemra::app::SupportEmail, language);
    HWND main = window.Window();
    if (!main) return 1;
    // Done while the window is still to be shown, so it first appears at its final place.
    vemra::windows::StepClearOfOtherInstances(main);
    ShowWindow(main, SW_SHOW);

    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 on an error; comparing with > 0 ends the loop on
    // both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Handles Tab, Enter, Escape and access keys. A message it takes is already dispatched, so
        // going on to DispatchMessageW would deliver it twice.
        if (IsDialogMessageW(main, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
