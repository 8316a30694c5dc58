/*
 * Drives the Preferences dialog from the main window as a user would and checks what it does to
 * the settings in memory and to the settings file. A test writes a settings file if it needs one,
 * opens the window and passes its steps to WithPrefs, which runs them while the dialog is open.
 * What the steps read is copied into locals, so that most checks run after the dialog has closed.
 */
#include "AppTestSupport.h"
#include "app/Prefs.h"

#include <QTest>
#include <QTimer>
#include <functional>

namespace vemra::app::fakes {
namespace {

class PrefsTest : public AppTest {
protected:
    // Opens Preferences from the main window, runs the steps while it is
    // open and returns once it has closed.
    void WithPrefs(FrmVemra& window, const std::function<void(Prefs&)>& steps) {
        // Queued before the click below, because that click does not return while the dialog is
        // open; the timer fires in the dialog's event loop. A failed ASSERT in here ends only the
        // lambda, not the test.
        QTimer::singleShot(0, [&] {
            Prefs* prefs = window.PreferencesDialog();
            ASSERT_NE(prefs, nullptr);
            steps(*prefs);
            if (prefs->isVisible()) prefs->reject();  // a failed step must not leave the dialog open
        });
        QTest::mouseClick(MainControls(window).BtnOptions, Qt::LeftButton);
    }
    static QLineEdit* Box(Prefs& prefs, const char* name) { return Child<QLineEdit>(prefs, name); }
    // Joins the three boxes in a fixed order, so that one comparison covers all of them.
    static QString Texts(Prefs& prefs) {
        return Box(prefs, "Insulin")->text() + u'|' + Box(prefs, "SpecificInsulin")->text() + u'|' +
               Box(prefs, "CPeptide")->text();
    }
    static void Click(Prefs& prefs, const char* button) {
        QTest::mouseClick(Child<QPushButton>(prefs, button), Qt::LeftButton);
    }
};

TEST_F(PrefsTest, ShowsTheFactorsWithThreeDecimalsAndOkSavesThem) {
    // SpecInsConv is left out, so its box must show the default, 6.850; .3 without a leading zero
    // must be read as 0.3.
    WriteSettingsFile("[Settings]\nInsConv=7\nCPepConv=.3\n");
    const auto window = OpenWindow();
    QString shown;
    WithPrefs(*window, [&](Prefs& prefs) {
        shown = Texts(prefs);
        MainControls::Retype(Box(prefs, "Insulin"), QStringLiteral("6.5"));
        QTest::keyClick(Box(prefs, "Insulin"), Qt::Key_Return);  // OK is the default button
    });
    EXPECT_EQ(shown, QStringLiteral("7.000|6.850|0.300"));
    EXPECT_FALSE(window->PreferencesDialog()->isVisible());
    EXPECT_EQ(settings_.InsConv, 6.5);
    const QByteArray file = ReadSettingsFile();
    // The file gets the shortest form with a space after the equals sign, not the three decimals
    // of the boxes.
    for (const char* entry : {"InsConv= 6.5\n", "SpecInsConv= 6.85\n", "CPepConv= 0.3\n"})
        EXPECT_TRUE(file.contains(entry)) << entry;
}

TEST_F(PrefsTest, DefaultsThenCancelChangesNothingButTheTextsStay) {
    WriteSettingsFile("[Settings]\nInsConv=7\n");
    const auto window = OpenWindow();
    // Read after the window has opened, since opening may itself write the file.
    const QByteArray before = ReadSettingsFile();
    WithPrefs(*window, [&](Prefs& prefs) {
        Click(prefs, "BtnDefaults");
        QTest::keyClick(&prefs, Qt::Key_Escape);
    });
    EXPECT_EQ(settings_.InsConv, 7.0);
    EXPECT_EQ(ReadSettingsFile(), before);
    QString shownAgain;
    WithPrefs(*window, [&](Prefs& prefs) {
        shownAgain = Texts(prefs);
        Click(prefs, "CancelButton");
    });
    // 6.945 rather than the saved 7.000: reopening shows the texts left in the boxes, not the
    // settings.
    EXPECT_EQ(shownAgain, QStringLiteral("6.945|6.850|0.333"));
}

TEST_F(PrefsTest, DecimalCommaLocaleShowsAndReadsCommas) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto window = OpenWindow();
    WithPrefs(*window, [&](Prefs& prefs) {
        Click(prefs, "BtnDefaults");
        EXPECT_EQ(Texts(prefs), QStringLiteral("6,945|6,850|0,333"));
        Click(prefs, "OKButton");
    });
    EXPECT_EQ(settings_.InsConv, 6.945);  // not 6945
    // The file keeps the decimal point whatever the locale, so it reads the same under another
    // one.
    EXPECT_TRUE(ReadSettingsFile().contains("InsConv= 6.945"));
}

TEST_F(PrefsTest, OkRefusesAFactorOutsideItsSpanAndSelectsItsBox) {
    const auto window = OpenWindow();
    // 0.110 and 1.000 lie one thousandth outside the span at either end; 3.003 is about 1/0.333,
    // the factor taken the wrong way round.
    for (const char* bad : {"3.003", "0.110", "1.000", "abc", "0", "", "1.2.3", "2000000"}) {
        messages_.shown.clear();
        bool stayedOpen = false;
        bool boxSelected = false;
        WithPrefs(*window, [&](Prefs& prefs) {
            MainControls::Retype(Box(prefs, "CPeptide"), QString::fromLatin1(bad));
            Click(prefs, "OKButton");
            stayedOpen = prefs.isVisible();
            QLineEdit* box = Box(prefs, "CPeptide");
            // For the empty entry both texts are empty, so there the focus alone decides.
            boxSelected = prefs.focusWidget() == box && box->selectedText() == box->text();
        });
        EXPECT_TRUE(stayedOpen) << bad;
        EXPECT_TRUE(boxSelected) << bad;
        ASSERT_EQ(messages_.shown.size(), 1u) << bad;
        EXPECT_EQ(messages_.shown.front().text,
                  QStringLiteral("The conversion factor for C-peptide must be a number from 0.111 to 0.999 (nmol/l per "
                                 "ng/ml); the usual value is 0.333"));
        EXPECT_EQ(settings_.CPepConv, 0.333);
    }
}

}  // namespace
}  // namespace vemra::app::fakes
