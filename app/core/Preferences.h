// What the Preferences dialog does with its three factor boxes, with no
// toolkit in it: the texts it shows, the Defaults texts, the captions that
// say which way each factor converts, and OK's check and save.
#pragma once

#include "app/core/Messages.h"
#include "app/core/Settings.h"
#include "engine/rules/DecimalText.h"
#include "engine/rules/Language.h"
#include "engine/rules/LocaleNumbers.h"

#include <array>
#include <optional>
#include <string>

namespace vemra::app {

// One text per hormone list index: insulin, specific insulin, C-peptide.
using FactorTexts = std::array<std::string, 3>;

// The factors in the settings, with three decimals ("0.000").
FactorTexts FactorTextsOf(const Settings& settings, char32_t separator);

// The default factors, written the same way.
FactorTexts DefaultFactorTexts(char32_t separator);

// Both in a language's numbers.
FactorTexts FactorTextsOf(const Settings& settings, const rules::LocaleNumbers& numbers);
FactorTexts DefaultFactorTexts(const rules::LocaleNumbers& numbers);

// What a screen reader calls each factor box, by hormone list index.
inline constexpr const char* FactorBoxNames[] = {N_("Insulin factor"), N_("Specific insulin factor"),
                                                 N_("C-Peptide factor")};

// The caption after a hormone's factor box, so that box and caption read as
// what the factor means: "[6.945] pmol/l = 1 µU/ml".
std::string FactorCaption(int hormone);

// A factor box whose text OK cannot take: its index and what to say.
struct FactorRefusal {
    int hormone;
    Message message;
};

// What the Preferences dialog says, once a run, when the settings file could
// not be read at start-up; nothing when it could.
std::optional<Message> SettingsFileNotice(const SettingsProfile& profile);
std::optional<Message> SettingsFileNotice(rules::Language language, const SettingsProfile& profile);

// OK: when every box holds a plausible factor, the settings take all three
// and are saved; otherwise nothing changes and the first bad box is named.
std::optional<FactorRefusal> AcceptFactors(const FactorTexts& texts, char32_t separator, Settings& settings,
                                           SettingsProfile& profile,
                                           rules::Language language = rules::Language::English);

// The same, with the boxes' numbers read in `form` (the page's boxes take
// only its separator).
std::optional<FactorRefusal> AcceptFactors(const FactorTexts& texts, const rules::DecimalForm& form, Settings& settings,
                                           SettingsProfile& profile,
                                           rules::Language language = rules::Language::English);

// The same in a language: the boxes read in its numbers (its mark or the
// point, ASCII or Arabic-Indic digits, grouped numbers refused), the refusal
// in the language.
std::optional<FactorRefusal> AcceptFactors(rules::Language language, const FactorTexts& texts,
                                           const rules::LocaleNumbers& numbers, Settings& settings,
                                           SettingsProfile& profile);

}  // namespace vemra::app
