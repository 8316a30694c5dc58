#include "AppTestSupport.h"
#include "app/NumberText.h"
#include "app/Settings.h"

#include <QTest>
#include <cmath>

namespace vemra::app::fakes {
namespace {

using SettingsFileTest = AppTest;

constexpr char kAllKeysDefault[] =
    "[Settings]\nHormone=0\nSIGlucose=True\nSIInsulin=True\nSISpecificInsulin=True\nSICpeptide=True\n"
    "InsConv= 6.945\nSpecInsConv= 6.85\nCPepConv= 0.333\n";

TEST_F(SettingsFileTest, MissingFileGivesTheDefaults) {
    LoadSettings(settings_);
    EXPECT_EQ(settings_.Hormone, 0);
    EXPECT_TRUE(settings_.SIGlucose && settings_.SIInsulin && settings_.SISpecificInsulin && settings_.SICPeptide);
    EXPECT_EQ(settings_.InsConv, 6.945);
    EXPECT_EQ(settings_.SpecInsConv, 6.85);
    EXPECT_EQ(settings_.CPepConv, 0.333);
    EXPECT_EQ(settings_.GlucoseConv, 0.0555);
}

TEST_F(SettingsFileTest, SaveWritesAllEightKeysInTheirWrittenForms) {
    LoadSettings(settings_);
    SaveSettings(settings_);
    EXPECT_EQ(ReadSettingsFile(), QByteArray(kAllKeysDefault));
}

TEST_F(SettingsFileTest, SaveKeepsOtherSectionsAndKeysAndUpdatesInPlace) {
    WriteSettingsFile("[Window]\r\nLeft=10\r\n[settings]\r\nCPepConv=.5\r\nNote=mine\r\nsicpeptide=false\r\n");
    LoadSettings(settings_);
    EXPECT_FALSE(settings_.SICPeptide);
    EXPECT_EQ(settings_.CPepConv, 0.5);
    settings_.Hormone = 2;
    SaveSettings(settings_);
    EXPECT_EQ(ReadSettingsFile(), QByteArray("[Window]\r\nLeft=10\r\n[settings]\r\nCPepConv= 0.5\r\nNote=mine\r\n"
                                             "SICpeptide=False\r\nHormone=2\r\nSIGlucose=True\r\nSIInsulin=True\r\n"
                                             "SISpecificInsulin=True\r\nInsConv= 6.945\r\nSpecInsConv= 6.85\r\n"));
}

struct EntryCase {
    const char* file;
    std::int16_t hormone;
    bool siGlucose;
    bool siCPeptide;
    double insConv;
};

TEST_F(SettingsFileTest, HandWrittenEntriesReadAsTheRuntimeConvertsThem) {
    const EntryCase cases[] = {
        {"[Settings]\nHormone=\nSIGlucose=\nInsConv=\n", 0, true, true, 6.945},  // empty: defaults
        {"[Settings]\nHormone=1.5\nSIGlucose=false\nInsConv=abc\n", 2, false, true, 6.945},
        {"[Settings]\nHormone=2.5\nSIGlucose=0\nInsConv= 7.1xyz\n", 2, false, true, 7.1},
        {"[Settings]\nHormone=7\nSIGlucose=-1\nSICpeptide=FALSE\nInsConv=1e1\n", 7, true, false, 10.0},
        {"[Settings]\nHormone= 1 \nSIGlucose=TRUE\nSICPeptide=0.0\nInsConv=-2\n", 1, true, false, 6.945},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteSettingsFile(c.file);
        settings_ = Settings{};
        LoadSettings(settings_);
        EXPECT_EQ(settings_.Hormone, c.hormone);
        EXPECT_EQ(settings_.SIGlucose, c.siGlucose);
        EXPECT_EQ(settings_.SICPeptide, c.siCPeptide);
        EXPECT_EQ(settings_.InsConv, c.insConv);
    }
}

TEST_F(SettingsFileTest, EntriesAreReadThroughAHundredCharacterBuffer) {
    const std::string ninetyNineOnes(99, '1');
    WriteSettingsFile(QByteArray("[Settings]\nInsConv=") + QByteArray::fromStdString(ninetyNineOnes) + "5\n");
    LoadSettings(settings_);
    EXPECT_EQ(settings_.InsConv, std::stod(ninetyNineOnes));
}

struct DamagedCase {
    const char* name;
    const char* file;
    std::int16_t hormone;
    bool siGlucose;
    bool siInsulin;
    double insConv;
    double cPepConv;
};

// One damaged entry takes its own default; the entries around it are read
// as they stand, before and after it.
TEST_F(SettingsFileTest, DamagedEntryTakesItsDefaultAndLeavesTheOthersAsRead) {
    const DamagedCase cases[] = {
        {"HormoneNotANumber", "Hormone=abc\nSIGlucose=False\nInsConv=5\n", 0, false, true, 5.0, 0.333},
        {"HormoneTooLarge", "Hormone=40000\nSIInsulin=False\n", 0, true, false, 6.945, 0.333},
        {"FlagNeitherWordNorNumber", "Hormone=1\nSIGlucose=maybe\nSIInsulin=False\nInsConv=5\n", 1, true, false, 5.0,
         0.333},
        {"FactorNotANumber", "Hormone=2\nInsConv=abc\nCPepConv=0.5\n", 2, true, true, 6.945, 0.5},
        {"FactorZero", "SIGlucose=0\nInsConv=0\nCPepConv=0.5\n", 0, false, true, 6.945, 0.5},
        {"FactorNegative", "InsConv=7\nCPepConv=-0.333\n", 0, true, true, 7.0, 0.333},
        {"FactorTooLargeForADouble", "InsConv=1e999\nCPepConv=1e-3\n", 0, true, true, 6.945, 0.001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettingsFile(QByteArray("[Settings]\n") + c.file);
        settings_ = Settings{};
        LoadSettings(settings_);
        EXPECT_EQ(settings_.Hormone, c.hormone);
        EXPECT_EQ(settings_.SIGlucose, c.siGlucose);
        EXPECT_EQ(settings_.SIInsulin, c.siInsulin);
        EXPECT_TRUE(settings_.SISpecificInsulin);
        EXPECT_TRUE(settings_.SICPeptide);
        EXPECT_EQ(settings_.InsConv, c.insConv);
        EXPECT_EQ(settings_.SpecInsConv, 6.85);
        EXPECT_EQ(settings_.CPepConv, c.cPepConv);
        EXPECT_EQ(settings_.GlucoseConv, 0.0555);
    }
}

TEST_F(SettingsFileTest, DamagedEntriesOpenAUsableWindowAndAreWrittenBackAsDefaults) {
    WriteSettingsFile("[Settings]\nHormone=abc\nSIGlucose=maybe\nSIInsulin=False\nInsConv=abc\nSpecInsConv=0\n");
    const auto window = OpenWindow();
    const MainControls ui(*window);
    EXPECT_TRUE(messages_.shown.empty()) << MessageTexts().toStdString();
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
    EXPECT_EQ(script_.calls[1], QStringLiteral("Insulin=") + QString::number(8.6 * 6.945, 'g', 17));
}

TEST(NumberTextTest, PlainNumberFormWritesAPointAndABlankForNonNegatives) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatPlainNumber(6.945), QStringLiteral(" 6.945"));
    EXPECT_EQ(FormatPlainNumber(0.333), QStringLiteral(" 0.333"));
    EXPECT_EQ(FormatPlainNumber(-2.5), QStringLiteral("-2.5"));
    EXPECT_EQ(FormatPlainNumber(1.0 / 3.0), QStringLiteral(" 0.333333333333333"));
    EXPECT_EQ(ReadLeadingPlainNumber(FormatPlainNumber(1e-20)), 1e-20);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(NumberTextTest, BoxNumbersUseTheUsersSeparator) {
    EXPECT_EQ(FormatFixed(5.4945, 1, u','), QStringLiteral("5,5"));
    EXPECT_EQ(FormatFixed(99.099, 0, u'.'), QStringLiteral("99"));
    EXPECT_EQ(FormatFixed(-0.01, 1, u'.'), QStringLiteral("0.0"));
    EXPECT_EQ(FormatFixed(-0.06, 1, u'.'), QStringLiteral("-0.1"));
    EXPECT_EQ(FormatFixed(0.15, 1, u'.'), QStringLiteral("0.2"));  // as read, not as stored in binary
    EXPECT_EQ(FormatFixed(1.25, 1, u'.'), QStringLiteral("1.3"));
    EXPECT_EQ(FormatFixed(99.96, 1, u'.'), QStringLiteral("100.0"));
    EXPECT_EQ(FormatFixed(0.04, 1, u'.'), QStringLiteral("0.0"));
    EXPECT_EQ(FormatFixed(0.0004, 0, u'.'), QStringLiteral("0"));
    EXPECT_EQ(FormatFixed(6.85, 3, u'.'), QStringLiteral("6.850"));
    EXPECT_EQ(FormatFixed(123456789.0, 1, u'.'), QStringLiteral("123456789.0"));
    EXPECT_EQ(FormatFixed(1e20, 0, u'.'), QStringLiteral("100000000000000000000"));
    EXPECT_EQ(ParseDecimal(QStringLiteral("5,5"), u','), 5.5);
    EXPECT_EQ(ParseDecimal(QStringLiteral("5."), u'.'), 5.0);
    EXPECT_EQ(ParseDecimal(QStringLiteral(".5"), u'.'), 0.5);
    for (const char* bad : {".", "", "5.5.", "5,5", "-5", "1e3", "5 5"})
        EXPECT_EQ(ParseDecimal(QString::fromLatin1(bad), u'.'), std::nullopt) << bad;
    EXPECT_EQ(ReadLeadingDecimal(QStringLiteral("."), u'.'), 0.0);
    EXPECT_EQ(ReadLeadingDecimal(QStringLiteral("12.5x"), u'.'), 12.5);
}

}  // namespace
}  // namespace vemra::app::fakes
