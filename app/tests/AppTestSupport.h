// Test doubles for the window's seams, and a fixture that runs every test
// with its own settings folder and documents folder.
#pragma once

#include "app/FrmVemra.h"
#include "app/ProfileSettings.h"
#include "app/QtText.h"
#include "app/Seams.h"
#include "app/core/CalculationObject.h"
#include "app/core/Settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace vemra::app::fakes {

// A message as the window showed it, in the window's own text type.
struct ShownMessage {
    QString text;
    MessageButtons buttons;
    MessageIcon icon;
    QString title;
};

class RecordingMessages final : public MessageBoxes {
public:
    void Show(QWidget*, const Message& message) override {
        shown.push_back({FromUtf8(message.text), message.buttons, message.icon, FromUtf8(message.title)});
    }
    std::vector<ShownMessage> shown;
};

class RecordingClipboard final : public Clipboard {
public:
    bool SetPlainText(const QString& text) override {
        if (broken) return false;
        this->text = text;
        return true;
    }
    QString text;
    bool broken = false;
};

class RecordingPrinter final : public PagePrinter {
public:
    void PrintPage(QWidget*, const Picture& picture) override { pages.push_back(picture); }
    std::vector<Picture> pages;
};

// What the fake object saw, and what it answers.
struct CalculationScript {
    double percentB = 102.8;
    double percentS = 89.2;
    std::optional<RunError> failOnPercentB;
    std::optional<RunError> failOnCreate;
    std::vector<QString> calls;  // "Glucose=5", "Insulin=60", "PercentB", ...
    int created = 0;
    int released = 0;
};

class FakeCalculation final : public CalculationObject {
public:
    explicit FakeCalculation(CalculationScript& script) : script_(script) { ++script_.created; }
    ~FakeCalculation() override { ++script_.released; }
    void SetGlucose(double v) override { Record(u"Glucose", v); }
    void SetInsulin(double v) override { Record(u"Insulin", v); }
    void SetSpecificInsulin(double v) override { Record(u"SpecificInsulin", v); }
    void SetCPeptide(double v) override { Record(u"CPeptide", v); }
    double PercentB() override {
        script_.calls.push_back(QStringLiteral("PercentB"));
        if (script_.failOnPercentB) throw *script_.failOnPercentB;
        return script_.percentB;
    }
    double PercentS() override {
        script_.calls.push_back(QStringLiteral("PercentS"));
        return script_.percentS;
    }

private:
    void Record(const char16_t* name, double v) {
        script_.calls.push_back(QString::fromUtf16(name) + u'=' + QString::number(v, 'g', 17));
    }
    CalculationScript& script_;
};

// Each test gets fresh settings and document folders; XDG_CONFIG_HOME points
// at the settings folder, so the real user's files are never touched.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString SettingsPath() const;
    void WriteSettingsFile(const QByteArray& content) const;
    QByteArray ReadSettingsFile() const;

    // The main window over the test doubles.
    std::unique_ptr<FrmVemra> OpenWindow();
    std::unique_ptr<FrmVemra> OpenWindow(CalculationFactory factory);
    QString MessageTexts() const;

    QTemporaryDir folder_;
    rules::Language language_ = rules::Language::English;  // of the windows OpenWindow opens
    Settings settings_;
    ProfileSettings profile_;
    RecordingMessages messages_;
    RecordingClipboard clipboard_;
    RecordingPrinter printer_;
    CalculationScript script_;
    QByteArray oldXdg_;
};

}  // namespace vemra::app::fakes

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vemra::app::fakes {

// The child of a window with this object name; a test failure, and null,
// when there is none.
template <class W>
W* Child(const QObject& window, const char* name) {
    W* widget = window.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// The main window's controls, found by their names.
struct MainControls {
    explicit MainControls(FrmVemra& window);
    QLineEdit* Glucose;
    QLineEdit* HormoneValue;
    QComboBox* Hormone;
    QRadioButton* GlucoseUnits[2];
    QRadioButton* HormoneUnits[2];
    QLineEdit* PercentB;
    QLineEdit* PercentS;
    QLineEdit* VEMRAIR;
    QPushButton* BtnCalcFwd;
    QPushButton* BtnCopy;
    QPushButton* BtnPrint;
    QPushButton* BtnAbout;
    QPushButton* BtnOptions;
    QPushButton* BtnExit;

    // As the user does it: pick a list entry, type into a box.
    void ChooseHormone(int index) const;
    static void Retype(QLineEdit* box, const QString& text);
    // Types both values over what the boxes hold and clicks Calculate.
    void Calculate(const QString& glucose, const QString& hormoneValue) const;
    // Chooses the hormone, then the units by index with the boxes empty, so
    // that nothing is converted, and types both values.
    void Enter(int hormone, int glucoseUnit, const QString& glucose, int hormoneUnit, const QString& value) const;
};

}  // namespace vemra::app::fakes
