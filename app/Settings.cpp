#include "app/Settings.h"

#include "app/NumberText.h"
#include "engine/rules/Quantities.h"
#include "platform/profile/PrivateProfile.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <vector>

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
    rules::Quantity quantity;  // whose default factor an unusable entry takes
};

constexpr FactorKey kFactorKeys[] = {
    {"InsConv", &Settings::InsConv, rules::Quantity::Insulin},
    {"SpecInsConv", &Settings::SpecInsConv, rules::Quantity::SpecificInsulin},
    {"CPepConv", &Settings::CPepConv, rules::Quantity::CPeptide},
};

constexpr char kHormoneKey[] = "Hormone";

QString ReadEntry(const char* key) {
    char buffer[kReadBufferSize] = {};
    const DWORD copied = GetPrivateProfileStringA(kSettingsSection, key, "", buffer, kReadBufferSize, kSettingsFile);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(copied));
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

std::optional<std::int16_t> SettingToInteger(const QString& text) {
    const auto number = LocaleNumber(text);
    if (!number) return std::nullopt;
    const double rounded = std::nearbyint(*number);  // halves to even
    if (!(rounded >= std::numeric_limits<std::int16_t>::min() && rounded <= std::numeric_limits<std::int16_t>::max()))
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

std::optional<bool> SettingToBoolean(const QString& text) {
    const QString word = text.trimmed();
    if (word.compare(u"True", Qt::CaseInsensitive) == 0) return true;
    if (word.compare(u"False", Qt::CaseInsensitive) == 0) return false;
    const auto number = LocaleNumber(word);
    if (!number) return std::nullopt;
    return *number != 0.0;
}

QString BooleanSetting(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

void LoadSettings(Settings& settings) {
    settings.GlucoseConv = rules::RuleFor(rules::Quantity::Glucose).defaultFactor;
    // Each entry stands alone: one that cannot be read takes its default
    // and leaves the others as they are written.
    settings.Hormone = SettingToInteger(ReadEntry(kHormoneKey)).value_or(std::int16_t{HormoneInsulin});
    for (const auto& flag : kFlagKeys) settings.*flag.field = SettingToBoolean(ReadEntry(flag.readKey)).value_or(true);
    for (const auto& factor : kFactorKeys) {
        // Every factor divides in the unit conversions: only a number above
        // zero is usable.
        const double value = ReadLeadingPlainNumber(ReadEntry(factor.key));
        settings.*factor.field = value > 0.0 ? value : rules::RuleFor(factor.quantity).defaultFactor;
    }
}

void SaveSettings(const Settings& settings) {
    std::vector<ProfileEntry> entries;
    auto add = [&entries](const char* key, const QString& value) {
        entries.push_back({key, value.toLatin1().toStdString()});
    };
    add(kHormoneKey, QString::number(settings.Hormone));
    for (const auto& flag : kFlagKeys) add(flag.writeKey, BooleanSetting(settings.*flag.field));
    for (const auto& factor : kFactorKeys) add(factor.key, FormatPlainNumber(settings.*factor.field));
    // One write for all keys, none when the file already says this. The result
    // is deliberately ignored: an unwritable file fails silently.
    (void)WritePrivateProfileEntries(kSettingsSection, entries, kSettingsFile);
}

}  // namespace vemra::app
