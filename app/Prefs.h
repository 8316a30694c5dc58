// The Preferences dialog: the three hormone conversion factors.
#pragma once

#include "app/Seams.h"
#include "app/core/Preferences.h"
#include "app/core/Settings.h"
#include "app/core/WindowLanguage.h"

#include <QDialog>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vemra::app {

class Prefs final : public QDialog {
    Q_OBJECT
public:
    // Speaks `language` and writes and reads the factors in its numbers.
    Prefs(Settings& settings, SettingsProfile& profile, MessageBoxes& messages, rules::Language language,
          QWidget* owner);

    // Shows the dialog modally. The boxes are filled from the settings at
    // the first showing only; later showings keep what they last held.
    void ShowModal();

    // Sets every text of the dialog from the core, in its language.
    void Retranslate();

private:
    void CreateControls();
    std::array<QLineEdit*, 3> FactorBoxes() const;
    void ShowTexts(const FactorTexts& texts);
    void DefaultsClick();
    void OkClick();

    Settings& settings_;
    SettingsProfile& profile_;
    MessageBoxes& messages_;
    rules::Language language_;
    rules::LocaleNumbers numbers_;
    bool loaded_ = false;
    bool noticeShown_ = false;  // what is said about the settings file, once

    // The controls, named for what they are; each keeps its designed object
    // name (the quoted one where it differs), by which tests find it.
    QGroupBox* FactorsFrame = nullptr;  // "Frame1"
    QLabel* InsulinLabel = nullptr;     // "Label1"
    QLineEdit* Insulin = nullptr;
    QLabel* InsulinUnitsLabel = nullptr;     // "Label4"
    QLabel* SpecificInsulinLabel = nullptr;  // "Label2"
    QLineEdit* SpecificInsulin = nullptr;
    QLabel* SpecificInsulinUnitsLabel = nullptr;  // "Label5"
    QLabel* CPeptideLabel = nullptr;              // "Label3"
    QLineEdit* CPeptide = nullptr;
    QLabel* CPeptideUnitsLabel = nullptr;  // "Label6"
    QPushButton* OKButton = nullptr;
    QPushButton* BtnDefaults = nullptr;
    QPushButton* CancelButton = nullptr;
};

}  // namespace vemra::app
