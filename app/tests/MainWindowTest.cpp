/*
 * Drives the main window as a user does, by keys and clicks, and checks what its controls show,
 * what reaches the settings file and what the scripted calculating object is asked. A test opens
 * the window through the fixture and reaches the controls through MainControls. The settings file
 * is read at opening, so a test that needs stored choices writes it first. The fixture's
 * settings_, messages_ and script_ show what the window did behind its controls. The table tests
 * that keep one window for all their rows carry its state from row to row, so there the order of
 * rows matters.
 */
#include <sys/stat.h>

#include "AppTestSupport.h"
#include "app/TwipLayout.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include <algorithm>

namespace vemra::app::fakes {
namespace {

using MainWindowTest = AppTest;

// The first letter is the micro sign U+00B5. The Greek letter mu, U+03BC, looks the same but would
// not compare equal to the caption.
const QString Micro = QStringLiteral("\u00b5U/ml");

TEST_F(MainWindowTest, StartsWithTheDesignedControlsAndNoResults) {
    const auto window = OpenWindow();
    const MainControls ui(*window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("VEMRA2 Calculator"));
    // Equal minimum and maximum sizes are what makes the window's size fixed; the missing maximize
    // button goes with that.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(ui.Hormone->count(), 3);
    EXPECT_EQ(ui.Hormone->itemText(1), QStringLiteral("Specific Insulin"));
    EXPECT_EQ(ui.Hormone->currentIndex(), 0);
    // The first button of each pair is the SI unit, and it is the choice when no file says
    // otherwise.
    EXPECT_TRUE(ui.GlucoseUnits[0]->isChecked());
    EXPECT_TRUE(ui.HormoneUnits[0]->isChecked());
    EXPECT_EQ(ui.HormoneUnits[1]->text(), Micro);
    EXPECT_TRUE(ui.BtnCalcFwd->isDefault());
    // Copy and Print have nothing to work on before a calculation, so they start disabled.
    EXPECT_FALSE(ui.BtnCopy->isEnabled());
    EXPECT_FALSE(ui.BtnPrint->isEnabled());
    EXPECT_TRUE(ui.PercentB->isReadOnly());
    EXPECT_EQ(Child<QGroupBox>(*window, "Frame1")->title(), QStringLiteral("Fasting Values"));
    EXPECT_EQ(Child<QLabel>(*window, "Label2")->text(), QStringLiteral("= IR :"));
    // The file is written at every start.
    EXPECT_TRUE(ReadSettingsFile().contains("SICpeptide=True"));
    EXPECT_TRUE(messages_.shown.empty());
}

// The start saves its choices, but a file that already holds them is left
// alone: same file, same time of change.
TEST_F(MainWindowTest, StartRewritesTheSettingsFileOnlyWhenItsBytesChange) {
    // reset() destroys the window at once, so all that the first run writes is on disk before the
    // file is examined.
    OpenWindow().reset();
    // The word struct is needed: the function stat() has the same name and hides the type.
    struct stat first {};
    ASSERT_EQ(stat(SettingsPath().toLocal8Bit().constData(), &first), 0);
    OpenWindow().reset();
    struct stat second {};
    ASSERT_EQ(stat(SettingsPath().toLocal8Bit().constData(), &second), 0);
    // Two ways of rewriting are covered: a file replaced by a new one gets another inode, and one
    // written over in place keeps its inode but changes its time.
    EXPECT_EQ(second.st_ino, first.st_ino);
    EXPECT_EQ(second.st_mtim.tv_nsec, first.st_mtim.tv_nsec);
}

TEST_F(MainWindowTest, EveryControlHasRoomForItsText) {
    const auto window = OpenWindow();
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // The size a control needs is compared with the size it was given, in both directions, for
        // every control including those inside frames.
        const QSize need = NeededSize(widget);
        EXPECT_LE(need.width(), widget->width()) << widget->objectName().toStdString();
        EXPECT_LE(need.height(), widget->height()) << widget->objectName().toStdString();
        // A widget's geometry is in its parent's coordinates, so it can be compared with the
        // window's rectangle just for direct children.
        if (widget->parentWidget() == window.get()) {
            EXPECT_TRUE(window->rect().contains(widget->geometry())) << widget->objectName().toStdString();
        }
    }
}

TEST_F(MainWindowTest, RestoresThePreviousRunsChoices) {
    // Index 2 is C-peptide, the third entry. False means the second button of a pair, so all three
    // choices differ from those of a first start.
    WriteSettingsFile("[Settings]\nHormone=2\nSIGlucose=False\nSICpeptide=False\nSIInsulin=False\n");
    const auto window = OpenWindow();
    const MainControls ui(*window);
    EXPECT_EQ(ui.Hormone->currentIndex(), 2);
    EXPECT_TRUE(ui.GlucoseUnits[1]->isChecked());
    EXPECT_TRUE(ui.HormoneUnits[1]->isChecked());
    // Each hormone brings its own captions for the same two buttons: nmol/l and ng/ml here, pmol/l
    // and µU/ml for insulin.
    EXPECT_EQ(ui.HormoneUnits[0]->text(), QStringLiteral("nmol/l"));
    EXPECT_EQ(ui.HormoneUnits[1]->text(), QStringLiteral("ng/ml"));
    ui.ChooseHormone(0);
    EXPECT_TRUE(ui.HormoneUnits[1]->isChecked());  // insulin's own unit: µU/ml
}

TEST_F(MainWindowTest, StoredHormoneOutsideTheListFallsBackToInsulin) {
    // The list has the indexes 0 to 2, so 7 selects nothing. The correction has to reach the
    // control, settings_ and the file, or the bad value would be back at the next start.
    WriteSettingsFile("[Settings]\nHormone=7\n");
    const auto window = OpenWindow();
    const MainControls ui(*window);
    EXPECT_EQ(ui.Hormone->currentIndex(), 0);
    EXPECT_EQ(settings_.Hormone, 0);
    EXPECT_TRUE(ReadSettingsFile().contains("Hormone=0"));
}

TEST_F(MainWindowTest, KeyFilterAdmitsDigitsOneSeparatorAndBackspace) {
    const auto window = OpenWindow();
    const MainControls ui(*window);
    ui.Glucose->setFocus();
    // Letters, signs and the blank are dropped and 5 is taken. The point is taken as the first
    // separator, the comma is refused as a second one, 5 follows, the next point is refused and 9
    // ends it: 5.59.
    QTest::keyClicks(ui.Glucose, QStringLiteral("a-5 e.+,5.9"));
    EXPECT_EQ(ui.Glucose->text(), QStringLiteral("5.59"));
    QTest::keyClick(ui.Glucose, Qt::Key_Backspace);
    EXPECT_EQ(ui.Glucose->text(), QStringLiteral("5.5"));
    // The box holds 5.5, three characters, so 1 and 2 still fit and 3 and 4 are dropped.
    QTest::keyClicks(ui.Glucose, QStringLiteral("1234"));
    EXPECT_EQ(ui.Glucose->text(), QStringLiteral("5.512"));  // at most five characters
}

TEST_F(MainWindowTest, SeparatorIsRefusedOverASelectionThatHoldsOne) {
    const auto window = OpenWindow();
    const MainControls ui(*window);
    ui.HormoneValue->setFocus();
    QTest::keyClicks(ui.HormoneValue, QStringLiteral("6.5"));
    // The focus goes away and comes back because it is its arrival that selects the text; typing
    // alone leaves nothing selected.
    ui.Glucose->setFocus();
    ui.HormoneValue->setFocus();  // receiving the focus selects the whole text
    EXPECT_EQ(ui.HormoneValue->selectedText(), QStringLiteral("6.5"));
    // Typing over the selection would remove the old separator, but the filter looks at the whole
    // text, selected or not, and finds one there.
    QTest::keyClick(ui.HormoneValue, Qt::Key_Period);
    EXPECT_EQ(ui.HormoneValue->text(), QStringLiteral("6.5"));
    // The refused key left the selection as it was, so the digit replaces all of 6.5.
    QTest::keyClick(ui.HormoneValue, Qt::Key_7);
    EXPECT_EQ(ui.HormoneValue->text(), QStringLiteral("7"));
}

TEST_F(MainWindowTest, ResultBoxesRefuseEveryTypedCharacter) {
    const auto window = OpenWindow();
    const MainControls ui(*window);
    // Setting the text from code is not filtered; the refusal concerns keys.
    ui.PercentB->setText(QStringLiteral("12.3"));
    ui.PercentB->setFocus();
    // Puts the cursor behind the last digit with nothing selected, where a typed character would
    // be added and Backspace would have a digit to delete.
    ui.PercentB->end(false);
    QTest::keyClicks(ui.PercentB, QStringLiteral("4x"));
    QTest::keyClick(ui.PercentB, Qt::Key_Backspace);
    EXPECT_EQ(ui.PercentB->text(), QStringLiteral("12.3"));
}

TEST_F(MainWindowTest, AdmittedKeysAndToggleClicksClearTheResults) {
    const auto window = OpenWindow();
    const MainControls ui(*window);
    // Brings the results back before each step and tells whether they are there, so that cleared()
    // cannot pass on boxes that were empty already.
    const auto calculated = [&] {
        ui.Calculate(QStringLiteral("5.0"), QStringLiteral("60"));
        return ui.BtnCopy->isEnabled() && !ui.PercentB->text().isEmpty();
    };
    // Clearing is one state made of several parts: three empty boxes, Copy and Print disabled, and
    // Calculate as the default button again.
    const auto cleared = [&] {
        return ui.PercentB->text().isEmpty() && ui.PercentS->text().isEmpty() && ui.VEMRAIR->text().isEmpty() &&
               !ui.BtnCopy->isEnabled() && !ui.BtnPrint->isEnabled() && ui.BtnCalcFwd->isDefault();
    };
    ASSERT_TRUE(calculated());
    QTest::keyClick(ui.Glucose, Qt::Key_Backspace);
    EXPECT_TRUE(cleared());

    ASSERT_TRUE(calculated());
    QTest::keyClick(ui.HormoneValue, Qt::Key_X);  // refused: results stay
    EXPECT_FALSE(cleared());
    // The button is already checked, so its state does not change; clearing must therefore hang on
    // the click and not on the change. The glucose text stays 5.0, which shows that no conversion
    // ran.
    ui.GlucoseUnits[0]->click();  // the unit in force: nothing converted, results cleared
    EXPECT_TRUE(cleared());
    EXPECT_EQ(ui.Glucose->text(), QStringLiteral("5.0"));

    ASSERT_TRUE(calculated());
    ui.ChooseHormone(0);  // the same hormone again still empties the box
    EXPECT_TRUE(cleared());
    EXPECT_TRUE(ui.HormoneValue->text().isEmpty());
}

// One trip to the second unit and back. The way back starts from the rounded text in the box and
// not from a remembered value, so the end can differ from the start: 60 becomes 8.6 and returns as
// 59.7.
struct ToggleCase {
    int hormone;  // -1: the glucose box
    const char* typed;
    const char* second;
    const char* back;
};

// One window serves all rows. A row ends with a click on the first unit, which is where the next
// row has to start.
TEST_F(MainWindowTest, UnitTogglesConvertTheTextThereAndBack) {
    const ToggleCase cases[] = {
        {-1, "5.5", "99", "5.5"},     // 99 x 0.0555 = 5.4945
        {0, "60", "8.6", "59.7"},     // 60 / 6.945 = 8.64; 8.6 x 6.945 = 59.727
        {1, "100", "14.6", "100.0"},  // 100 / 6.85 = 14.599
        {2, "1", "3.0", "1.0"},       // 1 / 0.333 = 3.003; 3.0 x 0.333 = 0.999
        {0, "", "", ""},              // an empty box stays empty
    };
    const auto window = OpenWindow();
    const MainControls ui(*window);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const bool glucose = c.hormone < 0;
        // Choosing a hormone empties its box and switches the pair to that hormone's units, so it
        // has to come before the typing.
        if (!glucose) ui.ChooseHormone(c.hormone);
        QLineEdit* box = glucose ? ui.Glucose : ui.HormoneValue;
        QRadioButton* const* units = glucose ? ui.GlucoseUnits : ui.HormoneUnits;
        MainControls::Retype(box, QString::fromLatin1(c.typed));
        units[1]->click();
        EXPECT_EQ(box->text(), QString::fromLatin1(c.second));
        // A second conversion would divide again: 8.6 / 6.945 would leave 1.2 in the box.
        units[1]->click();  // already in force: no second conversion
        EXPECT_EQ(box->text(), QString::fromLatin1(c.second));
        units[0]->click();
        EXPECT_EQ(box->text(), QString::fromLatin1(c.back));
    }
    // The last glucose click chose the first unit, and the setting follows the button.
    EXPECT_TRUE(settings_.SIGlucose);
}

TEST_F(MainWindowTest, TogglesAreRememberedPerHormoneAndSaved) {
    const auto window = OpenWindow();
    const MainControls ui(*window);
    ui.HormoneUnits[1]->click();  // insulin in µU/ml
    ui.ChooseHormone(2);
    // Insulin was switched and C-peptide was not, so its first button must be the checked one
    // although the same pair of buttons is used.
    EXPECT_TRUE(ui.HormoneUnits[0]->isChecked());
    EXPECT_EQ(ui.HormoneUnits[0]->text(), QStringLiteral("nmol/l"));
    ui.ChooseHormone(0);
    EXPECT_TRUE(ui.HormoneUnits[1]->isChecked());
    EXPECT_EQ(ui.HormoneUnits[1]->text(), Micro);
    ui.GlucoseUnits[1]->click();
    // The file is read while the window is still open: a choice is saved when it is made and does
    // not wait for the window to close.
    const QByteArray file = ReadSettingsFile();
    EXPECT_TRUE(file.contains("SIInsulin=False"));
    EXPECT_TRUE(file.contains("SIGlucose=False"));
    EXPECT_TRUE(file.contains("SICpeptide=True"));
    EXPECT_TRUE(file.contains("Hormone=0"));
}

// The other decimal mark is typed as the user's separator, once.
TEST_F(MainWindowTest, OtherDecimalMarkIsTypedAsTheSeparator) {
    const auto window = OpenWindow();
    const MainControls ui(*window);
    ui.HormoneValue->setFocus();
    // The comma is entered as the point of this locale. The second comma is refused, since a
    // separator is there already, and 7.5 remains.
    QTest::keyClicks(ui.HormoneValue, QStringLiteral("7,5,"));
    EXPECT_EQ(ui.HormoneValue->text(), QStringLiteral("7.5"));
}

TEST_F(MainWindowTest, DecimalCommaLocaleTakesThePointAsTheComma) {
    // Has to come before the window opens, so that the window is built with the comma as its
    // separator.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto window = OpenWindow();
    const MainControls ui(*window);
    ui.Glucose->setFocus();
    // The point becomes the comma, and the comma typed after it is then a second separator and is
    // dropped.
    QTest::keyClicks(ui.Glucose, QStringLiteral("5.,5"));
    EXPECT_EQ(ui.Glucose->text(), QStringLiteral("5,5"));
    ui.GlucoseUnits[1]->click();
    // The conversion has to read 5,5 as five and a half: 5.5 / 0.0555 = 99.1, shown as 99. Coming
    // back, 99 x 0.0555 = 5.4945 is shown as 5,5.
    EXPECT_EQ(ui.Glucose->text(), QStringLiteral("99"));
    ui.GlucoseUnits[0]->click();
    EXPECT_EQ(ui.Glucose->text(), QStringLiteral("5,5"));
    // The file keeps the point whatever the locale.
    EXPECT_TRUE(ReadSettingsFile().contains("InsConv= 6.945"));
}

// One conversion from a typed text by a click on the given unit button. An empty shown text means
// that the result did not fit.
struct OverflowCase {
    const char* name;
    int hormone;  // -1: the glucose box
    const char* typed;
    int unit;  // the radio button clicked
    const char* shown;
};

// A converted value whose text is longer than the box takes is far outside
// every accepted range: the box is emptied, not overfilled or cut short.
TEST_F(MainWindowTest, ConvertedValueThatDoesNotFitTheBoxEmptiesIt) {
    // With SICpeptide=False the C-peptide pair starts at its second button, so the click on the
    // first one in its row really converts: 99999 x 0.333 = 33299.7, seven characters for a box of
    // five.
    WriteSettingsFile("[Settings]\nInsConv=2.315\nSICpeptide=False\n");
    // The last row is the counterexample: 999 / 6.85 = 145.8 has exactly five characters, the most
    // the box takes, and must stay.
    const OverflowCase cases[] = {
        {"GlucoseToMgPerDl", -1, "99999", 1, ""},             // 1801784
        {"InsulinWithTheSmallestFactor", 0, "99999", 1, ""},  // 43196.5
        {"CPeptideToNmolPerL", 2, "99999", 0, ""},            // 33299.7
        {"SpecificInsulinThatFits", 1, "999", 1, "145.8"},
    };
    const auto window = OpenWindow();
    const MainControls ui(*window);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool glucose = c.hormone < 0;
        if (!glucose) ui.ChooseHormone(c.hormone);
        QLineEdit* box = glucose ? ui.Glucose : ui.HormoneValue;
        MainControls::Retype(box, QString::fromLatin1(c.typed));
        (glucose ? ui.GlucoseUnits : ui.HormoneUnits)[c.unit]->click();
        EXPECT_EQ(box->text(), QString::fromLatin1(c.shown));
    }
}

// One press of Calculate and the control that must have the focus afterwards. percentB is what the
// scripted object answers, with -1.0 as the answer without a solution; objectFails makes reading
// it raise an error instead.
struct FocusCase {
    const char* name;
    bool byEnter;  // Enter in the hormone box; else a click on Calculate
    const char* hormoneValue;
    double percentB;
    bool objectFails;
    const char* focusAfter;
};

// Calculate, Copy and Print are disabled while the command works; the focus
// and the default-button frame come back where they were, so the next Enter
// calculates again. A check message moves the focus to its box on purpose.
TEST_F(MainWindowTest, FocusAndTheDefaultButtonComeBackAfterCalculate) {
    const FocusCase cases[] = {
        {"ClickWithResults", false, "60", 102.8, false, "BtnCalcFwd"},
        {"EnterWithResults", true, "60", 102.8, false, "HormoneValue"},
        {"ClickWithNoSolution", false, "60", -1.0, false, "BtnCalcFwd"},
        {"ClickWithAnObjectError", false, "60", 102.8, true, "BtnCalcFwd"},
        {"EnterWithAnObjectError", true, "60", 102.8, true, "HormoneValue"},
        {"ClickWithARangeMessage", false, "6", 102.8, false, "HormoneValue"},
    };
    const auto window = OpenWindow();
    const MainControls ui(*window);
    // Typed once for all rows: no row changes the glucose box, and 5 passes its check.
    MainControls::Retype(ui.Glucose, QStringLiteral("5"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script_.percentB = c.percentB;
        // Set anew for each row, to nothing where no failure is wanted, so that a failing row does
        // not affect the next.
        script_.failOnPercentB = c.objectFails ? std::optional(RunError{380, "Invalid property value"}) : std::nullopt;
        MainControls::Retype(ui.HormoneValue, QString::fromLatin1(c.hormoneValue));
        // The list of calls grows over all rows, so the number before the press is kept and the
        // difference is checked.
        const size_t reads = std::count(script_.calls.begin(), script_.calls.end(), QStringLiteral("PercentB"));
        if (c.byEnter)
            QTest::keyClick(ui.HormoneValue, Qt::Key_Return);
        else
            QTest::mouseClick(ui.BtnCalcFwd, Qt::LeftButton);
        // Ends the test if no control has the focus at all, as the next line asks it for its name.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.focusAfter);
        EXPECT_TRUE(ui.BtnCalcFwd->isDefault());
        // The frame must not have passed to another button while Calculate was disabled.
        EXPECT_FALSE(ui.BtnAbout->isDefault());
        EXPECT_TRUE(ui.BtnCalcFwd->isEnabled());
        // The value 6 is stopped by the range check, so the object is not asked for PercentB. In
        // the other rows it is asked exactly once, also when the answer is an error.
        const bool reachedObject = std::string(c.hormoneValue) == "60";
        EXPECT_EQ(std::count(script_.calls.begin(), script_.calls.end(), QStringLiteral("PercentB")),
                  reads + (reachedObject ? 1 : 0));
    }
}

// The settings a window starts from and the names of the controls that Tab must visit, in order
// and separated by blanks.
struct TabCase {
    const char* name;
    const char* file;
    bool clickSecondUnits;  // with the mouse, before walking
    const char* walk;
};

// Tab follows data entry, then stops at the selected button of each unit
// pair, whichever it is.
TEST_F(MainWindowTest, TabFollowsDataEntryThenTheSelectedUnitButtons) {
    // Copy and Print are missing from the walks because they are disabled until there are results.
    // Of each unit pair one button appears, the checked one, so the number at its end changes with
    // the file or the click.
    const TabCase cases[] = {
        {"FirstUnits", "[Settings]\n", false,
         "Glucose HormoneValue BtnCalcFwd PercentB PercentS VEMRAIR BtnAbout BtnOptions BtnExit GlucoseUnits0 "
         "HormoneUnits0 Hormone Glucose"},
        {"SecondUnitsFromTheFile", "[Settings]\nSIGlucose=False\nSIInsulin=False\n", false,
         "Glucose HormoneValue BtnCalcFwd PercentB PercentS VEMRAIR BtnAbout BtnOptions BtnExit GlucoseUnits1 "
         "HormoneUnits1 Hormone Glucose"},
        {"SecondUnitsClicked", "[Settings]\n", true,
         "Glucose HormoneValue BtnCalcFwd PercentB PercentS VEMRAIR BtnAbout BtnOptions BtnExit GlucoseUnits1 "
         "HormoneUnits1 Hormone Glucose"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has its own file and its own window. The window of the row before is destroyed
        // at the end of the loop body, so it cannot write over this file.
        WriteSettingsFile(c.file);
        const auto window = OpenWindow();
        const MainControls ui(*window);
        if (c.clickSecondUnits) {
            QTest::mouseClick(ui.GlucoseUnits[1], Qt::LeftButton);
            QTest::mouseClick(ui.HormoneUnits[1], Qt::LeftButton);
        }
        // The clicks above may have moved the focus, so the starting point is set after them.
        ui.Glucose->setFocus();
        QStringList walk;
        // Twelve stops and one more step: the thirteenth name is Glucose again, which shows that
        // the order closes into a ring.
        for (int i = 0; i < 13; ++i) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            walk << focused->objectName();
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        EXPECT_EQ(walk.join(u' ').toStdString(), c.walk);
    }
}

// Glucose, Tab, hormone value, Enter: the values a person types in a row.
TEST_F(MainWindowTest, TypingBothValuesWithTabThenEnterCalculates) {
    const auto window = OpenWindow();
    const MainControls ui(*window);
    ui.Glucose->setFocus();
    QTest::keyClicks(ui.Glucose, QStringLiteral("5.0"));
    // The keys from here on go to whatever has the focus, not to a named box. If Tab led
    // elsewhere, 60 would not arrive in the hormone box and Enter would not calculate.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("60"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(messages_.shown.empty()) << MessageTexts().toStdString();
    EXPECT_EQ(ui.HormoneValue->text(), QStringLiteral("60"));
    EXPECT_EQ(ui.PercentB->text(), QStringLiteral("102.8"));
}

TEST_F(MainWindowTest, ArrowKeysMoveWithinAUnitPairAsAClickDoes) {
    const auto window = OpenWindow();
    const MainControls ui(*window);
    MainControls::Retype(ui.Glucose, QStringLiteral("5.5"));
    ui.GlucoseUnits[0]->setFocus();
    // The arrow key has to do all that a click does: check the other button, move the focus to it
    // and convert the text, 5.5 to 99 and back again with Up.
    QTest::keyClick(ui.GlucoseUnits[0], Qt::Key_Down);
    EXPECT_TRUE(ui.GlucoseUnits[1]->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), ui.GlucoseUnits[1]);
    EXPECT_EQ(ui.Glucose->text(), QStringLiteral("99"));
    QTest::keyClick(ui.GlucoseUnits[1], Qt::Key_Up);
    EXPECT_TRUE(ui.GlucoseUnits[0]->isChecked());
    EXPECT_EQ(ui.Glucose->text(), QStringLiteral("5.5"));
    EXPECT_FALSE(settings_.SIInsulin == false);  // the other pair is untouched
}

// Alt or Ctrl with a letter or digit is a command, never a typed character.
TEST_F(MainWindowTest, KeysWithAltOrCtrlTypeNothing) {
    const auto window = OpenWindow();
    const MainControls ui(*window);
    ui.HormoneValue->setFocus();
    QTest::keyClicks(ui.HormoneValue, QStringLiteral("6"));
    // 5 and 7 are digits that the box would take without the modifier key, so it is the modifier
    // that must keep them out. The 6 typed before shows that the box does take keys.
    QTest::keyClick(ui.HormoneValue, Qt::Key_5, Qt::AltModifier);
    QTest::keyClick(ui.HormoneValue, Qt::Key_Q, Qt::AltModifier);
    QTest::keyClick(ui.HormoneValue, Qt::Key_7, Qt::ControlModifier);
    EXPECT_EQ(ui.HormoneValue->text(), QStringLiteral("6"));
}

TEST_F(MainWindowTest, ExitClosesTheWindowAndReleasesTheObject) {
    const auto window = OpenWindow();
    const MainControls ui(*window);
    MainControls::Retype(ui.Glucose, QStringLiteral("5"));
    MainControls::Retype(ui.HormoneValue, QStringLiteral("60"));
    QTest::keyClick(ui.HormoneValue, Qt::Key_Return);  // Enter presses Calculate
    EXPECT_EQ(script_.created, 1);
    QTest::mouseClick(ui.BtnExit, Qt::LeftButton);
    // The window is closed but its object still exists here, so the release counted below comes
    // from closing and not from the destructor.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(script_.released, 1);
}

}  // namespace
}  // namespace vemra::app::fakes
