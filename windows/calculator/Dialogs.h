// The Preferences and About windows, made once and then only shown and
// hidden while the program runs, and the modal loop that shows them.
#pragma once

#include "app/core/Preferences.h"
#include "app/core/Settings.h"

#include <windows.h>

namespace vemra::windows {

// Shows the hidden dialog centred over its owner and keeps the owner from
// taking input until the dialog hides itself again.
void ShowModal(HWND dialog, HWND owner);

class PreferencesDialog {
public:
    PreferencesDialog(HINSTANCE instance, HWND owner, app::Settings& settings, app::SettingsProfile& profile,
                      char32_t separator);
    void Show();

private:
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void ShowTexts(const app::FactorTexts& texts);
    app::FactorTexts Texts() const;
    void Accept();

    HWND owner_;
    HWND dialog_ = nullptr;
    app::Settings& settings_;
    app::SettingsProfile& profile_;
    char32_t separator_;
    bool loaded_ = false;
};

class AboutDialog {
public:
    AboutDialog(HINSTANCE instance, HWND owner);
    ~AboutDialog();
    void Show();

private:
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void PaintIcon(const DRAWITEMSTRUCT& item) const;

    HINSTANCE instance_;
    HWND owner_;
    HWND dialog_ = nullptr;
    HFONT titleFont_ = nullptr;
};

}  // namespace vemra::windows
