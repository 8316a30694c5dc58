// The calculator over the real component library, registered into a
// temporary registry with the regsvr tool and reached through the runtime.
#include "AppTestSupport.h"
#include "RunProgram.h"
#include "app/com/ComCalculation.h"
#include "app/com/RuntimeSession.h"

#include <QTest>

namespace vemra::app::fakes {
namespace {

// Points both registry variables at files in the test's own folder for the length of one test, so
// that registering the library leaves the user's registry alone. Programs started by a test
// inherit the variables and so see the same registry.
class RuntimeTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Kept before the variables are overwritten, for TearDown to put back.
        oldRegistry_ = qgetenv("VEMRA_REGISTRY");
        oldMachineRegistry_ = qgetenv("VEMRA_MACHINE_REGISTRY");
        qputenv("VEMRA_REGISTRY", folder_.filePath(QStringLiteral("registry.reg")).toUtf8());
        qputenv("VEMRA_MACHINE_REGISTRY", folder_.filePath(QStringLiteral("machine.reg")).toUtf8());
    }
    void TearDown() override {
        Restore("VEMRA_REGISTRY", oldRegistry_);
        Restore("VEMRA_MACHINE_REGISTRY", oldMachineRegistry_);
        AppTest::TearDown();
    }
    // qgetenv gives an empty array both for an unset variable and for an empty one, so a variable
    // that was empty before the test is unset after it.
    static void Restore(const char* name, const QByteArray& value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Runs as a separate process. The quotes keep paths with spaces whole in the command. A failed
    // ASSERT leaves only this function; the calling test goes on.
    static void Register() {
        const vemra::test::ProgramRun regsvr = vemra::test::RunProgram("'" REGSVR_PATH "' '" SERVER_PATH "'");
        ASSERT_EQ(regsvr.status, 0) << regsvr.errors;
    }

    QByteArray oldRegistry_;
    QByteArray oldMachineRegistry_;
    // As a member it outlives the windows and calculation objects, which are locals of the test
    // bodies.
    RuntimeSession runtime_;
};

TEST_F(RuntimeTest, EnterCalculatesThroughTheRegisteredLibrary) {
    Register();
    const auto window = OpenWindow(CreateRegisteredCalculation);
    const MainControls ui(*window);
    ui.Glucose->setFocus();
    QTest::keyClicks(ui.Glucose, QStringLiteral("5.0"));
    ui.HormoneValue->setFocus();
    QTest::keyClicks(ui.HormoneValue, QStringLiteral("60"));
    QTest::keyClick(ui.HormoneValue, Qt::Key_Return);
    EXPECT_EQ(MessageTexts(), QString());
    EXPECT_EQ(ui.PercentB->text(), QStringLiteral("102.8"));
    EXPECT_EQ(ui.PercentS->text(), QStringLiteral("89.2"));
    EXPECT_EQ(ui.VEMRAIR->text(), QStringLiteral("1.1"));
    EXPECT_TRUE(ui.BtnCopy->isEnabled());
    QTest::mouseClick(ui.BtnCopy, Qt::LeftButton);
    // The copied text has a tab between the fields and ends each line with CR LF; the inputs
    // appear as typed, 5.0 and not 5.
    EXPECT_EQ(clipboard_.text, QStringLiteral("Plasma glucose\t5.0\tmmol/l\r\nInsulin\t60\tpmol/l\r\n"
                                              "VEMRA %B\t102.8\r\nVEMRA %S\t89.2\r\nVEMRA IR\t1.1\r\n"));

    // A second command on the same object with another hormone.
    ui.ChooseHormone(2);
    // The glucose of 5.0 stays in its box, so only the hormone value is typed again.
    MainControls::Retype(ui.HormoneValue, QStringLiteral("0.6"));
    QTest::keyClick(ui.HormoneValue, Qt::Key_Return);
    EXPECT_EQ(MessageTexts(), QString());
    EXPECT_FALSE(ui.PercentB->text().isEmpty());
    EXPECT_NE(ui.PercentB->text(), QStringLiteral("102.8"));

    const QByteArray file = ReadSettingsFile();
    // Hormone=2 shows that the choice made in the window reached the file; the other entries are
    // still the defaults.
    for (const char* entry : {"Hormone=2", "SIGlucose=True", "SIInsulin=True", "SISpecificInsulin=True",
                              "SICpeptide=True", "InsConv= 6.945", "SpecInsConv= 6.85", "CPepConv= 0.333"})
        EXPECT_TRUE(file.contains(entry)) << entry;
}

TEST_F(RuntimeTest, ObjectErrorsCarryTheirNumberAndDescription) {
    Register();
    const auto object = CreateRegisteredCalculation();
    try {
        // Neither glucose nor a hormone has been set on the object, so asking for a result must
        // raise the error.
        object->PercentB();
        FAIL() << "no error for a missing hormone";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number, 380);
        // Compared letter for letter, so the spelling here must match the library's text exactly.
        EXPECT_EQ(error.description, "A value must be speficied for either Insulin, Specific Insulin or C-Peptide");
    }
}

// As a user starts it: LANGUAGE=fr vemra2-calculator. The check mode's
// results carry the French decimal comma.
TEST_F(RuntimeTest, TheProgramOpensInTheLanguageOfTheLanguageVariable) {
    Register();
    // LC_ALL is emptied so that a value from the test's surroundings cannot override LANG, and the
    // offscreen platform needs no display.
    const vemra::test::ProgramRun french = vemra::test::RunProgram(
        "LANGUAGE=fr LC_ALL= LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen VEMRA_CALCULATOR_CHECK=1 '" CALCULATOR_PATH "'");
    EXPECT_EQ(french.status, 0) << french.output << french.errors;
    EXPECT_EQ(french.output, "102,8 89,2 1,1\n");
}

TEST_F(RuntimeTest, UnregisteredLibraryIsReportedOnTheErrorPath) {
    // Register is left out on purpose. The window still opens, and the failure shows only when a
    // calculation asks for the object.
    const auto window = OpenWindow(CreateRegisteredCalculation);
    const MainControls ui(*window);
    ui.Calculate(QStringLiteral("5"), QStringLiteral("60"));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_TRUE(messages_.shown.front().text.contains(QStringLiteral("\r\nCode :-2147221164 ")))
        << messages_.shown.front().text.toStdString();
    // The button must work again after the failure, so that the user can retry.
    EXPECT_TRUE(ui.BtnCalcFwd->isEnabled());
}

}  // namespace
}  // namespace vemra::app::fakes
