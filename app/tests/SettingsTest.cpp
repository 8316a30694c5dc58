/*
 * Checks how settings travel between the profile file, the Settings object and the window. The
 * tests write a file by hand, load it, sometimes change a value, save, and compare the text that
 * results. The last one goes through the window, which loads the settings as it opens and has to
 * stay usable with damaged entries.
 */
#include "AppTestSupport.h"

#include <QTest>

namespace vemra::app::fakes {
namespace {

using SettingsFileTest = AppTest;

constexpr char AllKeysDefault[] =
    "[Settings]\nHormone=0\nSIGlucose=True\nSIInsulin=True\nSISpecificInsulin=True\nSICpeptide=True\n"
    "InsConv= 6.945\nSpecInsConv= 6.85\nCPepConv= 0.333\n";

TEST_F(SettingsFileTest, SaveWritesAllEightKeysInTheirWrittenForms) {
    LoadSettings(settings_, profile_, U'.');
    SaveSettings(settings_, profile_);
    EXPECT_EQ(ReadSettingsFile(), QByteArray(AllKeysDefault));
}

TEST_F(SettingsFileTest, SaveKeepsOtherSectionsAndKeysAndUpdatesInPlace) {
    // The section and key names differ in case from the written ones but must still match.
    // Existing keys are rewritten where they stand, and missing ones follow at the end of the
    // section.
    WriteSettingsFile("[Window]\r\nLeft=10\r\n[settings]\r\nCPepConv=.5\r\nNote=mine\r\nsicpeptide=false\r\n");
    LoadSettings(settings_, profile_, U'.');
    EXPECT_FALSE(settings_.SICPeptide);
    EXPECT_EQ(settings_.CPepConv, 0.5);
    settings_.Hormone = 2;
    SaveSettings(settings_, profile_);
    EXPECT_EQ(ReadSettingsFile(), QByteArray("[Window]\r\nLeft=10\r\n[settings]\r\nCPepConv= 0.5\r\nNote=mine\r\n"
                                             "SICpeptide=False\r\nHormone=2\r\nSIGlucose=True\r\nSIInsulin=True\r\n"
                                             "SISpecificInsulin=True\r\nInsConv= 6.945\r\nSpecInsConv= 6.85\r\n"));
}

TEST_F(SettingsFileTest, EntriesAreReadThroughAHundredCharacterBuffer) {
    // Two characters and 97 digits make 99, so the 5 written after them is the hundredth.
    const std::string ninetyNineCharacters = "1." + std::string(97, '1');
    WriteSettingsFile(QByteArray("[Settings]\nInsConv=") + QByteArray::fromStdString(ninetyNineCharacters) + "5\n");
    LoadSettings(settings_, profile_, U'.');
    EXPECT_EQ(settings_.InsConv, std::stod(ninetyNineCharacters));
}

TEST_F(SettingsFileTest, DamagedEntriesOpenAUsableWindowAndAreWrittenBackAsDefaults) {
    // Four entries are damaged, a factor of 0 among them; SIInsulin=False is valid and must
    // survive.
    WriteSettingsFile("[Settings]\nHormone=abc\nSIGlucose=maybe\nSIInsulin=False\nInsConv=abc\nSpecInsConv=0\n");
    const auto window = OpenWindow();
    const MainControls ui(*window);
    EXPECT_TRUE(messages_.shown.empty()) << MessageTexts().toStdString();
    EXPECT_TRUE(ui.GlucoseUnits[0]->isChecked());
    EXPECT_EQ(ui.Hormone->currentIndex(), 0);
    EXPECT_TRUE(ui.HormoneUnits[1]->isChecked());  // insulin in µU/ml, as the file says
    // Nothing was calculated yet, so opening the window alone wrote the defaults back.
    const QByteArray file = ReadSettingsFile();
    for (const char* entry :
         {"Hormone=0\n", "SIGlucose=True\n", "SIInsulin=False\n", "InsConv= 6.945\n", "SpecInsConv= 6.85\n"})
        EXPECT_TRUE(file.contains(entry)) << entry << "\n" << file.toStdString();

    ui.Calculate(QStringLiteral("5"), QStringLiteral("8.6"));
    EXPECT_TRUE(messages_.shown.empty()) << MessageTexts().toStdString();
    EXPECT_EQ(ui.PercentB->text(), QStringLiteral("102.8"));
    ASSERT_EQ(script_.calls.size(), 4u);
    // 8.6 µU/ml times 6.945 is 59.727 pmol/l. Seventeen digits show a double exactly, so the
    // comparison leaves no room for rounding.
    EXPECT_EQ(script_.calls[1], QStringLiteral("Insulin=") + QString::number(8.6 * 6.945, 'g', 17));
}

}  // namespace
}  // namespace vemra::app::fakes
