// The calculator's remembered choices: hormone, units and conversion factors,
// kept in the initialization file "VEMRACalculator.ini", section "Settings".
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace vemra::app {

// Index of an entry of the main window's hormone list.
enum HormoneIndex : std::int16_t { HormoneInsulin = 0, HormoneSpecificInsulin = 1, HormoneCPeptide = 2 };

inline constexpr char kSettingsFile[] = "VEMRACalculator.ini";
inline constexpr char kSettingsSection[] = "Settings";

// Zero (flags false) until the first load.
struct Settings {
    std::int16_t Hormone = 0;
    bool SIGlucose = false;
    bool SIInsulin = false;
    bool SISpecificInsulin = false;
    bool SICPeptide = false;
    double InsConv = 0.0;
    double SpecInsConv = 0.0;
    double CPepConv = 0.0;
    double GlucoseConv = 0.0;  // not in the file: always the default factor
};

// Fills the record from the settings file. A missing or empty entry takes
// its default, and so does a damaged one: a "Hormone" entry that is not a
// number or does not fit 16 bits, a flag entry that is neither a Boolean
// word nor a number, a factor that is not a number above zero. Every other
// entry is read as it stands. A factor's default is its quantity's default
// factor in the rules module.
void LoadSettings(Settings& settings);

// Writes all eight keys. A file that cannot be written is not reported.
void SaveSettings(const Settings& settings);

// The texts and conversions of the settings file, one per kind of field;
// nothing when the text is not of that kind.
std::optional<std::int16_t> SettingToInteger(const QString& text);
std::optional<bool> SettingToBoolean(const QString& text);
QString BooleanSetting(bool value);  // "True" or "False"

}  // namespace vemra::app
