/*
 * Carries out the calculator's commands against a view: it filters typed characters, converts box
 * contents when a unit changes, checks the inputs, runs the calculation object and builds the text
 * to copy. Numbers are read and written by the language's numbers_ when these are set, else by
 * separator_ alone. Edits and changes of unit or hormone pass through ClearOutputs, so that old
 * results do not stand beside new inputs. Load must run before Opened, which reports the factors
 * Load found reset. A RunError raised during a calculation travels up to Calculate, which shows it
 * and gives the command back to the user.
 */
#include "app/core/Calculator.h"

#include "app/core/EnteredQuantities.h"
#include "app/core/NumberText.h"
#include "platform/text/Utf8Text.h"
#include "engine/rules/DecimalText.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/InputCheck.h"
#include "engine/rules/InsulinResistance.h"
#include "engine/rules/LocaleNumbers.h"
#include "engine/rules/TranslatedRules.h"
#include "engine/rules/ShownDigits.h"

#include <algorithm>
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

// A NaN or an infinity is not the marker, so RunCalculate tests for finite results separately.
bool IsNoValue(double x) {
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(NoValue);
}

// Enter, Tab, Esc and the other control keys are not typed text.
bool IsControlCharacter(char32_t c) {
    // Backspace lies below 32 but edits the text, so it is left out here and handled by
    // TypedCharacter with the digits and marks.
    return (c < 32 && c != Backspace) || c == Delete;
}

// Western digits only; the digits of other systems come through LocaleDigit when the calculator
// has a language's numbers.
bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// The unit that a settings flag "in the first unit" names.
rules::Unit UnitOf(bool firstUnit) {
    // The settings flags are true for the first unit, so a flag that is false names the second.
    return firstUnit ? rules::Unit::First : rules::Unit::Second;
}

bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n';
}

// True when the text holds a mark the language's boxes take as decimal.
bool ContainsLocaleDecimalMark(std::string_view text, const rules::LocaleNumbers& numbers) {
    const std::u32string characters = CodePoints(text);
    return std::any_of(characters.begin(), characters.end(),
                       [&numbers](char32_t c) { return rules::IsLocaleDecimalMark(c, numbers); });
}

// A language's box takes its own mark, the point, and the other mark of the
// separator convention, as every box did before it spoke a language.
bool IsLocaleBoxMark(char32_t c, const rules::LocaleNumbers& numbers) {
    return rules::IsLocaleDecimalMark(c, numbers) || rules::IsDecimalMark(c, numbers.decimalMark);
}

// The language's digit for a digit of any system its input takes.
std::optional<char32_t> LocaleDigit(char32_t c, const rules::LocaleNumbers& numbers) {
    const auto digit = rules::DigitOf(c);
    if (!digit) return std::nullopt;
    // The table is indexed by the digit's value: any system's digit seven becomes
    // numbers.digits[7], so a box holds one system's digits whichever were typed.
    return numbers.digits[static_cast<std::size_t>(digit->value)];
}

// The text of a box without blanks and line ends around it; nothing when it
// is longer than a box takes.
std::optional<std::u32string> TrimmedBoxText(std::string_view text) {
    // Works on code points, so the limit counts characters and not UTF-8 bytes. The string must
    // outlive the view that is trimmed below.
    const std::u32string all = CodePoints(text);
    std::u32string_view characters = all;
    while (!characters.empty() && IsSpace(characters.front())) characters.remove_prefix(1);
    while (!characters.empty() && IsSpace(characters.back())) characters.remove_suffix(1);
    // Checked after trimming, so blanks around a pasted number do not count towards the limit.
    if (characters.size() > InputMaxLength) return std::nullopt;
    return std::u32string(characters);
}

// The box's text with each digit and the one mark as the admit functions
// write them; nothing when a character is neither, or a second mark comes.
template <class Digit, class Mark>
std::optional<std::string> EnterableWith(std::string_view text, Digit digitOf, Mark isMark, char32_t separator) {
    // If isMark takes the point and the separator is a comma, " 7.5 " becomes "7,5", while "7.5.1"
    // and "-7" give nothing. A blank text gives an empty string, which is not a refusal.
    const auto characters = TrimmedBoxText(text);
    if (!characters) return std::nullopt;
    std::string result;
    bool seenMark = false;
    for (const char32_t c : *characters) {
        if (const std::optional<char32_t> digit = digitOf(c)) {
            result += Utf8(*digit);
        } else if (isMark(c) && !seenMark) {
            // Writes the box's separator whichever mark was met, because TypedCharacter looks for
            // that one alone when it refuses a second mark.
            result += Utf8(separator);
            seenMark = true;
        } else {
            return std::nullopt;
        }
    }
    return result;
}

}  // namespace

// The form for a calculator without a language's numbers: digits pass as they are and must be
// Western.
std::optional<std::string> EnterableText(std::string_view text, char32_t separator) {
    return EnterableWith(
        text, [](char32_t c) { return IsDigit(c) ? std::optional<char32_t>(c) : std::nullopt; },
        [separator](char32_t c) { return rules::IsDecimalMark(c, separator); }, separator);
}

std::optional<std::string> EnterableText(std::string_view text, const rules::LocaleNumbers& numbers) {
    // Refused whole rather than taken as another number: digits of mixed
    // systems, and a number the language reads as grouped by a mark its boxes
    // take as decimal ("1.234" in German). The other convention's mark alone
    // ("7,5" in English) is still the decimal mark typed out of habit.
    const rules::NumberRefusal refusal = rules::ReadLocaleNumber(text, numbers).refusal;
    if (refusal == rules::NumberRefusal::MixedDigits) return std::nullopt;
    if (refusal == rules::NumberRefusal::GroupSeparator && ContainsLocaleDecimalMark(text, numbers))
        return std::nullopt;
    // What was not refused above is rewritten with the language's digits and decimal mark, the
    // same forms that TypedCharacter puts into the box.
    return EnterableWith(
        text, [&numbers](char32_t c) { return LocaleDigit(c, numbers); },
        [&numbers](char32_t c) { return IsLocaleBoxMark(c, numbers); }, numbers.decimalMark);
}

// Leaves numbers_ unset, which sends every later reading and writing of numbers down the
// separator_ path.
Calculator::Calculator(Settings& settings, SettingsProfile& profile, CalculatorView& view,
                       CalculationFactory createCalculation, char32_t separator, std::string supportEmail,
                       rules::Language language)
    : settings_(settings),
      profile_(profile),
      view_(view),
      createCalculation_(std::move(createCalculation)),
      separator_(separator),
      language_(language),
      supportEmail_(std::move(supportEmail)) {}

Calculator::Calculator(Settings& settings, SettingsProfile& profile, CalculatorView& view,
                       CalculationFactory createCalculation, rules::Language language,
                       const rules::LocaleNumbers& numbers, std::string supportEmail)
    : Calculator(settings, profile, view, std::move(createCalculation), numbers.decimalMark, std::move(supportEmail),
                 language) {
    // The delegated constructor has already taken the decimal mark as separator_, so the code that
    // uses separator_ directly, as TypedCharacter does, agrees with numbers_.
    numbers_ = numbers;
}

Calculator::~Calculator() = default;

namespace {

// The notice's texts.
constexpr const char* ResetFactorsIntro =
    N_("Factors written by an older version may now be reset. The settings held conversion factors "
       "outside their plausible spans; the calculator now uses the usual values:");
// xgettext:python-brace-format
constexpr const char* ResetFactorLine = N_("{quantity}: {found} is now {usual} (the factor must be {span})");
// These constants hold the source texts, marked by N_ for extraction; Translated turns them into
// the user's language only when the notice is built.
constexpr const char* CheckFactorsAdvice = N_("Please check the factors in Preferences.");

// The notice with its factors written by `factorText` and their spans by `spanText`.
template <class FactorText, class SpanText>
Message ResetFactorsNoticeFrom(rules::Language language, const std::vector<ResetFactor>& reset, FactorText factorText,
                               SpanText spanText) {
    // The introduction, one line per reset factor and the closing advice, each but the last ended
    // by a line break. The two callers differ only in how they write factors and spans.
    std::string text(Translated(language, ResetFactorsIntro));
    text += "\r\n";
    for (const ResetFactor& factor : reset) {
        const rules::QuantityRule& rule = rules::RuleFor(factor.quantity);
        text += rules::FormatText(Translated(language, ResetFactorLine),
                                  {{"quantity", Translated(language, rule.rangeName)},
                                   {"found", factorText(factor.found)},
                                   {"usual", factorText(rule.defaultFactor)},
                                   {"span", spanText(factor.quantity)}});
        text += "\r\n";
    }
    text += Translated(language, CheckFactorsAdvice);
    return Message{std::move(text), MessageButtons::Ok, MessageIcon::Exclamation, AppTitle};
}

}  // namespace

std::optional<Message> ResetFactorsNotice(const std::vector<ResetFactor>& reset, char32_t separator,
                                          rules::Language language) {
    // An empty list gives no message, which Opened takes as nothing to show and nothing to save.
    if (reset.empty()) return std::nullopt;
    const std::string mark = Utf8(separator);
    return ResetFactorsNoticeFrom(
        language, reset, [&](double factor) { return rules::IsolatedFor(language, rules::FactorText(factor, mark)); },
        [&](rules::Quantity quantity) { return rules::FactorSpanText(language, quantity, mark); });
}

std::optional<Message> ResetFactorsNotice(rules::Language language, const std::vector<ResetFactor>& reset,
                                          const rules::LocaleNumbers& numbers) {
    if (reset.empty()) return std::nullopt;
    return ResetFactorsNoticeFrom(
        language, reset, [&](double factor) { return rules::FactorText(language, factor, numbers); },
        [&](rules::Quantity quantity) { return rules::FactorSpanText(language, quantity, numbers); });
}

void Calculator::Load() {
    // The reset factors are kept for Opened rather than shown here, since Load is still filling
    // the window.
    resetFactors_ = LoadSettings(settings_, profile_, separator_);
    std::string_view entries[HormoneCount];
    for (int i = 0; i < HormoneCount; ++i) entries[i] = Tr(EnteredHormones[i].Rule().listEntry);
    // The entries must be in the list before SelectHormone can select one of them.
    view_.SetHormoneEntries(entries, HormoneCount);
    // A stored index the list cannot show falls back to insulin, so the
    // window always starts with a hormone selected and a consistent file.
    const int stored = IsHormoneIndex(settings_.Hormone) ? int{settings_.Hormone} : int{HormoneInsulin};
    view_.SelectHormone(stored);
    // Called directly, as if the user had clicked, so that captions, unit choice and hormone_ are
    // set by the same code as later changes.
    HormoneClick(stored);
    const rules::Unit glucoseUnit = UnitOf(settings_.SIGlucose);
    view_.SelectUnit(UnitPair::Glucose, glucoseUnit);
    // The unit comes from the flag itself, so the click finds no change of unit and converts
    // nothing; it clears the outputs and saves.
    GlucoseUnitsClick(glucoseUnit);
    SelectHormoneUnits();
}

void Calculator::Opened() {
    // Takes the list away as it reads it, so a second call shows no notice.
    const std::vector<ResetFactor> reset = std::exchange(resetFactors_, {});
    const auto notice =
        numbers_ ? ResetFactorsNotice(language_, reset, *numbers_) : ResetFactorsNotice(reset, separator_, language_);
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
    // The first exchange clears the failure mark, so one failed write is looked at once. The
    // second runs only after a failure: on the first it yields false and the message follows, on
    // later ones true and the function returns. The user is thus told once in this object's life,
    // not at every click that saves.
    if (!std::exchange(profile_.writeFailed, false) || std::exchange(toldFailedSave_, true)) return;
    Say(ErrorReport(language_, N_("An error has occured while attempting write defaults"), PermissionDenied(),
                    supportEmail_),
        MessageButtons::Ok, MessageIcon::Exclamation, WindowCaption);
}

// Empties the three results and switches off Copy and Print, which would otherwise hand on results
// that no longer match the inputs.
void Calculator::ClearOutputs() {
    for (const Box box : {Box::PercentB, Box::PercentS, Box::VEMRAIR}) view_.SetText(box, {});
    view_.MakeCalculateDefault();
    view_.Enable(Command::Copy, false);
    view_.Enable(Command::Print, false);
}

// Takes the settings as they were before the dialog and clears the results only if they rest on a
// changed factor. The glucose factor needs no comparison, as it is always the default.
void Calculator::PreferencesClosed(const Settings& before) {
    ReportFailedSave();
    if (!IsHormoneIndex(hormone_)) return;
    const EnteredQuantity& quantity = EnteredHormones[hormone_];
    const bool inSecondUnit = !(settings_.*quantity.firstUnitFlag);
    // A hormone entered in the first unit is not converted, so a new factor leaves its results
    // valid.
    if (inSecondUnit && before.*quantity.factor != settings_.*quantity.factor) ClearOutputs();
}

void Calculator::InputEdited() {
    ClearOutputs();
}

bool Calculator::IsOutputBox(Box box) const {
    return box == Box::PercentB || box == Box::PercentS || box == Box::VEMRAIR;
}

// Returns the character the box should receive, which may differ from the one typed, or nothing
// when the key is to be ignored. Selected length is counted in characters, like the limit.
std::optional<char32_t> Calculator::TypedCharacter(Box box, char32_t typed, std::size_t selectedLength) {
    if (IsControlCharacter(typed)) return typed;
    if (IsOutputBox(box)) return std::nullopt;  // only the program writes the results
    const bool isMark = IsBoxDecimalMark(typed);
    const std::optional<char32_t> digit = AdmittedDigit(typed);
    // Letters, signs and other characters stop here, before ClearOutputs, so a key that cannot
    // change the number leaves the results standing.
    if (!digit && !isMark && typed != Backspace) return std::nullopt;
    const std::string text = view_.Text(box);
    // One separator in the whole text, whatever the selection would replace.
    if (isMark && text.find(Utf8(separator_)) != std::string::npos) return std::nullopt;
    ClearOutputs();
    if (typed == Backspace) return typed;
    // The selection will be replaced, so it does not count: of 8 characters with 3 selected, 5 are
    // kept. The minimum holds the unsigned subtraction at zero when the selection is reported
    // longer than the text.
    const std::size_t kept = CharacterCount(text) - std::min(selectedLength, CharacterCount(text));
    if (kept >= InputMaxLength) return std::nullopt;
    // The digit is set here: a character that is neither digit nor mark was turned away above, and
    // Backspace has already returned.
    return isMark ? separator_ : *digit;
}

// Typing, reading and formatting all choose by numbers_ in the same way; a change to one of these
// helpers must be matched in the others, or a box could show a number it cannot read back.
bool Calculator::IsBoxDecimalMark(char32_t typed) const {
    return numbers_ ? IsLocaleBoxMark(typed, *numbers_) : rules::IsDecimalMark(typed, separator_);
}

std::optional<char32_t> Calculator::AdmittedDigit(char32_t typed) const {
    if (numbers_) return LocaleDigit(typed, *numbers_);
    return IsDigit(typed) ? std::optional<char32_t>(typed) : std::nullopt;
}

std::string Calculator::FormatBoxNumber(double x, int decimals) const {
    return numbers_ ? rules::FormatFixedIn(x, decimals, *numbers_) : FormatFixed(x, decimals, separator_);
}

// A toggle converts the number the box starts with; nothing for a text that
// Calculate would refuse as grouped or of mixed digits.
std::optional<double> Calculator::ReadLeadingBoxNumber(const std::string& text) const {
    if (numbers_) return rules::ReadLeadingLocaleNumber(text, *numbers_);
    return rules::ReadLeadingDecimal(text, rules::BoxNumber(separator_));
}

std::string_view Calculator::Tr(std::string_view text) const {
    return Translated(language_, text);
}

// The flag still holds the old unit while the text is converted, and is set only afterwards; in
// the other order no click would convert. With a factor of 0.05, 5 in the first unit becomes 100
// in the second. Clicking the unit already in use leaves the text alone.
void Calculator::GlucoseUnitsClick(rules::Unit unit) {
    ClearOutputs();
    const std::string text = view_.Text(Box::Glucose);
    const double factor = settings_.GlucoseConv;
    // An empty box or one that does not start with a number is left as it is, while the unit still
    // changes.
    const std::optional<double> read = text.empty() ? std::nullopt : ReadLeadingBoxNumber(text);
    const bool convertible = read.has_value();
    const double value = read.value_or(0.0);
    if (unit == rules::Unit::Second) {
        // The conversion works on the shown text and rounds to whole numbers here, so going back
        // may not restore the entry: with a factor of 0.05, 5.12 shows as 102 and returns as 5.1.
        if (settings_.SIGlucose && convertible) ShowConverted(Box::Glucose, value / factor, 0);
        settings_.SIGlucose = false;
    } else {
        if (!settings_.SIGlucose && convertible) ShowConverted(Box::Glucose, value * factor, 1);
        settings_.SIGlucose = true;
    }
    Save();
}

// The counterpart of GlucoseUnitsClick for the chosen hormone, whose flag and factor are found
// through the member pointers of its table entry. Both directions show one decimal. Without a
// valid selection it only clears the outputs and saves.
void Calculator::HormoneUnitsClick(rules::Unit unit) {
    ClearOutputs();
    if (IsHormoneIndex(hormone_)) {
        const EnteredQuantity& quantity = EnteredHormones[hormone_];
        // A reference into settings_, so the assignments below change the setting that Save
        // writes.
        bool& firstUnit = settings_.*quantity.firstUnitFlag;
        const double factor = settings_.*quantity.factor;
        const std::string text = view_.Text(Box::HormoneValue);
        const std::optional<double> read = text.empty() ? std::nullopt : ReadLeadingBoxNumber(text);
        const bool convertible = read.has_value();
        const double value = read.value_or(0.0);
        if (unit == rules::Unit::Second) {
            if (firstUnit && convertible) ShowConverted(Box::HormoneValue, value / factor, 1);
            firstUnit = false;
        } else {
            if (!firstUnit && convertible) ShowConverted(Box::HormoneValue, value * factor, 1);
            firstUnit = true;
        }
    }
    Save();
}

void Calculator::ShowConverted(Box box, double value, int decimals) {
    // A value whose text does not fit the box is far outside every accepted
    // range; the box is emptied rather than left holding more than it takes,
    // or a number cut short, in the new unit.
    const std::string text = FormatBoxNumber(value, decimals);
    view_.SetText(box, CharacterCount(text) <= InputMaxLength ? text : std::string());
}

void Calculator::HormoneClick(int index) {
    ClearOutputs();
    hormone_ = index;
    // An index outside the list is recorded too; Load falls back to insulin when it meets one.
    settings_.Hormone = static_cast<std::int16_t>(index);
    // A number entered for one hormone means nothing for another, so it is dropped. This must come
    // before HormoneUnitsClick, which then finds an empty box and converts nothing.
    view_.SetText(Box::HormoneValue, {});
    if (IsHormoneIndex(index)) {
        const EnteredQuantity& quantity = EnteredHormones[index];
        view_.SetHormoneUnitCaptions(quantity.Rule().firstUnit, quantity.Rule().secondUnit);
        // xgettext:python-brace-format
        constexpr const char* unitName = N_("{hormone} unit");
        const std::string_view name = Tr(quantity.Rule().listEntry);
        view_.SetHormoneNames(name, rules::FormatText(Tr(unitName), {{"hormone", name}}));
        SelectHormoneUnits();
        // hormone_ already names the new hormone, so the click works on its flag and, given that
        // flag's own unit, leaves it unchanged.
        HormoneUnitsClick(UnitOf(settings_.*quantity.firstUnitFlag));
    }
    // HormoneUnitsClick has saved already for a valid index; this call also covers an index
    // outside the list.
    Save();
}

void Calculator::SelectHormoneUnits() {
    if (!IsHormoneIndex(hormone_)) return;
    view_.SelectUnit(UnitPair::Hormone, UnitOf(settings_.*EnteredHormones[hormone_].firstUnitFlag));
}

void Calculator::Say(std::string text, MessageButtons buttons, MessageIcon icon, std::string_view title) {
    view_.Show(Message{std::move(text), buttons, icon, std::string(title)});
}

// Calculate needs the whole text to be a number, whereas a unit toggle is content with the number
// at its start. Callers handle an empty box themselves.
double Calculator::ReadNumber(Box box) const {
    const std::string text = view_.Text(box);
    const auto number = numbers_ ? rules::ReadLocaleNumber(text, *numbers_).value
                                 : rules::ParseDecimal(text, rules::BoxNumber(separator_));
    if (!number) throw TypeMismatch();
    return *number;
}

void Calculator::Calculate() {
    // Only RunError is caught; any other exception passes through to the caller.
    try {
        RunCalculate();
    } catch (const RunError& error) {
        Say(ErrorReport(language_, N_("An error has occured while attempting to calculate the results"), error,
                        supportEmail_),
            MessageButtons::Ok, MessageIcon::Exclamation, WindowCaption);
        // RunCalculate may have switched the command off before it failed, so it is switched on
        // again here. The failure may also come before CalculationStarted, for example from an
        // unreadable box, so the view must accept CalculationEnded without a start.
        view_.Enable(Command::Calculate, true);
        view_.CalculationEnded();
    }
}

// Returns the box's value in the first unit, the one the calculation object takes. When it returns
// nothing, the user has already been told and the box has the focus, so the caller just stops.
std::optional<double> Calculator::UsableValue(Box box, const EnteredQuantity& entered) {
    const rules::Quantity quantity = entered.quantity;
    const rules::Unit unit = UnitOf(settings_.*entered.firstUnitFlag);
    const double factor = settings_.*entered.factor;
    const bool empty = view_.Text(box).empty();
    // An empty box goes to CheckInput as NaN without passing through ReadNumber, so it cannot end
    // as a type mismatch.
    const double value = empty ? std::numeric_limits<double>::quiet_NaN() : ReadNumber(box);
    const rules::CheckedInput checked = rules::CheckInput(quantity, unit, value, factor);
    switch (checked.status) {
        case rules::InputStatus::Usable:
            return checked.firstUnitValue;
        case rules::InputStatus::Missing:
            Say(std::string(Tr(rules::MissingMessage(quantity))), MessageButtons::Ok, MessageIcon::None, AppTitle);
            view_.Focus(box);
            return std::nullopt;
        case rules::InputStatus::OutOfRange:
            // Leaves the switch only, so that the range message below is built for this one
            // status.
            break;
    }
    const auto message = numbers_ ? rules::RangeMessage(language_, quantity, unit, factor, *numbers_)
                                  : rules::RangeMessage(language_, quantity, unit, factor, Utf8(separator_));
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

    // Reached only with usable inputs. From here on the way out must pass through
    // CalculationEnded, either at the end of this function or in Calculate's handler.
    view_.CalculationStarted();
    view_.Enable(Command::Calculate, false);
    view_.Enable(Command::Copy, false);
    view_.Enable(Command::Print, false);
    // Emptied before the object is called, so a failure part way does not leave the previous
    // results on screen.
    for (const Box box : {Box::PercentB, Box::PercentS, Box::VEMRAIR}) view_.SetText(box, {});

    // Created at the first calculation and kept for the next ones. If creation throws, the pointer
    // stays empty and the next Calculate tries again.
    if (!calculation_) calculation_ = createCalculation_();
    std::invoke(EnteredGlucose.set, *calculation_, *glucose);
    // The table entry holds the setter that belongs to the hormone, so only the chosen one is
    // called.
    if (hormoneValue) std::invoke(EnteredHormones[hormone_].set, *calculation_, *hormoneValue);
    const double percentB = calculation_->PercentB();
    const double percentS = calculation_->PercentS();

    // A result that is not a finite number is no result either.
    if (!IsNoValue(percentB) && !IsNoValue(percentS) && std::isfinite(percentB) && std::isfinite(percentS)) {
        view_.SetText(Box::PercentB, FormatBoxNumber(percentB, rules::ResultDecimals));
        view_.SetText(Box::PercentS, FormatBoxNumber(percentS, rules::ResultDecimals));
        // %B and %S are already on screen and stay there, while the IR box remains empty, because
        // the insulin resistance is worked out from %S and has no value at zero. Calculate's
        // handler reports the error, and Copy and Print stay off.
        if (percentS == 0.0) throw DivisionByZero();
        view_.SetText(Box::VEMRAIR, FormatBoxNumber(rules::InsulinResistance(percentS), rules::ResultDecimals));
        view_.ResultsShown(percentB, percentS);
    } else {
        Say(std::string(Tr(N_("Unable to calculate using these input parameters"))) + "\r\n" +
                // xgettext:python-brace-format
                rules::FormatText(Tr(N_("Please report the values to {recipient}")),
                                  {{"recipient", ReportRecipient(language_, supportEmail_)}}),
            MessageButtons::Ok, MessageIcon::None, WindowCaption);
    }
    // Also reached when no result was possible; the entered values can then be copied or printed
    // with empty result boxes.
    view_.Enable(Command::Copy, true);
    view_.Enable(Command::Print, true);
    view_.Enable(Command::Calculate, true);
    view_.CalculationEnded();
}

// Builds one line per box from the texts on screen, so what is copied has the same rounding and
// decimal mark as what is shown. The entered quantities come first, with their units, then the
// three results.
std::string Calculator::ResultsText() const {
    constexpr std::string_view tab = "\t";
    constexpr std::string_view eol = "\r\n";
    // Any index the list cannot hold is copied as C-peptide.
    const rules::QuantityRule& glucose = EnteredGlucose.Rule();
    const EnteredQuantity& hormone = EnteredHormones[IsHormoneIndex(hormone_) ? hormone_ : HormoneCPeptide];
    const rules::Unit glucoseUnit = UnitOf(settings_.SIGlucose);
    const rules::Unit hormoneUnit = UnitOf(settings_.*hormone.firstUnitFlag);
    std::string text;
    // A line is label, tab, value and line end, with a further tab and the unit before the line
    // end when there is one: "VEMRA %B", tab, "95.3", line end for a result.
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
    line(Tr(glucose.copyLabel), Box::Glucose, rules::UnitText(glucose, glucoseUnit));
    line(Tr(hormone.Rule().copyLabel), Box::HormoneValue, rules::UnitText(hormone.Rule(), hormoneUnit));
    line("VEMRA %B", Box::PercentB, {});
    line("VEMRA %S", Box::PercentS, {});
    line("VEMRA IR", Box::VEMRAIR, {});
    return text;
}

// The next Calculate creates a new object. A COM object must be let go while the runtime is still
// initialised, so this has to happen before the RuntimeSession ends.
void Calculator::ReleaseCalculation() {
    calculation_.reset();
}

}  // namespace vemra::app
