/*
 * Runs the main window against test doubles and drives it with key presses and clicks. AppTest
 * points the settings path at a temporary folder and fixes the locale; OpenWindow then builds a
 * window over the fixture's own members, and MainControls finds that window's widgets and types
 * into them. The calculation factory refers back to the fixture, so a window has to be destroyed
 * before the fixture is. MainControls holds plain pointers that are valid only as long as the
 * window.
 */
#include "AppTestSupport.h"

#include <QFile>
#include <QLocale>
#include <QTest>

namespace vemra::app::fakes {

void AppTest::SetUp() {
    ASSERT_TRUE(folder_.isValid());
    oldXdg_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", folder_.filePath(QStringLiteral("config")).toUtf8());
    // Number input and output follow the default locale, so it is fixed here: the tests expect
    // 102.8 with a point on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void AppTest::TearDown() {
    // qgetenv gives an empty array for a variable that is not set, so an empty saved value means
    // removing it again.
    if (oldXdg_.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldXdg_);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

QString AppTest::SettingsPath() const {
    return folder_.filePath(QStringLiteral("config/") + QString::fromLatin1(SettingsFileName));
}

void AppTest::WriteSettingsFile(const QByteArray& content) const {
    QDir().mkpath(folder_.filePath(QStringLiteral("config")));
    QFile file(SettingsPath());
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray AppTest::ReadSettingsFile() const {
    QFile file(SettingsPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

std::unique_ptr<FrmVemra> AppTest::OpenWindow() {
    return OpenWindow([this]() -> std::unique_ptr<CalculationObject> {
        // Thrown before a FakeCalculation exists, so a failed creation does not count in
        // script_.created.
        if (script_.failOnCreate) throw *script_.failOnCreate;
        return std::make_unique<FakeCalculation>(script_);
    });
}

std::unique_ptr<FrmVemra> AppTest::OpenWindow(CalculationFactory factory) {
    auto window = std::make_unique<FrmVemra>(
        settings_, profile_, WindowServices{messages_, clipboard_, printer_, std::move(factory), language_});
    window->show();
    window->activateWindow();
    // The tests that look at QApplication::focusWidget need an active window.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return window;
}

QString AppTest::MessageTexts() const {
    QStringList texts;
    for (const auto& message : messages_.shown) texts << message.text;
    return texts.join(u'|');
}

}  // namespace vemra::app::fakes

#include <QTest>

namespace vemra::app::fakes {

MainControls::MainControls(FrmVemra& window)
    : Glucose(Child<QLineEdit>(window, "Glucose")),
      HormoneValue(Child<QLineEdit>(window, "HormoneValue")),
      Hormone(Child<QComboBox>(window, "Hormone")),
      GlucoseUnits{Child<QRadioButton>(window, "GlucoseUnits0"), Child<QRadioButton>(window, "GlucoseUnits1")},
      HormoneUnits{Child<QRadioButton>(window, "HormoneUnits0"), Child<QRadioButton>(window, "HormoneUnits1")},
      PercentB(Child<QLineEdit>(window, "PercentB")),
      PercentS(Child<QLineEdit>(window, "PercentS")),
      VEMRAIR(Child<QLineEdit>(window, "VEMRAIR")),
      BtnCalcFwd(Child<QPushButton>(window, "BtnCalcFwd")),
      BtnCopy(Child<QPushButton>(window, "BtnCopy")),
      BtnPrint(Child<QPushButton>(window, "BtnPrint")),
      BtnAbout(Child<QPushButton>(window, "BtnAbout")),
      BtnOptions(Child<QPushButton>(window, "BtnOptions")),
      BtnExit(Child<QPushButton>(window, "BtnExit")) {}

void MainControls::ChooseHormone(int index) const {
    Hormone->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so it
    // is emitted by hand.
    emit Hormone->activated(index);
}

void MainControls::Retype(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    // Deleting by key lets an empty text empty the box too; typing nothing over a selection would
    // leave the old value.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

void MainControls::Calculate(const QString& glucose, const QString& hormoneValue) const {
    Retype(Glucose, glucose);
    Retype(HormoneValue, hormoneValue);
    QTest::mouseClick(BtnCalcFwd, Qt::LeftButton);
}

void MainControls::Enter(int hormone, int glucoseUnit, const QString& glucose, int hormoneUnit,
                         const QString& value) const {
    ChooseHormone(hormone);
    Retype(Glucose, QString());
    Retype(HormoneValue, QString());
    GlucoseUnits[glucoseUnit]->click();
    HormoneUnits[hormoneUnit]->click();
    Retype(Glucose, glucose);
    Retype(HormoneValue, value);
}

}  // namespace vemra::app::fakes
