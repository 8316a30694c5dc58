// The access keys of each window; results that a changed factor makes stale;
// a settings file that cannot be read at start-up.
#include "CaseName.h"
#include "AppTestSupport.h"
#include "app/FrmAbout.h"
#include "app/Prefs.h"
#include "app/core/Captions.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <map>

namespace vemra::app::fakes {
namespace {

// Every access key that a window's buttons, labels and group boxes mark,
// with the object names that mark it.
std::map<QString, QStringList> AccessKeys(const QWidget& window) {
    std::map<QString, QStringList> keys;
    const auto add = [&keys](const QObject* control, const QString& text) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty()) keys[key.toString()].append(control->objectName());
    };
    for (const auto* button : window.findChildren<QAbstractButton*>()) add(button, button->text());
    for (const auto* label : window.findChildren<QLabel*>()) add(label, label->text());
    for (const auto* frame : window.findChildren<QGroupBox*>()) add(frame, frame->title());
    return keys;
}

void ExpectEachKeyOnce(const QWidget& window, const QStringList& expectedKeys) {
    const auto keys = AccessKeys(window);
    QStringList found;
    for (const auto& [key, owners] : keys) {
        found.append(key);
        EXPECT_EQ(owners.size(), 1) << window.objectName().toStdString() << ": " << key.toStdString() << " marked by "
                                    << owners.join(u',').toStdString();
    }
    QStringList expected = expectedKeys;
    expected.sort();
    EXPECT_EQ(found, expected) << window.objectName().toStdString();
}

using KeysTest = AppTest;

TEST_F(KeysTest, AccessKeysAreUniqueWithinEachWindow) {
    const auto window = OpenWindow();
    ExpectEachKeyOnce(*window, {"Alt+G", "Alt+C", "Alt+O", "Alt+P", "Alt+A", "Alt+R", "Alt+X"});
    QTimer::singleShot(0, [&] {
        ExpectEachKeyOnce(*window->PreferencesDialog(), {"Alt+I", "Alt+S", "Alt+P", "Alt+O", "Alt+D", "Alt+C"});
        window->PreferencesDialog()->reject();
    });
    window->PreferencesCommand();
    // Each factor label leads to its box.
    for (const auto& [label, box] :
         {std::pair{"Label1", "Insulin"}, {"Label2", "SpecificInsulin"}, {"Label3", "CPeptide"}})
        EXPECT_EQ(Child<QLabel>(*window->PreferencesDialog(), label)->buddy(),
                  Child<QLineEdit>(*window->PreferencesDialog(), box));
}

struct StaleCase {
    const char* name;
    int hormoneUnit;    // 0: the first unit, in which no factor enters
    const char* value;  // 60 pmol/l either way at a factor of 6.0
    bool resultsGo;
};

class StaleResultsTest : public AppTest, public ::testing::WithParamInterface<StaleCase> {};

// 10.0 µU/ml at a factor of 6.0 gives the results of 60 pmol/l; OK with
// the default factor changes what the same box means, so they go.
TEST_P(StaleResultsTest, OkWithAnotherFactorOfTheUnitInUseClearsTheResults) {
    const StaleCase& c = GetParam();
    WriteSettingsFile("[Settings]\nInsConv=6.0\n");
    const auto window = OpenWindow();
    const MainControls ui(*window);
    ui.Enter(HormoneInsulin, 0, QStringLiteral("5.0"), c.hormoneUnit, QString::fromLatin1(c.value));
    QTest::mouseClick(ui.BtnCalcFwd, Qt::LeftButton);
    ASSERT_EQ(ui.PercentB->text(), QStringLiteral("102.8"));
    QTimer::singleShot(0, [&] {
        Prefs* prefs = window->PreferencesDialog();
        QTest::mouseClick(Child<QPushButton>(*prefs, "BtnDefaults"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(*prefs, "OKButton"), Qt::LeftButton);
        if (prefs->isVisible()) prefs->reject();
    });
    QTest::mouseClick(ui.BtnOptions, Qt::LeftButton);
    EXPECT_EQ(settings_.InsConv, 6.945);
    EXPECT_EQ(ui.PercentB->text().isEmpty(), c.resultsGo);
    EXPECT_EQ(ui.BtnCopy->isEnabled(), !c.resultsGo);
    EXPECT_EQ(ui.HormoneValue->text(), QString::fromLatin1(c.value));
}

INSTANTIATE_TEST_SUITE_P(App, StaleResultsTest,
                         ::testing::Values(StaleCase{"SecondUnit", 1, "10.0", true},
                                           StaleCase{"FirstUnit", 0, "60", false}),
                         vemra::test::CaseName());

using UnreadableSettingsTest = AppTest;

// A file larger than a settings file can be is neither read nor replaced:
// the run works on the defaults, and Preferences says so once.
TEST_F(UnreadableSettingsTest, ATooLargeFileGivesDefaultsStaysAsItIsAndPreferencesSaysSoOnce) {
    QByteArray content("[Settings]\nHormone=2\nInsConv=7\n");
    content.append(QByteArray(1 << 20, ';'));
    WriteSettingsFile(content);
    const auto window = OpenWindow();
    const MainControls ui(*window);
    EXPECT_EQ(ui.Hormone->currentIndex(), HormoneInsulin);
    EXPECT_EQ(settings_.InsConv, 6.945);
    QTest::mouseClick(ui.GlucoseUnits[1], Qt::LeftButton);
    ui.ChooseHormone(HormoneCPeptide);
    for (int showing = 0; showing < 2; ++showing) {
        QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] { window->PreferencesDialog()->accept(); }); });
        window->PreferencesCommand();
    }
    EXPECT_EQ(ReadSettingsFile(), content);
    ASSERT_EQ(messages_.shown.size(), 1u) << MessageTexts().toStdString();
    EXPECT_TRUE(messages_.shown[0].text.startsWith(QStringLiteral("The settings file ") + SettingsPath() + u' '))
        << messages_.shown[0].text.toStdString();
    EXPECT_TRUE(messages_.shown[0].text.endsWith(QStringLiteral(
        "The calculator works with the default settings and saves no change until it is started again.")));
}

}  // namespace
}  // namespace vemra::app::fakes
