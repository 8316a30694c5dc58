/*
 * Moves the calculator's choices between a Settings record and a profile of keys and texts. Two
 * tables tie the flag and factor keys to their fields, so that loading, remembering and saving
 * walk the same entries; the hormone is handled beside them. LoadSettings fills the record and
 * then notes the texts that the profile holds, and both save functions write only what differs
 * from those notes. Load before the first save: otherwise each key counts as changed and the
 * record's zeros are written.
 */
#include "app/core/Settings.h"

#include "app/core/NumberText.h"
#include "engine/rules/Quantities.h"

#include <cmath>
#include <limits>

namespace vemra::app {

namespace {

struct FlagKey {
    const char* readKey;
    const char* writeKey;  // the C-peptide key has always been written "SICpeptide"
    bool Settings::*field;
};

constexpr FlagKey FlagKeys[] = {
    {"SIGlucose", "SIGlucose", &Settings::SIGlucose},
    {"SIInsulin", "SIInsulin", &Settings::SIInsulin},
    {"SISpecificInsulin", "SISpecificInsulin", &Settings::SISpecificInsulin},
    {"SICPeptide", "SICpeptide", &Settings::SICPeptide},
};

struct FactorKey {
    const char* key;  // the rules' name of the quantity's factor in the settings file
    double Settings::*field;
    rules::Quantity quantity;  // whose default factor an unusable entry takes
};

// The pointer carries no length, so the rules' key must end in a null character, as a string
// literal does.
constexpr const char* SettingsKeyOf(rules::Quantity quantity) {
    return rules::FactorNameOf(quantity).settingsKey.data();
}

constexpr FactorKey FactorKeys[] = {
    {SettingsKeyOf(rules::Quantity::Insulin), &Settings::InsConv, rules::Quantity::Insulin},
    {SettingsKeyOf(rules::Quantity::SpecificInsulin), &Settings::SpecInsConv, rules::Quantity::SpecificInsulin},
    {SettingsKeyOf(rules::Quantity::CPeptide), &Settings::CPepConv, rules::Quantity::CPeptide},
};

constexpr char HormoneKey[] = "Hormone";

// Folds only the ASCII letters, so the comparison does not depend on the locale the program runs
// in.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view TrimmedBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// What the file holds for each key now, as SaveSettings compares it.
void RememberStoredTexts(SettingsProfile& profile) {
    profile.known[HormoneKey] = std::string(TrimmedBlanks(profile.Read(HormoneKey)));
    // Read under readKey but remembered under writeKey, which is what WriteChangedEntries looks
    // up. Under the read spelling the C-peptide flag would not be found, and the first save would
    // write it even when unchanged.
    for (const auto& flag : FlagKeys)
        profile.known[flag.writeKey] = std::string(TrimmedBlanks(profile.Read(flag.readKey)));
    for (const auto& factor : FactorKeys)
        profile.known[factor.key] = std::string(TrimmedBlanks(profile.Read(factor.key)));
}

// Writes the entries whose text differs from the file's, so that another
// instance's changes to the other keys stay; nothing while the file could not
// be read.
void WriteChangedEntries(std::vector<std::pair<const char*, std::string>>& entries, SettingsProfile& profile) {
    if (!profile.Problem().empty()) return;
    // Texts are compared, not their meaning: a flag that the file holds as "1" loads as true, is
    // saved as "True", and so counts as changed.
    std::erase_if(entries, [&profile](const auto& entry) {
        const auto known = profile.known.find(entry.first);
        return known != profile.known.end() && known->second == TrimmedBlanks(entry.second);
    });
    if (entries.empty()) return;
    // After a failed write the remembered texts stay as they were, so the next save finds the same
    // differences and tries again. Updating them first would make the unsaved entries look stored.
    if (!profile.Write(entries)) {
        profile.writeFailed = true;
        return;
    }
    for (const auto& [key, text] : entries) profile.known[key] = std::string(TrimmedBlanks(text));
}

}  // namespace

std::optional<std::int16_t> SettingToInteger(std::string_view text, char32_t separator) {
    const auto number = ParseSettingNumber(text, separator);
    if (!number) return std::nullopt;
    const double rounded = std::nearbyint(*number);  // halves to even
    // The negated test also refuses NaN, for which both comparisons are false, and keeps the cast
    // within range. It looks at the rounded number: 32767.4 becomes 32767 and fits, 32767.5
    // becomes 32768 and does not.
    if (!(rounded >= std::numeric_limits<std::int16_t>::min() && rounded <= std::numeric_limits<std::int16_t>::max()))
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

// The words are tried first, in any mix of capitals, then a number: "true" and "2" give true, "0"
// gives false.
std::optional<bool> SettingToBoolean(std::string_view text, char32_t separator) {
    const std::string_view word = TrimmedBlanks(text);
    if (EqualsIgnoringCase(word, "True")) return true;
    if (EqualsIgnoringCase(word, "False")) return false;
    const auto number = ParseSettingNumber(word, separator);
    if (!number) return std::nullopt;
    return *number != 0.0;
}

std::string_view BooleanSetting(bool value) {
    return value ? "True" : "False";
}

std::vector<ResetFactor> LoadSettings(Settings& settings, SettingsProfile& profile, char32_t separator) {
    settings.GlucoseConv = rules::RuleFor(rules::Quantity::Glucose).defaultFactor;
    // Each entry stands alone: one that cannot be read takes its default
    // and leaves the others as they are written.
    settings.Hormone = SettingToInteger(profile.Read(HormoneKey), separator).value_or(std::int16_t{HormoneInsulin});
    // A missing or unreadable flag becomes true, although a fresh record starts with false.
    for (const auto& flag : FlagKeys)
        settings.*flag.field = SettingToBoolean(profile.Read(flag.readKey), separator).value_or(true);
    std::vector<ResetFactor> reset;
    for (const auto& factor : FactorKeys) {
        // A factor outside its span would make every result wrong; an older
        // version wrote any number it was given.
        const std::string text = profile.Read(factor.key);
        const double value = ReadLeadingPlainNumber(text);
        const bool plausible = rules::IsPlausibleFactor(factor.quantity, value);
        settings.*factor.field = plausible ? value : rules::RuleFor(factor.quantity).defaultFactor;
        // An empty entry takes its default without being reported, since there is no written value
        // to tell the user about. The number kept is the one read, not the default that replaced
        // it.
        if (!plausible && !text.empty()) reset.push_back({factor.key, factor.quantity, value});
    }
    // This notes the file's own texts, not the defaults taken above. A "Hormone" entry of "abc"
    // loads as 0 but is remembered as "abc", so the next SaveSettings replaces it with "0".
    RememberStoredTexts(profile);
    return reset;
}

void SaveSettings(const Settings& settings, SettingsProfile& profile) {
    std::vector<std::pair<const char*, std::string>> entries;
    entries.emplace_back(HormoneKey, std::to_string(settings.Hormone));
    for (const auto& flag : FlagKeys)
        entries.emplace_back(flag.writeKey, std::string(BooleanSetting(settings.*flag.field)));
    for (const auto& factor : FactorKeys) entries.emplace_back(factor.key, FormatPlainNumber(settings.*factor.field));
    WriteChangedEntries(entries, profile);
}

// Writes the factor the record holds now, not the number found in the file. Damaged hormone and
// flag entries are left as they are, because only factors are listed in `reset`.
void SaveResetFactors(const Settings& settings, const std::vector<ResetFactor>& reset, SettingsProfile& profile) {
    std::vector<std::pair<const char*, std::string>> entries;
    for (const auto& factor : FactorKeys)
        for (const ResetFactor& r : reset)
            if (r.quantity == factor.quantity)
                entries.emplace_back(factor.key, FormatPlainNumber(settings.*factor.field));
    WriteChangedEntries(entries, profile);
}

}  // namespace vemra::app
