/*
 * Checks how settings are read from the INI file, repaired and written back, both through
 * LoadSettings and SaveSettings directly and through a window that opens on a prepared file. The
 * direct tests compare the whole file or a loaded value. The window tests also look at the
 * messages shown and at the calls the fake calculation records, which tell the factor really used.
 * Messages pile up in one list, so a test clears it before it checks a later step.
 */
#include "AppTestSupport.h"

#include <QTest>

namespace vemra::app::fakes {
namespace {

using SettingsFileTest = AppTest;

// The written forms: flags as True or False, factors with a space after the equals sign and no
// trailing zeros.
constexpr char AllKeysDefault[] =
    "[Settings]\nHormone=0\nSIGlucose=True\nSIInsulin=True\nSISpecificInsulin=True\nSICpeptide=True\n"
    "InsConv= 6.945\nSpecInsConv= 6.85\nCPepConv= 0.333\n";

TEST_F(SettingsFileTest, SaveWritesAllEightKeysInTheirWrittenForms) {
    // No file exists yet, so loading gives the defaults that are then saved.
    LoadSettings(settings_, profile_, U'.');
    SaveSettings(settings_, profile_);
    EXPECT_EQ(ReadSettingsFile(), QByteArray(AllKeysDefault));
}

TEST_F(SettingsFileTest, SaveKeepsOtherSectionsAndKeysAndUpdatesInPlace) {
    // Section and key names are in another case than the program writes, and the lines end with CR
    // LF.
    WriteSettingsFile("[Window]\r\nLeft=10\r\n[settings]\r\nCPepConv=.5\r\nNote=mine\r\nsicpeptide=false\r\n");
    LoadSettings(settings_, profile_, U'.');
    EXPECT_FALSE(settings_.SICPeptide);
    EXPECT_EQ(settings_.CPepConv, 0.5);
    settings_.Hormone = 2;
    SaveSettings(settings_, profile_);
    // Keys that were found keep their line, sicpeptide taking the program's spelling; the missing
    // ones follow at the end of the section. Note, [Window] and the CR LF line ends stay.
    EXPECT_EQ(ReadSettingsFile(), QByteArray("[Window]\r\nLeft=10\r\n[settings]\r\nCPepConv= 0.5\r\nNote=mine\r\n"
                                             "SICpeptide=False\r\nHormone=2\r\nSIGlucose=True\r\nSIInsulin=True\r\n"
                                             "SISpecificInsulin=True\r\nInsConv= 6.945\r\nSpecInsConv= 6.85\r\n"));
}

TEST_F(SettingsFileTest, EntriesAreReadThroughAHundredCharacterBuffer) {
    // "6." and 97 ones make 99 characters, which leaves one place of the hundred for the
    // terminator.
    const std::string ninetyNineCharacters = "6." + std::string(97, '1');
    WriteSettingsFile(QByteArray("[Settings]\nInsConv=") + QByteArray::fromStdString(ninetyNineCharacters) + "5\n");
    LoadSettings(settings_, profile_, U'.');
    EXPECT_EQ(settings_.InsConv, std::stod(ninetyNineCharacters));
}

TEST_F(SettingsFileTest, DamagedEntriesOpenAUsableWindowAndAreWrittenBackAsDefaults) {
    // One kind of damage per line: no number, no flag, a factor of zero. SIInsulin=False is valid
    // and must survive among them.
    WriteSettingsFile("[Settings]\nHormone=abc\nSIGlucose=maybe\nSIInsulin=False\nInsConv=abc\nSpecInsConv=0\n");
    const auto window = OpenWindow();
    const MainControls ui(*window);
    ASSERT_EQ(messages_.shown.size(), 1u) << "the reset factors are told";
    // Cleared so that the check after the calculation sees only messages from the calculation.
    messages_.shown.clear();
    EXPECT_TRUE(ui.GlucoseUnits[0]->isChecked());
    EXPECT_EQ(ui.Hormone->currentIndex(), 0);
    EXPECT_TRUE(ui.HormoneUnits[1]->isChecked());  // insulin in µU/ml, as the file says
    const QByteArray file = ReadSettingsFile();
    for (const char* entry :
         {"Hormone=0\n", "SIGlucose=True\n", "SIInsulin=False\n", "InsConv= 6.945\n", "SpecInsConv= 6.85\n"})
        EXPECT_TRUE(file.contains(entry)) << entry << "\n" << file.toStdString();

    ui.Calculate(QStringLiteral("5"), QStringLiteral("8.6"));
    EXPECT_TRUE(messages_.shown.empty()) << MessageTexts().toStdString();
    EXPECT_EQ(ui.PercentB->text(), QStringLiteral("102.8"));
    ASSERT_EQ(script_.calls.size(), 4u);
    // The value reaches the calculation converted with the reset factor: 8.6 times 6.945 is about
    // 59.727. Seventeen digits tell any two doubles apart, so the comparison is exact.
    EXPECT_EQ(script_.calls[1], QStringLiteral("Insulin=") + QString::number(8.6 * 6.945, 'g', 17));
}

// Factors an older version took without a check: the window opens on the
// usual values, says so once and writes them back, so the next start is
// silent.
TEST_F(SettingsFileTest, FactorsOutsideTheirSpansAreResetAndToldOnceWhenTheWindowOpens) {
    // InsConv= 6 is not the usual value but lies within its span, so it must be kept and not
    // reported. 0.146 and 3.003 are about 1/6.85 and 1/0.333, factors taken the wrong way round.
    WriteSettingsFile("[Settings]\nHormone=2\nSICpeptide=False\nInsConv= 6\nCPepConv= 3.003\nSpecInsConv=0.146\n");
    {
        // The inner block closes this window before the second one opens on the file it wrote.
        const auto window = OpenWindow();
        ASSERT_EQ(messages_.shown.size(), 1u) << MessageTexts().toStdString();
        // The spans in the text run from a third of the usual value to three times it: 0.333 gives
        // 0.111 to 0.999.
        EXPECT_EQ(messages_.shown.front().text,
                  QStringLiteral("Factors written by an older version may now be reset. The settings held conversion "
                                 "factors outside their plausible spans; the calculator now uses the usual values:\r\n"
                                 "Specific insulin: 0.146 is now 6.85 (the factor must be from 2.28 to 20.55)\r\n"
                                 "C-Peptide: 3.003 is now 0.333 (the factor must be from 0.111 to 0.999)\r\n"
                                 "Please check the factors in Preferences."));
        const MainControls ui(*window);
        ui.Calculate(QStringLiteral("5"), QStringLiteral("2"));
        ASSERT_FALSE(script_.calls.empty());
        // The reset factor is the one used: 2 times 0.333, not 2 times 3.003.
        EXPECT_EQ(script_.calls[1], QStringLiteral("CPeptide=") + QString::number(2 * 0.333, 'g', 17));
    }
    const QByteArray file = ReadSettingsFile();
    for (const char* entry : {"InsConv= 6\n", "SpecInsConv= 6.85\n", "CPepConv= 0.333\n"})
        EXPECT_TRUE(file.contains(entry)) << entry << "\n" << file.toStdString();
    messages_.shown.clear();
    const auto again = OpenWindow();
    EXPECT_TRUE(messages_.shown.empty()) << MessageTexts().toStdString();
}

// A settings path that is a dangling link is not followed: the start-up's
// first save says that the settings could not be written, once a run, and
// nothing appears where the link points.
TEST_F(SettingsFileTest, ADanglingLinkAtTheSettingsPathIsToldAndNotFollowed) {
    // The folder is made but the target is not, so the link points at nothing.
    QDir().mkpath(QFileInfo(SettingsPath()).path());
    const QString target = QFileInfo(SettingsPath()).path() + QStringLiteral("/elsewhere.ini");
    ASSERT_TRUE(QFile::link(target, SettingsPath()));
    const auto window = OpenWindow();
    const MainControls ui(*window);
    ui.GlucoseUnits[1]->click();
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_TRUE(
        messages_.shown[0].text.startsWith(QStringLiteral("An error has occured while attempting write defaults\r\n")))
        << messages_.shown[0].text.toStdString();
    // Another change of unit after the message has been shown; the count must stay at one.
    ui.GlucoseUnits[0]->click();
    EXPECT_EQ(messages_.shown.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(target));
}

}  // namespace
}  // namespace vemra::app::fakes
