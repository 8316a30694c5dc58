// The calculator's main window: glucose and hormone inputs with their unit
// choices, the Calculate command and the three results, and the buttons for
// Copy, Print, About, Preferences and Exit.
#pragma once

#include "app/Seams.h"
#include "app/core/CalculationObject.h"
#include "app/core/Calculator.h"
#include "app/core/Settings.h"
#include "app/core/WindowLanguage.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vemra::app {

class FrmAbout;
class Prefs;

// What the window uses of the world outside it.
struct WindowServices {
    MessageBoxes& messages;
    Clipboard& clipboard;
    PagePrinter& printer;
    CalculationFactory createCalculation;
    rules::Language language = rules::Language::English;  // of every text and number the window shows
};

// A view on the calculator's core: the controls and their events.
class FrmVemra final : public QDialog, private CalculatorView {
    Q_OBJECT
public:
    FrmVemra(Settings& settings, SettingsProfile& profile, WindowServices services, QWidget* parent = nullptr);
    ~FrmVemra() override;

    void ClearOutputs();

    // Sets every text of the window from the core, in the window's language.
    void Retranslate();
    static void SelectAllText(QLineEdit* box);

    // The commands behind the buttons.
    void CalculateCommand();
    void CopyCommand();
    void PrintCommand();
    void AboutCommand();
    void PreferencesCommand();

    // The text that Copy puts on the clipboard.
    QString ResultsText() const;

    Prefs* PreferencesDialog() const { return prefs_; }
    FrmAbout* AboutWindow() const { return about_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    QString Caption(const char* control) const;
    void ConnectControls();
    void NameForScreenReaders();
    void FollowTabOrder();
    QWidget* ControlWidget(Control control) const;
    QLineEdit* BoxWidget(Box box) const;
    bool FilterTypedCharacter(QLineEdit* box, QKeyEvent* event);
    bool MoveWithinUnitPair(QRadioButton* button, int key);

    // CalculatorView
    std::string Text(Box box) const override;
    void SetText(Box box, const std::string& text) override;
    void SelectUnit(UnitPair pair, rules::Unit unit) override;
    void SetHormoneUnitCaptions(std::string_view first, std::string_view second) override;
    void SetHormoneNames(std::string_view valueName, std::string_view unitName) override;
    void SetHormoneEntries(const std::string_view* entries, int count) override;
    void SelectHormone(int index) override;
    void Enable(Command command, bool enabled) override;
    void MakeCalculateDefault() override;
    void Focus(Box box) override;
    void Show(const Message& message) override;
    void CalculationStarted() override;
    void CalculationEnded() override;

    Settings& settings_;
    SettingsProfile& profile_;
    WindowServices services_;
    std::unique_ptr<Calculator> calculator_;
    QPointer<QWidget> focusBeforeBusy_;  // while Calculate works
    Prefs* prefs_ = nullptr;
    FrmAbout* about_ = nullptr;
    bool opened_ = false;  // shown once

    // The controls, named for what they are; each keeps its designed object
    // name (the quoted one where it differs), by which tests find it.
    QGroupBox* FastingValuesFrame = nullptr;  // "Frame1"
    QLabel* GlucoseLabel = nullptr;           // "Label1"
    QLineEdit* Glucose = nullptr;
    QWidget* GlucoseUnitsPanel = nullptr;  // "Picture1"
    std::array<QRadioButton*, 2> GlucoseUnits{};
    QComboBox* Hormone = nullptr;
    QLineEdit* HormoneValue = nullptr;
    QWidget* HormoneUnitsPanel = nullptr;  // "InsulinUnitsG"
    std::array<QRadioButton*, 2> HormoneUnits{};
    QGroupBox* PercentBFrame = nullptr;  // "Frame2"
    QLabel* PercentBLabel = nullptr;     // "Label16"
    QLineEdit* PercentB = nullptr;
    QGroupBox* PercentSAndIrFrame = nullptr;  // "Frame3"
    QLabel* PercentSLabel = nullptr;          // "Label14"
    QLineEdit* PercentS = nullptr;
    QLabel* IrLabel = nullptr;  // "Label2"
    QLineEdit* VEMRAIR = nullptr;
    QPushButton* BtnCalcFwd = nullptr;
    QPushButton* BtnCopy = nullptr;
    QPushButton* BtnPrint = nullptr;
    QPushButton* BtnAbout = nullptr;
    QPushButton* BtnOptions = nullptr;
    QPushButton* BtnExit = nullptr;
};

}  // namespace vemra::app
