#include "AppTestSupport.h"
#include "app/NumberText.h"
#include "app/Settings.h"

#include <cmath>

namespace vemra::app::fakes {
namespace {

using SettingsFileTest = AppTest;

constexpr char kAllKeysDefault[] =
    "[Settings]\nHormone=0\nSIGlucose=True\nSIInsulin=True\nSISpecificInsulin=True\nSICpeptide=True\n"
    "InsConv= 6.945\nSpecInsConv= 6.85\nCPepConv= 0.333\n";

TEST_F(SettingsFileTest, MissingFileGivesTheDefaults) {
    EXPECT_EQ(LoadSettings(settings_), std::nullopt);
    EXPECT_EQ(settings_.Hormone, 0);
    EXPECT_TRUE(settings_.SIGlucose && settings_.SIInsulin && settings_.SISpecificInsulin && settings_.SICPeptide);
    EXPECT_EQ(settings_.InsConv, 6.945);
    EXPECT_EQ(settings_.SpecInsConv, 6.85);
    EXPECT_EQ(settings_.CPepConv, 0.333);
    EXPECT_EQ(settings_.GlucoseConv, 0.0555);
}

TEST_F(SettingsFileTest, SaveWritesAllEightKeysInTheirWrittenForms) {
    ASSERT_EQ(LoadSettings(settings_), std::nullopt);
    SaveSettings(settings_);
    EXPECT_EQ(ReadSettingsFile(), QByteArray(kAllKeysDefault));
}

TEST_F(SettingsFileTest, SaveKeepsOtherSectionsAndKeysAndUpdatesInPlace) {
    WriteSettingsFile("[Window]\r\nLeft=10\r\n[settings]\r\nCPepConv=.5\r\nNote=mine\r\nsicpeptide=false\r\n");
    ASSERT_EQ(LoadSettings(settings_), std::nullopt);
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
        {"[Settings]\nHormone=1.5\nSIGlucose=false\nInsConv=abc\n", 2, false, true, 0.0},
        {"[Settings]\nHormone=2.5\nSIGlucose=0\nInsConv= 7.1xyz\n", 2, false, true, 7.1},
        {"[Settings]\nHormone=7\nSIGlucose=-1\nSICpeptide=FALSE\nInsConv=1e1\n", 7, true, false, 10.0},
        {"[Settings]\nHormone= 1 \nSIGlucose=TRUE\nSICPeptide=0.0\nInsConv=-2\n", 1, true, false, -2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteSettingsFile(c.file);
        settings_ = Settings{};
        EXPECT_EQ(LoadSettings(settings_), std::nullopt);
        EXPECT_EQ(settings_.Hormone, c.hormone);
        EXPECT_EQ(settings_.SIGlucose, c.siGlucose);
        EXPECT_EQ(settings_.SICPeptide, c.siCPeptide);
        EXPECT_EQ(settings_.InsConv, c.insConv);
    }
}

TEST_F(SettingsFileTest, EntriesAreReadThroughAHundredCharacterBuffer) {
    const std::string ninetyNineOnes(99, '1');
    WriteSettingsFile(QByteArray("[Settings]\nInsConv=") + QByteArray::fromStdString(ninetyNineOnes) + "5\n");
    ASSERT_EQ(LoadSettings(settings_), std::nullopt);
    EXPECT_EQ(settings_.InsConv, std::stod(ninetyNineOnes));
}

TEST_F(SettingsFileTest, BadEntryStopsTheLoadAndLeavesLaterFieldsUnread) {
    WriteSettingsFile("[Settings]\nHormone=1\nSIGlucose=maybe\nSIInsulin=False\nInsConv=5\n");
    const auto error = LoadSettings(settings_);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, 13);
    EXPECT_EQ(settings_.Hormone, 1);
    EXPECT_FALSE(settings_.SIGlucose);  // still zero: unread
    EXPECT_EQ(settings_.InsConv, 0.0);
    EXPECT_EQ(settings_.GlucoseConv, 0.0555);

    WriteSettingsFile("[Settings]\nHormone=40000\n");
    EXPECT_EQ(LoadSettings(settings_)->number, 6);
    WriteSettingsFile("[Settings]\nHormone=two\n");
    EXPECT_EQ(LoadSettings(settings_)->number, 13);
}

TEST_F(SettingsFileTest, LoadErrorIsShownWithTheLoadMessageAndTheWindowStillStarts) {
    WriteSettingsFile("[Settings]\nSIGlucose=maybe\n");
    const auto window = OpenWindow();
    ASSERT_EQ(messages_.shown.size(), 1u);
    const Message& shown = messages_.shown.front();
    EXPECT_EQ(shown.text, QStringLiteral("An error has occured while attempting load defaults\r\n"
                                         "Please report the following code to vemra-support@example.org\r\n"
                                         "Code : 13 Type mismatch"));
    EXPECT_EQ(shown.icon, MessageIcon::Exclamation);
    EXPECT_EQ(shown.buttons, MessageButtons::Ok);
    EXPECT_EQ(shown.title, QStringLiteral("VEMRA2 Calculator"));
    EXPECT_TRUE(window->isVisible());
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
