/*
 * Checks the Calculate command from typed input to shown results. Each test enters values through
 * the window's controls, presses the button, and then compares three things: the messages shown,
 * the calls the fake object recorded in order, and the state of the result boxes and buttons.
 * Refused input must stop before the object is called, while a failure during the calculation must
 * end in the error message with Calculate enabled again. Tests steer the object's answers by
 * changing script_ before the command, and the conversion factors by changing settings_.
 */
#include "AppTestSupport.h"
#include "app/core/ProgramInfo.h"

#include <QApplication>
#include <QTest>

namespace vemra::app::fakes {
namespace {

// The title tells two groups of messages apart: range, error and unable messages carry
// CaptionText, and the messages about an empty box carry AppTitleText.
const QString CaptionText = QStringLiteral("VEMRA2 Calculator");
const QString AppTitleText = QStringLiteral("VEMRA Calculator");
// Whom the messages name, as the build sets it: the support address, or
// the system administrator when the build has none.
const QString SupportAddressText = QString::fromStdString(ReportRecipient(SupportEmail));
// The error message's first two lines and the start of the third.
const QString ErrorHead = QStringLiteral("An error has occured while attempting to calculate the results\r\n") +
                          QStringLiteral("Please report the following code to ") + SupportAddressText +
                          QStringLiteral("\r\nCode :");

// Opens one window per test. A test can run several commands in it, and the calculation object
// then carries over from one command to the next.
class CalculateTest : public AppTest {
protected:
    void SetUp() override {
        // The base comes first: the window must open with the test's settings folder and locale
        // already in place.
        AppTest::SetUp();
        window_ = OpenWindow();
        ui_.emplace(*window_);
    }
    void TearDown() override {
        // Taken down in the reverse order: ui_ points into window_, and the window has to go
        // before the base puts the environment back.
        ui_.reset();
        window_.reset();
        AppTest::TearDown();
    }

    // Enters the values as a user does, with the units given by index, and
    // presses Calculate.
    void Calculate(int hormone, int glucoseUnit, const QString& glucose, int hormoneUnit, const QString& value) {
        ui_->Enter(hormone, glucoseUnit, glucose, hormoneUnit, value);
        // Cleared after the entry and before the click, so that what the tests see comes from the
        // command alone.
        messages_.shown.clear();
        script_.calls.clear();
        QTest::mouseClick(ui_->BtnCalcFwd, Qt::LeftButton);
    }
    // Insulin with both values in their first units, mmol/l and pmol/l.
    void Calculate(const QString& glucose, const QString& insulin) { Calculate(0, 0, glucose, 0, insulin); }

    // The separators keep empty boxes visible: "||" means that all three are empty, and
    // "102.8|0.0|" that only the last one is.
    QString Results() const {
        return ui_->PercentB->text() + u'|' + ui_->PercentS->text() + u'|' + ui_->VEMRAIR->text();
    }
    bool CopyAndPrintEnabled() const { return ui_->BtnCopy->isEnabled() && ui_->BtnPrint->isEnabled(); }
    // Not the negation of CopyAndPrintEnabled: when only one of the two buttons is enabled, both
    // methods return false.
    bool CopyAndPrintDisabled() const { return !ui_->BtnCopy->isEnabled() && !ui_->BtnPrint->isEnabled(); }

    std::unique_ptr<FrmVemra> window_;
    std::optional<MainControls> ui_;
};

// One entry and the message it must lead to. Hormones are 0 insulin, 1 specific insulin and 2
// C-Peptide; unit 0 is the one the limits are defined in, and unit 1 is converted to it by a
// factor.
struct RangeCase {
    int hormone;
    int glucoseUnit;
    const char* glucose;
    int hormoneUnit;
    const char* value;
    const char16_t* message;  // nullptr: accepted
};

TEST_F(CalculateTest, RangesIncludeTheirBoundsAndAreTestedOnConvertedValues) {
    const RangeCase cases[] = {
        {0, 0, "3", 0, "60", nullptr},
        {0, 0, "25", 0, "60", nullptr},
        {0, 0, "2.9", 0, "60", u"Glucose must be between 3 and 25 mmol/l"},
        {0, 0, "25.1", 0, "60", u"Glucose must be between 3 and 25 mmol/l"},
        {0, 1, "54.1", 0, "60", nullptr},                                           // 3.00255 mmol/l
        {0, 1, "450.5", 0, "60", u"Glucose must be between 54.1 and 450.5 mg/dl"},  // 25.00275
        {0, 0, "5", 0, "20", nullptr},
        {0, 0, "5", 0, "400", nullptr},
        {0, 0, "5", 0, "19.9", u"Insulin must be between 20 and 400 pmol/l"},
        {0, 0, "5", 1, "57.6", u"Insulin must be between 2.9 and 57.6 \u00b5U/ml"},  // 400.032 pmol/l
        {1, 0, "5", 0, "300", nullptr},
        {1, 0, "5", 0, "300.1", u"Specific insulin must be between 20 and 300 pmol/l"},
        {1, 0, "5", 1, "2.9", u"Specific insulin must be between 2.9 and 43.8 \u00b5U/ml"},  // 19.865
        {2, 0, "5", 0, "0.2", nullptr},
        {2, 0, "5", 0, "3.5", nullptr},
        {2, 0, "5", 0, "3.51", u"C-Peptide must be between 0.2 and 3.5 nmol/l"},
        {2, 0, "5", 1, "0.6", u"C-Peptide must be between 0.6 and 10.5 ng/ml"},  // 0.1998 nmol/l
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.glucose) + " / " + c.value);
        Calculate(c.hormone, c.glucoseUnit, QString::fromLatin1(c.glucose), c.hormoneUnit,
                  QString::fromLatin1(c.value));
        if (!c.message) {
            EXPECT_TRUE(messages_.shown.empty()) << MessageTexts().toStdString();
            // Two values set and two results read: a full calculation took place.
            EXPECT_EQ(script_.calls.size(), 4u);
            continue;
        }
        ASSERT_EQ(messages_.shown.size(), 1u);
        const ShownMessage& shown = messages_.shown.front();
        EXPECT_EQ(shown.text, QString::fromUtf16(c.message));
        EXPECT_EQ(shown.buttons, MessageButtons::OkCancel);
        EXPECT_EQ(shown.icon, MessageIcon::None);
        EXPECT_EQ(shown.title, CaptionText);
        // Only the glucose message starts with this word, so it tells which box must have the
        // focus for the user to correct the value.
        const bool aboutGlucose = shown.text.startsWith(u"Glucose");
        EXPECT_EQ(QApplication::focusWidget(), aboutGlucose ? ui_->Glucose : ui_->HormoneValue);
        EXPECT_TRUE(script_.calls.empty());
        EXPECT_TRUE(ui_->BtnCalcFwd->isEnabled());
    }
}

// In the first case both boxes are empty and still only one message appears, the one for glucose.
// The other cases fill glucose, so the hormone's own message is reached.
TEST_F(CalculateTest, EmptyBoxesAreReportedOneAtATimeGlucoseFirst) {
    const struct {
        int hormone;
        const char* glucose;
        const char16_t* message;
    } cases[] = {
        {0, "", u"A value for glucose must be specified"},
        {0, "5", u"A value for Insulin must be specified"},
        {1, "5", u"A value for specific insulin must be specified"},
        {2, "5", u"A value for C-Peptide must be specified"},
    };
    for (const auto& c : cases) {
        Calculate(c.hormone, 0, QString::fromLatin1(c.glucose), 0, QString());
        ASSERT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(messages_.shown.front().text, QString::fromUtf16(c.message));
        EXPECT_EQ(messages_.shown.front().buttons, MessageButtons::Ok);
        EXPECT_EQ(messages_.shown.front().title, AppTitleText);
        // The first character of an empty string is the terminating zero, so this asks whether
        // glucose was filled in.
        EXPECT_EQ(QApplication::focusWidget(), *c.glucose ? ui_->HormoneValue : ui_->Glucose);
    }
}

// The second unit's bounds are the first unit's divided by the factor: with
// a zero factor the command fails as a division by zero does, before any
// message or call. The first unit's bounds need no factor.
TEST_F(CalculateTest, ZeroFactorFailsTheCommandOnlyInTheSecondUnit) {
    // Set after the window has opened: the command takes the factor from settings_ when it runs.
    settings_.InsConv = 0.0;
    Calculate(0, 0, QStringLiteral("5"), 1, QStringLiteral("8.6"));
    ASSERT_EQ(messages_.shown.size(), 1u);
    // A number that is not negative has a blank in the place of its sign, hence the space before
    // 11; a negative one has its minus there.
    EXPECT_EQ(messages_.shown.front().text, ErrorHead + QStringLiteral(" 11 Division by zero"));
    EXPECT_EQ(messages_.shown.front().icon, MessageIcon::Exclamation);
    EXPECT_TRUE(script_.calls.empty());
    EXPECT_TRUE(ui_->BtnCalcFwd->isEnabled());
    // 10 lies below the limit of 20, so the range message has to be built, and with the factor
    // still zero it succeeds because pmol/l needs no division.
    Calculate(0, 0, QStringLiteral("5"), 0, QStringLiteral("10"));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown.front().text, QStringLiteral("Insulin must be between 20 and 400 pmol/l"));
    EXPECT_EQ(QApplication::focusWidget(), ui_->HormoneValue);
}

TEST_F(CalculateTest, ShowsResultsWithOneDecimalAndEnablesCopyAndPrint) {
    Calculate(QStringLiteral("5.0"), QStringLiteral("60"));
    // The last figure is 100 / 89.2 = 1.121, shown as 1.1.
    EXPECT_EQ(Results(), QStringLiteral("102.8|89.2|1.1"));
    EXPECT_TRUE(CopyAndPrintEnabled());
    EXPECT_TRUE(ui_->BtnCalcFwd->isEnabled());
    EXPECT_EQ(script_.calls, (std::vector<QString>{QStringLiteral("Glucose=5"), QStringLiteral("Insulin=60"),
                                                   QStringLiteral("PercentB"), QStringLiteral("PercentS")}));
}

TEST_F(CalculateTest, IrComesFromTheUnroundedSensitivity) {
    script_.percentS = 0.84;  // shown as 0.8; 100 / 0.8 would be 125.0
    Calculate(QStringLiteral("5"), QStringLiteral("60"));
    EXPECT_EQ(Results(), QStringLiteral("102.8|0.8|119.0"));
    // 100 / 80 is exactly 1.25, so this case fixes the rounding of a half: away from zero to 1.3,
    // where rounding to even would give 1.2.
    script_.percentS = 80.0;
    Calculate(QStringLiteral("5"), QStringLiteral("60"));
    EXPECT_EQ(ui_->VEMRAIR->text(), QStringLiteral("1.3"));  // 1.25
}

TEST_F(CalculateTest, SecondUnitsReachTheObjectInFirstUnits) {
    Calculate(1, 1, QStringLiteral("90"), 1, QStringLiteral("10"));
    // Seventeen significant digits identify a double exactly, so the expected text is built from
    // the same product (90 * 0.0555, about 4.995) and not from a rounded literal.
    EXPECT_EQ(script_.calls.at(0), QStringLiteral("Glucose=") + QString::number(90 * 0.0555, 'g', 17));
    EXPECT_EQ(script_.calls.at(1), QStringLiteral("SpecificInsulin=") + QString::number(10 * 6.85, 'g', 17));
    Calculate(2, 0, QStringLiteral("5"), 1, QStringLiteral("3"));
    EXPECT_EQ(script_.calls.at(1), QStringLiteral("CPeptide=") + QString::number(3 * 0.333, 'g', 17));
    EXPECT_EQ(script_.created, 1);  // one object for every command
}

TEST_F(CalculateTest, NoValueShowsTheUnableMessageAndStillEnablesCopyAndPrint) {
    // A PercentB of -1 is the object's answer for no value; it is not an exception, so the command
    // ends without the error path and its number.
    script_.percentB = -1.0;
    Calculate(QStringLiteral("5"), QStringLiteral("60"));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown.front().text,
              QStringLiteral("Unable to calculate using these input parameters\r\nPlease report the values to ") +
                  SupportAddressText);
    EXPECT_EQ(messages_.shown.front().title, CaptionText);
    EXPECT_EQ(messages_.shown.front().buttons, MessageButtons::Ok);
    EXPECT_EQ(Results(), QStringLiteral("||"));
    EXPECT_TRUE(CopyAndPrintEnabled());
    EXPECT_TRUE(ui_->BtnCalcFwd->isEnabled());
}

// A lone separator gets past the key filter and the check for an empty box, but it is not a
// number. The conversion fails before the object receives a value.
TEST_F(CalculateTest, LoneDecimalSeparatorTakesTheErrorPath) {
    Calculate(QStringLiteral("5"), QStringLiteral("."));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown.front().text, ErrorHead + QStringLiteral(" 13 Type mismatch"));
    EXPECT_EQ(messages_.shown.front().icon, MessageIcon::Exclamation);
    EXPECT_EQ(messages_.shown.front().title, CaptionText);
    EXPECT_TRUE(ui_->BtnCalcFwd->isEnabled());
    EXPECT_TRUE(script_.calls.empty());
}

TEST_F(CalculateTest, ObjectFailuresShowTheirNumberAndDescription) {
    // A good run first enables Copy and Print, so that finding them disabled at the end shows a
    // change and not the opening state.
    Calculate(QStringLiteral("5"), QStringLiteral("60"));
    ASSERT_TRUE(CopyAndPrintEnabled());
    // Thrown when PercentB is read, after both values have been set, so no result has been shown
    // yet.
    script_.failOnPercentB = RunError{380, "A value for Glucose must be set"};
    Calculate(QStringLiteral("5"), QStringLiteral("60"));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown.front().text, ErrorHead + QStringLiteral(" 380 A value for Glucose must be set"));
    EXPECT_TRUE(CopyAndPrintDisabled());
    EXPECT_EQ(Results(), QStringLiteral("||"));
    EXPECT_TRUE(ui_->BtnCalcFwd->isEnabled());
}

TEST_F(CalculateTest, ObjectThatCannotBeCreatedShowsANegativeNumber) {
    script_.failOnCreate = RunError{-2147221164, "Class not registered"};
    Calculate(QStringLiteral("5"), QStringLiteral("60"));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown.front().text, ErrorHead + QStringLiteral("-2147221164 Class not registered"));
    EXPECT_TRUE(ui_->BtnCalcFwd->isEnabled());
    // The failed attempt is not remembered. The fake counts only finished constructions, so
    // created is 1 after the second command.
    script_.failOnCreate.reset();
    Calculate(QStringLiteral("5"), QStringLiteral("60"));  // tried again on the next command
    EXPECT_EQ(script_.created, 1);
    EXPECT_EQ(Results(), QStringLiteral("102.8|89.2|1.1"));
}

// B and S are shown before 100 is divided by S. The division then fails, which leaves those two
// boxes filled, the third empty, and Copy and Print disabled.
TEST_F(CalculateTest, ZeroSensitivityShowsBAndSButNoIr) {
    script_.percentS = 0.0;
    Calculate(QStringLiteral("5"), QStringLiteral("60"));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown.front().text, ErrorHead + QStringLiteral(" 11 Division by zero"));
    EXPECT_EQ(Results(), QStringLiteral("102.8|0.0|"));
    EXPECT_TRUE(CopyAndPrintDisabled());
}

TEST_F(CalculateTest, DecimalCommaLocaleReadsTheComma) {
    window_.reset();
    // Set while no window is open, so that the new one is built under the German locale. The
    // base's TearDown restores the English one.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    window_ = OpenWindow();
    // The old pointers ended with the first window; ui_ must not be used until it is filled again
    // here.
    ui_.emplace(*window_);
    Calculate(QStringLiteral("5,5"), QStringLiteral("60"));
    EXPECT_EQ(script_.calls.at(0), QStringLiteral("Glucose=5.5"));
    EXPECT_EQ(Results(), QStringLiteral("102,8|89,2|1,1"));
}

}  // namespace
}  // namespace vemra::app::fakes
