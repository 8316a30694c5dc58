// The calculator's remembered choices: hormone, units and conversion factors,
// kept in the initialization file "VEMRACalculator.ini", section "Settings",
// through a small profile interface that each platform provides.
#pragma once

#include "engine/rules/Quantities.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vemra::app {

// Index of an entry of the main window's hormone list.
enum HormoneIndex : std::int16_t { HormoneInsulin = 0, HormoneSpecificInsulin = 1, HormoneCPeptide = 2 };

inline constexpr char SettingsFileName[] = "VEMRACalculator.ini";
inline constexpr char SettingsSection[] = "Settings";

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

// One section of an initialization file, as the platform reads and writes it.
class SettingsProfile {
public:
    virtual ~SettingsProfile() = default;
    // Why the file, which is there, could not be read at start-up (held
    // locked by another program, too large), as the end of a sentence that
    // names it; empty when it could be read or is missing. When it could
    // not, reads give nothing and the run writes nothing, so that its
    // defaults do not replace what the file holds.
    virtual std::string Problem() const { return {}; }
    // The key's value, at most 99 characters of it; empty when the key or
    // the file is missing.
    virtual std::string Read(const char* key) = 0;
    // Sets the keys, in this order, keeping everything else in the file;
    // false when the file could not be written (or was refused: a link that
    // leads to another user's file).
    virtual bool Write(const std::vector<std::pair<const char*, std::string>>& entries) = 0;

    // Each key's text, by the key as written, as this run last read it from
    // the file or wrote it. A save writes only the keys whose text would
    // change, so that a key that another instance changed meanwhile keeps
    // its value; a key never read is written.
    std::map<std::string, std::string, std::less<>> known;
    // A save since this was last cleared could not write the file.
    bool writeFailed = false;
};

// A factor entry of the file that lay outside its quantity's span and gave
// way to the default: its key, its quantity and the number it read as.
struct ResetFactor {
    const char* key;
    rules::Quantity quantity;
    double found;
};

// Fills the record from the profile. A missing or empty entry takes its
// default, and so does a damaged one: a "Hormone" entry that is not a number
// or does not fit 16 bits, a flag entry that is neither a Boolean word nor a
// number, a factor outside its quantity's span in the rules module. Every
// other entry is read as it stands. `separator` is the user's decimal
// separator, which numbers of the file may use besides the point. Returns
// the factor entries that gave way, so that the user can be told.
std::vector<ResetFactor> LoadSettings(Settings& settings, SettingsProfile& profile, char32_t separator);

// Writes each of the eight keys whose text differs from the one the profile
// knows (blanks around it aside); nothing when the file is not usable.
void SaveSettings(const Settings& settings, SettingsProfile& profile);

// Writes the keys of the reset factors only, with the record's factors.
void SaveResetFactors(const Settings& settings, const std::vector<ResetFactor>& reset, SettingsProfile& profile);

// The texts and conversions of the settings file, one per kind of field;
// nothing when the text is not of that kind.
std::optional<std::int16_t> SettingToInteger(std::string_view text, char32_t separator);
std::optional<bool> SettingToBoolean(std::string_view text, char32_t separator);
std::string_view BooleanSetting(bool value);  // "True" or "False"

}  // namespace vemra::app
