// The calculator's main window: glucose and hormone inputs with their unit
// choices, the Calculate command and the three results, and the buttons for
// Copy, Print, About, Preferences and Exit.
#pragma once

#include "app/CalculationObject.h"
#include "app/Seams.h"
#include "app/Settings.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <memory>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vemra::app {

class FrmAbout;
class Prefs;
struct EnteredQuantity;

// What the window uses of the world outside it.
struct WindowServices {
    MessageBoxes& messages;
    Clipboard& clipboard;
    PagePrinter& printer;
    CalculationFactory createCalculation;
};

class FrmVemra final : public QDialog {
    Q_OBJECT
public:
    FrmVemra(Settings& settings, WindowServices services, QWidget* parent = nullptr);
    ~FrmVemra() override;

    void ClearOutputs();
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

private:
    void CreateControls();
    void Load();
    void GlucoseUnitsClick(int index);
    void HormoneUnitsClick(int index);
    void HormoneClick(int index);
    void SelectHormoneUnits(int index);
    void ShowConverted(QLineEdit* box, double value, int decimals);
    bool FilterTypedCharacter(QLineEdit* box, QKeyEvent* event);
    void Save();

    void RunCalculate();
    void BeginBusy();
    void EndBusy();
    double ReadNumber(const QLineEdit* box) const;
    // The box's value in the first unit, or nothing after showing why there
    // is none and moving the focus to the box.
    std::optional<double> UsableValue(QLineEdit* box, const EnteredQuantity& entered, bool firstUnit);
    void ShowCheckMessage(const QString& text, MessageButtons buttons, const QString& title, QLineEdit* focus);
    void Say(const QString& text, MessageButtons buttons, MessageIcon icon, const QString& title);

    Settings& settings_;
    WindowServices services_;
    QChar decimalSeparator_ = u'.';
    std::unique_ptr<CalculationObject> calculation_;
    QPointer<QWidget> focusBeforeBusy_;  // while Calculate works
    Prefs* prefs_ = nullptr;
    FrmAbout* about_ = nullptr;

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
