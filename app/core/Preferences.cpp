/*
 * Turns the three conversion factors into box texts and takes edited texts back into the settings.
 * The forms of AcceptFactors differ in how they read a number and word a refusal; they end in
 * AcceptFactorsWith, which gets both as functions and checks, stores and saves. Texts must be read
 * with the separator or numerals they were written with. A separate notice is built from the
 * profile's problem, when it has one.
 */
#include "app/core/Preferences.h"

#include "app/core/EnteredQuantities.h"
#include "app/core/NumberText.h"
#include "platform/text/Utf8Text.h"
#include "engine/rules/DecimalText.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/TranslatedRules.h"

#include <functional>

namespace vemra::app {

using text::Utf8;

namespace {

// Decimals beyond the third are lost when a shown text is accepted again: a stored 6.9454 is shown
// as 6.945, and 6.945 is what AcceptFactors then stores.
constexpr int FactorDecimals = 3;

// xgettext:python-brace-format
constexpr const char* SettingsFilePattern = N_("The settings file {problem}.");
constexpr const char* DefaultSettingsText =
    N_("The calculator works with the default settings and saves no change until it is started again.");

// OK's check and save, with each box read by `read` and refused with what
// `refusal` says.
std::optional<FactorRefusal> AcceptFactorsWith(const FactorTexts& texts,
                                               const std::function<std::optional<double>(const std::string&)>& read,
                                               const std::function<std::string(rules::Quantity)>& refusal,
                                               Settings& settings, SettingsProfile& profile) {
    // A factor outside its quantity's span is a slip that would make every
    // result wrong: only plausible ones are taken, and nothing changes until
    // all three are.
    double values[HormoneCount] = {};
    // The first box that fails ends the check, so a refusal concerns one box, whose index it
    // carries. A text that is no number and a number outside the span get the same message.
    for (int i = 0; i < HormoneCount; ++i) {
        const auto value = read(texts[i]);
        const rules::Quantity quantity = EnteredHormones[i].quantity;
        if (!value || !rules::IsPlausibleFactor(quantity, *value))
            return FactorRefusal{i, Message{refusal(quantity), MessageButtons::Ok, MessageIcon::None, AppTitle}};
        values[i] = *value;
    }
    for (int i = 0; i < HormoneCount; ++i) settings.*EnteredHormones[i].factor = values[i];
    // An empty result means that the factors were accepted, not that they reached the file.
    // SaveSettings returns nothing: a failed write shows only in profile.writeFailed, and while
    // the profile has a problem the new factors hold for this run alone.
    SaveSettings(settings, profile);
    return std::nullopt;
}

}  // namespace

// texts[i] belongs to EnteredHormones[i], and AcceptFactorsWith pairs them the same way, so the
// order of that table is the order of the boxes.
FactorTexts FactorTextsOf(const Settings& settings, char32_t separator) {
    FactorTexts texts;
    for (int i = 0; i < HormoneCount; ++i)
        texts[i] = FormatFixed(settings.*EnteredHormones[i].factor, FactorDecimals, separator);
    return texts;
}

// The defaults come from each quantity's rule and leave the settings alone; they take effect only
// once the texts go through AcceptFactors.
FactorTexts DefaultFactorTexts(char32_t separator) {
    // Written with the user's decimal separator, so that OK reads them back
    // as the same numbers whatever the regional settings.
    FactorTexts texts;
    for (int i = 0; i < HormoneCount; ++i)
        texts[i] = FormatFixed(EnteredHormones[i].Rule().defaultFactor, FactorDecimals, separator);
    return texts;
}

FactorTexts FactorTextsOf(const Settings& settings, const rules::LocaleNumbers& numbers) {
    FactorTexts texts;
    for (int i = 0; i < HormoneCount; ++i)
        texts[i] = rules::FormatFixedIn(settings.*EnteredHormones[i].factor, FactorDecimals, numbers);
    return texts;
}

FactorTexts DefaultFactorTexts(const rules::LocaleNumbers& numbers) {
    FactorTexts texts;
    for (int i = 0; i < HormoneCount; ++i)
        texts[i] = rules::FormatFixedIn(EnteredHormones[i].Rule().defaultFactor, FactorDecimals, numbers);
    return texts;
}

std::optional<Message> SettingsFileNotice(const SettingsProfile& profile) {
    return SettingsFileNotice(rules::Language::English, profile);
}

std::optional<Message> SettingsFileNotice(rules::Language language, const SettingsProfile& profile) {
    const std::string problem = profile.Problem();
    if (problem.empty()) return std::nullopt;
    // The pattern and the second sentence are translated separately and joined by a line break.
    // The problem goes into the pattern as the profile words it, without a translation here.
    return Message{rules::FormatText(Translated(language, SettingsFilePattern), {{"problem", problem}}) + "\r\n" +
                       std::string(Translated(language, DefaultSettingsText)),
                   MessageButtons::Ok, MessageIcon::Exclamation, AppTitle};
}

// The index is used unchecked, so it must be one of the hormone list's.
std::string FactorCaption(int hormone) {
    const rules::QuantityRule& rule = EnteredHormones[hormone].Rule();
    return std::string(rule.firstUnit) + " = 1 " + std::string(rule.secondUnit);
}

std::optional<FactorRefusal> AcceptFactors(const FactorTexts& texts, char32_t separator, Settings& settings,
                                           SettingsProfile& profile, rules::Language language) {
    return AcceptFactors(texts, rules::BoxNumber(separator), settings, profile, language);
}

std::optional<FactorRefusal> AcceptFactors(const FactorTexts& texts, const rules::DecimalForm& form, Settings& settings,
                                           SettingsProfile& profile, rules::Language language) {
    // Both functions hold references to the arguments. That is enough because AcceptFactorsWith
    // calls them before it returns and keeps neither.
    return AcceptFactorsWith(
        texts, [&form](const std::string& text) { return rules::ParseDecimal(text, form); },
        [&](rules::Quantity quantity) { return rules::FactorRefusal(language, quantity, Utf8(form.separator)); },
        settings, profile);
}

std::optional<FactorRefusal> AcceptFactors(rules::Language language, const FactorTexts& texts,
                                           const rules::LocaleNumbers& numbers, Settings& settings,
                                           SettingsProfile& profile) {
    return AcceptFactorsWith(
        texts, [&numbers](const std::string& text) { return rules::ReadLocaleNumber(text, numbers).value; },
        [&](rules::Quantity quantity) { return rules::FactorRefusal(language, quantity, numbers); }, settings, profile);
}

}  // namespace vemra::app
