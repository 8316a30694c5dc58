// The Preferences and About windows, made at their first showing and then
// only shown and hidden while the program runs, and the modal loop that shows them.
#pragma once

#include "app/core/Captions.h"
#include "app/core/Preferences.h"
#include "app/core/Settings.h"
#include "engine/rules/Language.h"

#include "windows/calculator/WideText.h"

#include <windows.h>

#include <cstddef>

namespace vemra::windows {

// A control of a dialog template and the name by which the calculator core
// states its caption.
struct CaptionedControl {
    int id;
    const char* name;
};

// Sets each control's caption to the one the core's table gives its name,
// in the language.
template <std::size_t N, std::size_t M>
void SetCaptions(HWND dialog, const CaptionedControl (&controls)[N], const app::ControlCaption (&captions)[M],
                 rules::Language language) {
    for (const CaptionedControl& control : controls)
        SetDlgItemTextW(dialog, control.id, Widen(app::CaptionOf(language, captions, control.name)).c_str());
}

// Shows the hidden dialog centred over its owner and keeps the owner from
// taking input until the dialog hides itself again.
void ShowModal(HWND dialog, HWND owner);

class PreferencesDialog {
public:
    PreferencesDialog(HINSTANCE instance, HWND owner, app::Settings& settings, app::SettingsProfile& profile,
                      char32_t separator, rules::Language language);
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
    rules::Language language_;
    bool loaded_ = false;
    bool noticeShown_ = false;  // what is said about the settings file, once
};

class AboutDialog {
public:
    AboutDialog(HINSTANCE instance, HWND owner, rules::Language language);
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
