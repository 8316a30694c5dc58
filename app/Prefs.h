// The Preferences dialog: the three hormone conversion factors.
#pragma once

#include "app/Seams.h"
#include "app/Settings.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vemra::app {

class Prefs final : public QDialog {
    Q_OBJECT
public:
    Prefs(Settings& settings, MessageBoxes& messages, QWidget* owner);

    // Shows the dialog modally. The boxes are filled from the settings at
    // the first showing only; later showings keep what they last held.
    void ShowModal();

private:
    void CreateControls();
    void LoadTexts();
    void DefaultsClick();
    void OkClick();

    Settings& settings_;
    MessageBoxes& messages_;
    bool loaded_ = false;

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Insulin = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* SpecificInsulin = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* CPeptide = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* BtnDefaults = nullptr;
    QPushButton* CancelButton = nullptr;
};

}  // namespace vemra::app
