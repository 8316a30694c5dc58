#include "app/core/Preferences.h"

#include "app/core/EnteredQuantities.h"
#include "app/core/NumberText.h"
#include "platform/text/Utf8Text.h"
#include "engine/rules/DecimalText.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/TranslatedRules.h"

namespace vemra::app {

using text::Utf8;

namespace {

constexpr int FactorDecimals = 3;

}  // namespace

FactorTexts FactorTextsOf(const Settings& settings, char32_t separator) {
    FactorTexts texts;
    for (int i = 0; i < HormoneCount; ++i)
        texts[i] = FormatFixed(settings.*EnteredHormones[i].factor, FactorDecimals, separator);
    return texts;
}

FactorTexts DefaultFactorTexts(char32_t separator) {
    // Written with the user's decimal separator, so that OK reads them back
    // as the same numbers whatever the regional settings.
    FactorTexts texts;
    for (int i = 0; i < HormoneCount; ++i)
        texts[i] = FormatFixed(EnteredHormones[i].Rule().defaultFactor, FactorDecimals, separator);
    return texts;
}

std::optional<Message> SettingsFileNotice(const SettingsProfile& profile, rules::Language language) {
    const std::string problem = profile.Problem();
    if (problem.empty()) return std::nullopt;
    // xgettext:python-brace-format
    return Message{rules::FormatText(Translated(language, N_("The settings file {problem}.")), {{"problem", problem}}) +
                       "\r\n" +
                       std::string(Translated(language, N_("The calculator works with the default settings and saves "
                                                           "no change until it is started again."))),
                   MessageButtons::Ok, MessageIcon::Exclamation, AppTitle};
}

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
    // A factor outside its quantity's span is a slip that would make every
    // result wrong: only plausible ones are taken, and nothing changes until
    // all three are.
    double values[HormoneCount] = {};
    for (int i = 0; i < HormoneCount; ++i) {
        const auto value = rules::ParseDecimal(texts[i], form);
        const rules::Quantity quantity = EnteredHormones[i].quantity;
        if (!value || !rules::IsPlausibleFactor(quantity, *value)) {
            const std::string text = rules::FactorRefusal(language, quantity, Utf8(form.separator));
            return FactorRefusal{i, Message{text, MessageButtons::Ok, MessageIcon::None, AppTitle}};
        }
        values[i] = *value;
    }
    for (int i = 0; i < HormoneCount; ++i) settings.*EnteredHormones[i].factor = values[i];
    SaveSettings(settings, profile);
    return std::nullopt;
}

}  // namespace vemra::app
