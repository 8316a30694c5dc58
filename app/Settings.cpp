#include "app/Settings.h"

#include "app/NumberText.h"
#include "platform/profile/PrivateProfile.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace vemra::app {

namespace {

// Values are read into a buffer of this size, so at most 99 characters of a
// longer entry are taken.
constexpr DWORD kReadBufferSize = 100;

struct FlagKey {
    const char* readKey;
    const char* writeKey;  // the C-peptide key has always been written "SICpeptide"
    bool Settings::*field;
};

constexpr FlagKey kFlagKeys[] = {
    {"SIGlucose", "SIGlucose", &Settings::SIGlucose},
    {"SIInsulin", "SIInsulin", &Settings::SIInsulin},
    {"SISpecificInsulin", "SISpecificInsulin", &Settings::SISpecificInsulin},
    {"SICPeptide", "SICpeptide", &Settings::SICPeptide},
};

struct FactorKey {
    const char* key;
    double Settings::*field;
    double defaultValue;
};

constexpr FactorKey kFactorKeys[] = {
    {"InsConv", &Settings::InsConv, kDefaultInsConv},
    {"SpecInsConv", &Settings::SpecInsConv, kDefaultSpecInsConv},
    {"CPepConv", &Settings::CPepConv, kDefaultCPepConv},
};

constexpr char kHormoneKey[] = "Hormone";

QString ReadEntry(const char* key) {
    char buffer[kReadBufferSize] = {};
    const DWORD copied = GetPrivateProfileStringA(kSettingsSection, key, "", buffer, kReadBufferSize, kSettingsFile);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(copied));
}

void WriteEntry(const char* key, const QString& value) {
    // The result is deliberately ignored: an unwritable file fails silently
    // and the remaining keys are still attempted.
    (void)WritePrivateProfileStringA(kSettingsSection, key, value.toLatin1().constData(), kSettingsFile);
}

// A number in the user's regional format, or in the neutral one.
std::optional<double> LocaleNumber(const QString& text) {
    bool ok = false;
    double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok) value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || std::isnan(value)) return std::nullopt;
    return value;
}

}  // namespace

std::int16_t SettingToInteger(const QString& text) {
    const auto number = LocaleNumber(text);
    if (!number) throw TypeMismatch();
    const double rounded = std::nearbyint(*number);  // halves to even
    if (!(rounded >= std::numeric_limits<std::int16_t>::min() && rounded <= std::numeric_limits<std::int16_t>::max()))
        throw Overflow();
    return static_cast<std::int16_t>(rounded);
}

bool SettingToBoolean(const QString& text) {
    const QString word = text.trimmed();
    if (word.compare(u"True", Qt::CaseInsensitive) == 0) return true;
    if (word.compare(u"False", Qt::CaseInsensitive) == 0) return false;
    const auto number = LocaleNumber(word);
    if (!number) throw TypeMismatch();
    return *number != 0.0;
}

QString BooleanSetting(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

std::optional<RunError> LoadSettings(Settings& settings) {
    settings.GlucoseConv = kGlucoseConv;
    try {
        const QString hormone = ReadEntry(kHormoneKey);
        settings.Hormone = hormone.isEmpty() ? std::int16_t{HormoneInsulin} : SettingToInteger(hormone);
        for (const auto& flag : kFlagKeys) {
            const QString text = ReadEntry(flag.readKey);
            settings.*flag.field = text.isEmpty() ? true : SettingToBoolean(text);
        }
        for (const auto& factor : kFactorKeys) {
            const QString text = ReadEntry(factor.key);
            settings.*factor.field = text.isEmpty() ? factor.defaultValue : ReadLeadingPlainNumber(text);
        }
    } catch (const RunError& error) {
        return error;
    }
    return std::nullopt;
}

void SaveSettings(const Settings& settings) {
    WriteEntry(kHormoneKey, QString::number(settings.Hormone));
    for (const auto& flag : kFlagKeys) WriteEntry(flag.writeKey, BooleanSetting(settings.*flag.field));
    for (const auto& factor : kFactorKeys) WriteEntry(factor.key, FormatPlainNumber(settings.*factor.field));
}

}  // namespace vemra::app
