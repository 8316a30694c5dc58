#include "app/core/Calculator.h"

#include "app/core/EnteredQuantities.h"
#include "app/core/NumberText.h"
#include "platform/text/Utf8Text.h"
#include "engine/rules/DecimalText.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/InputCheck.h"
#include "engine/rules/InsulinResistance.h"
#include "engine/rules/ShownDigits.h"
#include "engine/rules/TranslatedRules.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

namespace vemra::app {

using text::CharacterCount;
using text::CodePoints;
using text::Utf8;

namespace {

constexpr char32_t Backspace = 8;
constexpr char32_t Delete = 127;

bool IsNoValue(double x) {
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(NoValue);
}

// Enter, Tab, Esc and the other control keys are not typed text.
bool IsControlCharacter(char32_t c) {
    return (c < 32 && c != Backspace) || c == Delete;
}

bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// The unit that a settings flag "in the first unit" names.
rules::Unit UnitOf(bool firstUnit) {
    return firstUnit ? rules::Unit::First : rules::Unit::Second;
}

bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n';
}

}  // namespace

std::optional<std::string> EnterableText(std::string_view text, char32_t separator) {
    const std::u32string all = CodePoints(text);
    std::u32string_view characters = all;
    while (!characters.empty() && IsSpace(characters.front())) characters.remove_prefix(1);
    while (!characters.empty() && IsSpace(characters.back())) characters.remove_suffix(1);
    if (characters.size() > InputMaxLength) return std::nullopt;
    std::string result;
    bool seenMark = false;
    for (const char32_t c : characters) {
        if (IsDigit(c)) {
            result.push_back(static_cast<char>(c));
        } else if (rules::IsDecimalMark(c, separator) && !seenMark) {
            result += Utf8(separator);
            seenMark = true;
        } else {
            return std::nullopt;
        }
    }
    return result;
}

Calculator::Calculator(Settings& settings, SettingsProfile& profile, CalculatorView& view,
                       CalculationFactory createCalculation, char32_t separator, std::string supportEmail,
                       rules::Language language)
    : settings_(settings),
      profile_(profile),
      view_(view),
      createCalculation_(std::move(createCalculation)),
      separator_(separator),
      supportEmail_(std::move(supportEmail)),
      language_(language) {}

Calculator::~Calculator() = default;

std::optional<Message> ResetFactorsNotice(const std::vector<ResetFactor>& reset, char32_t separator,
                                          rules::Language language) {
    if (reset.empty()) return std::nullopt;
    const std::string mark = Utf8(separator);
    std::string text(
        Translated(language, N_("Factors written by an older version may now be reset. The settings held conversion "
                                "factors outside their plausible spans; the calculator now uses the usual values:")));
    text += "\r\n";
    // xgettext:python-brace-format
    constexpr std::string_view resetLine = N_("{quantity}: {found} is now {usual} (the factor must be {span})");
    for (const ResetFactor& factor : reset) {
        const rules::QuantityRule& rule = rules::RuleFor(factor.quantity);
        text += rules::FormatText(Translated(language, resetLine),
                                  {{"quantity", Translated(language, rule.rangeName)},
                                   {"found", rules::IsolatedFor(language, rules::FactorText(factor.found, mark))},
                                   {"usual", rules::IsolatedFor(language, rules::FactorText(rule.defaultFactor, mark))},
                                   {"span", rules::FactorSpanText(language, factor.quantity, mark)}});
        text += "\r\n";
    }
    text += Translated(language, N_("Please check the factors in Preferences."));
    return Message{std::move(text), MessageButtons::Ok, MessageIcon::Exclamation, AppTitle};
}

void Calculator::Load() {
    resetFactors_ = LoadSettings(settings_, profile_, separator_);
    std::string_view entries[HormoneCount];
    for (int i = 0; i < HormoneCount; ++i) entries[i] = Translated(language_, EnteredHormones[i].Rule().listEntry);
    view_.SetHormoneEntries(entries, HormoneCount);
    // A stored index the list cannot show falls back to insulin, so the
    // window always starts with a hormone selected and a consistent file.
    const int stored = IsHormoneIndex(settings_.Hormone) ? int{settings_.Hormone} : int{HormoneInsulin};
    view_.SelectHormone(stored);
    HormoneClick(stored);
    const rules::Unit glucoseUnit = UnitOf(settings_.SIGlucose);
    view_.SelectUnit(UnitPair::Glucose, glucoseUnit);
    GlucoseUnitsClick(glucoseUnit);
    SelectHormoneUnits();
}

void Calculator::Opened() {
    const std::vector<ResetFactor> reset = std::exchange(resetFactors_, {});
    const auto notice = ResetFactorsNotice(reset, separator_, language_);
    if (!notice) return;
    view_.Show(*notice);
    SaveResetFactors(settings_, reset, profile_);
    ReportFailedSave();
}

void Calculator::Save() {
    SaveSettings(settings_, profile_);
    ReportFailedSave();
}

void Calculator::ReportFailedSave() {
    if (!std::exchange(profile_.writeFailed, false) || std::exchange(toldFailedSave_, true)) return;
    Say(ErrorReport(language_, N_("An error has occured while attempting write defaults"), PermissionDenied(),
                    supportEmail_),
        MessageButtons::Ok, MessageIcon::Exclamation, WindowCaption);
}

void Calculator::ClearOutputs() {
    for (const Box box : {Box::PercentB, Box::PercentS, Box::VEMRAIR}) view_.SetText(box, {});
    view_.MakeCalculateDefault();
    view_.Enable(Command::Copy, false);
    view_.Enable(Command::Print, false);
}

void Calculator::PreferencesClosed(const Settings& before) {
    ReportFailedSave();
    if (!IsHormoneIndex(hormone_)) return;
    const EnteredQuantity& quantity = EnteredHormones[hormone_];
    const bool inSecondUnit = !(settings_.*quantity.firstUnitFlag);
    if (inSecondUnit && before.*quantity.factor != settings_.*quantity.factor) ClearOutputs();
}

void Calculator::InputEdited() {
    ClearOutputs();
}

bool Calculator::IsOutputBox(Box box) const {
    return box == Box::PercentB || box == Box::PercentS || box == Box::VEMRAIR;
}

std::optional<char32_t> Calculator::TypedCharacter(Box box, char32_t typed, std::size_t selectedLength) {
    if (IsControlCharacter(typed)) return typed;
    if (IsOutputBox(box)) return std::nullopt;  // only the program writes the results
    const bool isMark = rules::IsDecimalMark(typed, separator_);
    if (!IsDigit(typed) && !isMark && typed != Backspace) return std::nullopt;
    const std::string text = view_.Text(box);
    // One separator in the whole text, whatever the selection would replace.
    if (isMark && text.find(Utf8(separator_)) != std::string::npos) return std::nullopt;
    ClearOutputs();
    if (typed == Backspace) return typed;
    const std::size_t kept = CharacterCount(text) - std::min(selectedLength, CharacterCount(text));
    if (kept >= InputMaxLength) return std::nullopt;
    return isMark ? separator_ : typed;
}

void Calculator::GlucoseUnitsClick(rules::Unit unit) {
    ClearOutputs();
    const std::string text = view_.Text(Box::Glucose);
    const double factor = settings_.GlucoseConv;
    if (unit == rules::Unit::Second) {
        if (settings_.SIGlucose && !text.empty())
            ShowConverted(Box::Glucose, rules::ReadLeadingDecimal(text, rules::BoxNumber(separator_)) / factor, 0);
        settings_.SIGlucose = false;
    } else {
        if (!settings_.SIGlucose && !text.empty())
            ShowConverted(Box::Glucose, rules::ReadLeadingDecimal(text, rules::BoxNumber(separator_)) * factor, 1);
        settings_.SIGlucose = true;
    }
    Save();
}

void Calculator::HormoneUnitsClick(rules::Unit unit) {
    ClearOutputs();
    if (IsHormoneIndex(hormone_)) {
        const EnteredQuantity& quantity = EnteredHormones[hormone_];
        bool& firstUnit = settings_.*quantity.firstUnitFlag;
        const double factor = settings_.*quantity.factor;
        const std::string text = view_.Text(Box::HormoneValue);
        const double value = rules::ReadLeadingDecimal(text, rules::BoxNumber(separator_));
        if (unit == rules::Unit::Second) {
            if (firstUnit && !text.empty()) ShowConverted(Box::HormoneValue, value / factor, 1);
            firstUnit = false;
        } else {
            if (!firstUnit && !text.empty()) ShowConverted(Box::HormoneValue, value * factor, 1);
            firstUnit = true;
        }
    }
    Save();
}

void Calculator::ShowConverted(Box box, double value, int decimals) {
    // A value whose text does not fit the box is far outside every accepted
    // range; the box is emptied rather than left holding more than it takes,
    // or a number cut short, in the new unit.
    const std::string text = FormatFixed(value, decimals, separator_);
    view_.SetText(box, CharacterCount(text) <= InputMaxLength ? text : std::string());
}

void Calculator::HormoneClick(int index) {
    ClearOutputs();
    hormone_ = index;
    settings_.Hormone = static_cast<std::int16_t>(index);
    view_.SetText(Box::HormoneValue, {});
    if (IsHormoneIndex(index)) {
        const EnteredQuantity& quantity = EnteredHormones[index];
        view_.SetHormoneUnitCaptions(quantity.Rule().firstUnit, quantity.Rule().secondUnit);
        // xgettext:python-brace-format
        constexpr const char* unitName = N_("{hormone} unit");
        const std::string_view hormoneName = Translated(language_, quantity.Rule().listEntry);
        view_.SetHormoneNames(hormoneName,
                              rules::FormatText(Translated(language_, unitName), {{"hormone", hormoneName}}));
        SelectHormoneUnits();
        HormoneUnitsClick(UnitOf(settings_.*quantity.firstUnitFlag));
    }
    Save();
}

void Calculator::SelectHormoneUnits() {
    if (!IsHormoneIndex(hormone_)) return;
    view_.SelectUnit(UnitPair::Hormone, UnitOf(settings_.*EnteredHormones[hormone_].firstUnitFlag));
}

void Calculator::Say(std::string text, MessageButtons buttons, MessageIcon icon, std::string_view title) {
    view_.Show(Message{std::move(text), buttons, icon, std::string(title)});
}

double Calculator::ReadNumber(Box box) const {
    const auto number = rules::ParseDecimal(view_.Text(box), rules::BoxNumber(separator_));
    if (!number) throw TypeMismatch();
    return *number;
}

void Calculator::Calculate() {
    try {
        RunCalculate();
    } catch (const RunError& error) {
        Say(ErrorReport(language_, N_("An error has occured while attempting to calculate the results"), error,
                        supportEmail_),
            MessageButtons::Ok, MessageIcon::Exclamation, WindowCaption);
        view_.Enable(Command::Calculate, true);
        view_.CalculationEnded();
    }
}

std::optional<double> Calculator::UsableValue(Box box, const EnteredQuantity& entered) {
    const rules::Quantity quantity = entered.quantity;
    const rules::Unit unit = UnitOf(settings_.*entered.firstUnitFlag);
    const double factor = settings_.*entered.factor;
    const bool empty = view_.Text(box).empty();
    const double value = empty ? std::numeric_limits<double>::quiet_NaN() : ReadNumber(box);
    const rules::CheckedInput checked = rules::CheckInput(quantity, unit, value, factor);
    switch (checked.status) {
        case rules::InputStatus::Usable:
            return checked.firstUnitValue;
        case rules::InputStatus::Missing:
            Say(std::string(Translated(language_, rules::MissingMessage(quantity))), MessageButtons::Ok,
                MessageIcon::None, AppTitle);
            view_.Focus(box);
            return std::nullopt;
        case rules::InputStatus::OutOfRange:
            break;
    }
    const auto message = rules::RangeMessage(language_, quantity, unit, factor, Utf8(separator_));
    // The bounds in the second unit are the first unit's divided by the
    // factor: with a zero factor they do not exist, and the command fails as
    // a division by zero does.
    if (!message) throw DivisionByZero();
    Say(*message, MessageButtons::OkCancel, MessageIcon::None, WindowCaption);
    view_.Focus(box);
    return std::nullopt;
}

void Calculator::RunCalculate() {
    // One box at a time, glucose first: the first box with no usable value
    // gets the message and the focus, and the command ends there.
    const auto glucose = UsableValue(Box::Glucose, EnteredGlucose);
    if (!glucose) return;
    // A list without a selection calculates with glucose alone.
    std::optional<double> hormoneValue;
    if (IsHormoneIndex(hormone_)) {
        hormoneValue = UsableValue(Box::HormoneValue, EnteredHormones[hormone_]);
        if (!hormoneValue) return;
    }

    view_.CalculationStarted();
    view_.Enable(Command::Calculate, false);
    view_.Enable(Command::Copy, false);
    view_.Enable(Command::Print, false);
    for (const Box box : {Box::PercentB, Box::PercentS, Box::VEMRAIR}) view_.SetText(box, {});

    if (!calculation_) calculation_ = createCalculation_();
    std::invoke(EnteredGlucose.set, *calculation_, *glucose);
    if (hormoneValue) std::invoke(EnteredHormones[hormone_].set, *calculation_, *hormoneValue);
    const double percentB = calculation_->PercentB();
    const double percentS = calculation_->PercentS();

    // A result that is not a finite number is no result either.
    if (!IsNoValue(percentB) && !IsNoValue(percentS) && std::isfinite(percentB) && std::isfinite(percentS)) {
        view_.SetText(Box::PercentB, FormatFixed(percentB, rules::ResultDecimals, separator_));
        view_.SetText(Box::PercentS, FormatFixed(percentS, rules::ResultDecimals, separator_));
        if (percentS == 0.0) throw DivisionByZero();
        view_.SetText(Box::VEMRAIR, FormatFixed(rules::InsulinResistance(percentS), rules::ResultDecimals, separator_));
        view_.ResultsShown(percentB, percentS);
    } else {
        Say(std::string(Translated(language_, N_("Unable to calculate using these input parameters"))) + "\r\n" +
                // xgettext:python-brace-format
                rules::FormatText(Translated(language_, N_("Please report the values to {recipient}")),
                                  {{"recipient", ReportRecipient(language_, supportEmail_)}}),
            MessageButtons::Ok, MessageIcon::None, WindowCaption);
    }
    view_.Enable(Command::Copy, true);
    view_.Enable(Command::Print, true);
    view_.Enable(Command::Calculate, true);
    view_.CalculationEnded();
}

std::string Calculator::ResultsText() const {
    constexpr std::string_view tab = "\t";
    constexpr std::string_view eol = "\r\n";
    // Any index the list cannot hold is copied as C-peptide.
    const rules::QuantityRule& glucose = EnteredGlucose.Rule();
    const EnteredQuantity& hormone = EnteredHormones[IsHormoneIndex(hormone_) ? hormone_ : HormoneCPeptide];
    const rules::Unit glucoseUnit = UnitOf(settings_.SIGlucose);
    const rules::Unit hormoneUnit = UnitOf(settings_.*hormone.firstUnitFlag);
    std::string text;
    const auto line = [&](std::string_view label, Box box, std::string_view unit) {
        text += label;
        text += tab;
        text += view_.Text(box);
        if (!unit.empty()) {
            text += tab;
            text += unit;
        }
        text += eol;
    };
    line(Translated(language_, glucose.copyLabel), Box::Glucose, rules::UnitText(glucose, glucoseUnit));
    line(Translated(language_, hormone.Rule().copyLabel), Box::HormoneValue,
         rules::UnitText(hormone.Rule(), hormoneUnit));
    line("VEMRA %B", Box::PercentB, {});
    line("VEMRA %S", Box::PercentS, {});
    line("VEMRA IR", Box::VEMRAIR, {});
    return text;
}

void Calculator::ReleaseCalculation() {
    calculation_.reset();
}

}  // namespace vemra::app
