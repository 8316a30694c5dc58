// The calculator's main window on Windows: a dialog made from its template,
// a thin view on the calculator core. It turns the controls' notifications
// into calls on the core and shows what the core tells it.
#pragma once

#include "app/core/Calculator.h"
#include "windows/calculator/Dialogs.h"

#include <windows.h>

#include <memory>
#include <string>

namespace vemra::windows {

class MainWindow final : public app::CalculatorView {
public:
    MainWindow(HINSTANCE instance, app::Settings& settings, app::SettingsProfile& profile, std::string supportEmail,
               rules::Language language);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Window() const { return dialog_; }

    std::string Text(app::Box box) const override;
    void SetText(app::Box box, const std::string& text) override;
    void SelectUnit(app::UnitPair pair, rules::Unit unit) override;
    void SetHormoneUnitCaptions(std::string_view first, std::string_view second) override;
    void SetHormoneNames(std::string_view valueName, std::string_view unitName) override;
    void SetHormoneEntries(const std::string_view* entries, int count) override;
    void SelectHormone(int index) override;
    void Enable(app::Command command, bool enabled) override;
    void MakeCalculateDefault() override;
    void Focus(app::Box box) override;
    void Show(const app::Message& message) override;
    void CalculationStarted() override;
    void CalculationEnded() override;

private:
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK BoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleBox(HWND box, app::Box which, UINT message, WPARAM wParam, LPARAM lParam);
    void Command(int id, int code);
    void Paste(HWND box);
    void Copy();
    void Print();
    PreferencesDialog& Preferences();
    AboutDialog& About();
    void PaintPanels(HDC dc) const;
    void SayFailure(std::string_view text) const;
    HWND Control(int id) const { return GetDlgItem(dialog_, id); }
    HWND BoxWindow(app::Box box) const;

    HINSTANCE instance_;
    HWND dialog_ = nullptr;
    app::Settings& settings_;
    app::SettingsProfile& profile_;
    std::string supportEmail_;
    rules::Language language_;
    std::unique_ptr<app::Calculator> calculator_;
    std::unique_ptr<PreferencesDialog> preferences_;
    std::unique_ptr<AboutDialog> about_;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    HWND focusBeforeCalculation_ = nullptr;
    bool settingText_ = false;  // the program, not the user, changes a box
};

// The character that the user's locale puts between integer and fraction
// digits.
char32_t UserDecimalSeparator();

// Moves a new main window that would open exactly over another instance's
// down and to the right, a title bar's height at a time, as the system
// cascades windows; back to the work area's top left when that runs out.
void StepClearOfOtherInstances(HWND window);

}  // namespace vemra::windows
