// What the calculator's main window does, with no toolkit in it: the key
// filter, the unit toggles, the hormone selection, the Calculate command and
// the text that Copy puts on the clipboard. A window (Qt on Linux, Win32 on
// Windows) is a thin view: it turns the user's events into calls on this
// class and shows what the class tells it through CalculatorView.
#pragma once

#include "app/core/CalculationObject.h"
#include "app/core/Messages.h"
#include "app/core/Settings.h"
#include "engine/rules/Language.h"
#include "engine/rules/LocaleNumbers.h"
#include "engine/rules/Quantities.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemra::app {

struct EnteredQuantity;

// The main window's text boxes: the two inputs and the three results.
enum class Box { Glucose, HormoneValue, PercentB, PercentS, VEMRAIR };

// The two radio-button pairs; button 0 is the first unit, 1 the second.
enum class UnitPair { Glucose, Hormone };

// The buttons that the calculator enables and disables.
enum class Command { Calculate, Copy, Print };

// The main window's controls that take the focus.
enum class Control {
    Glucose,
    HormoneValue,
    BtnCalcFwd,
    PercentB,
    PercentS,
    VEMRAIR,
    BtnCopy,
    BtnPrint,
    BtnAbout,
    BtnOptions,
    BtnExit,
    GlucoseUnits,  // the selected button of the pair
    HormoneUnits,
    Hormone,
};

// The order in which Tab visits them, following data entry: both values,
// Calculate, the results, the other buttons, then the choices that persist
// from run to run (units and hormone).
inline constexpr Control TabOrder[] = {
    Control::Glucose, Control::HormoneValue, Control::BtnCalcFwd,   Control::PercentB, Control::PercentS,
    Control::VEMRAIR, Control::BtnCopy,      Control::BtnPrint,     Control::BtnAbout, Control::BtnOptions,
    Control::BtnExit, Control::GlucoseUnits, Control::HormoneUnits, Control::Hormone,
};

// What a screen reader calls the boxes and the unit pairs that have no label
// of their own.
inline constexpr const char* GlucoseValueName = N_("Plasma glucose");
inline constexpr const char* GlucoseUnitName = N_("Glucose unit");
inline constexpr const char* HormoneListName = N_("Hormone");

inline constexpr std::size_t InputMaxLength = 5;  // characters an input box holds

// The text an input box holds when `text` arrives in it other than by a
// typed character (paste, drop): without blanks and line ends around it,
// with the other decimal mark written as the user's separator. Nothing when
// the box may not hold it: a character other than digits and one decimal
// mark, or more than InputMaxLength characters. Nothing is cut to fit:
// "123456789.5" or "-1e5" is refused whole rather than taken as some other
// number.
std::optional<std::string> EnterableText(std::string_view text, char32_t separator);

// The same for a box in a language's numbers: digits of any of its input's
// systems, written as the language's digits, and its decimal mark, the point
// or the other mark EnterableText takes, written as its mark. A text the
// language reads as grouped ("1.234" in German) or of mixed digits is
// refused whole.
std::optional<std::string> EnterableText(std::string_view text, const rules::LocaleNumbers& numbers);

// What the calculator says at start-up when the settings file held factors
// outside their spans, `separator` writing the numbers; nothing for none.
std::optional<Message> ResetFactorsNotice(const std::vector<ResetFactor>& reset, char32_t separator,
                                          rules::Language language = rules::Language::English);

// The same in a language, its numbers writing the factors.
std::optional<Message> ResetFactorsNotice(rules::Language language, const std::vector<ResetFactor>& reset,
                                          const rules::LocaleNumbers& numbers);

// The main window as the calculator drives it. Texts are UTF-8. None of
// these calls runs a handler of the calculator again.
class CalculatorView {
public:
    virtual ~CalculatorView() = default;
    virtual std::string Text(Box box) const = 0;
    virtual void SetText(Box box, const std::string& text) = 0;
    // Checks the pair's button of the unit and unchecks the other.
    virtual void SelectUnit(UnitPair pair, rules::Unit unit) = 0;
    virtual void SetHormoneUnitCaptions(std::string_view first, std::string_view second) = 0;
    // The names of the hormone's value box and unit pair, as a screen reader
    // says them ("Insulin", "Insulin unit"); they change with the hormone.
    virtual void SetHormoneNames(std::string_view valueName, std::string_view unitName) {
        (void)valueName, (void)unitName;
    }
    // Fills the hormone list, in index order, and selects an entry.
    virtual void SetHormoneEntries(const std::string_view* entries, int count) = 0;
    virtual void SelectHormone(int index) = 0;
    virtual void Enable(Command command, bool enabled) = 0;
    virtual void MakeCalculateDefault() = 0;
    virtual void Focus(Box box) = 0;
    // Shows the message modally; returns when the user has closed it.
    virtual void Show(const Message& message) = 0;
    // Around the part of Calculate that runs with Calculate disabled (ended
    // also after a failure, started or not): a toolkit that moves the focus
    // away from a disabled button puts it back.
    virtual void CalculationStarted() {}
    virtual void CalculationEnded() {}
    // %B and %S of the results just shown, unrounded, for a face that draws
    // them as a point.
    virtual void ResultsShown(double percentB, double percentS) { (void)percentB, (void)percentS; }
};

class Calculator {
public:
    // `separator` is the user's decimal separator; `supportEmail` ends the
    // messages that ask the user to report something; `language` is the
    // language of the messages, the hormone list and Copy's labels.
    Calculator(Settings& settings, SettingsProfile& profile, CalculatorView& view, CalculationFactory createCalculation,
               char32_t separator, std::string supportEmail, rules::Language language = rules::Language::English);
    // A calculator that speaks `language` and shows and reads the boxes'
    // numbers in `numbers`: the language's mark and digits in the results,
    // its mark or the point and ASCII or Arabic-Indic digits in the input,
    // grouped numbers refused (rules::ReadLocaleNumber).
    Calculator(Settings& settings, SettingsProfile& profile, CalculatorView& view, CalculationFactory createCalculation,
               rules::Language language, const rules::LocaleNumbers& numbers, std::string supportEmail);
    ~Calculator();
    Calculator(const Calculator&) = delete;
    Calculator& operator=(const Calculator&) = delete;

    // Start-up: loads the settings, fills the hormone list and restores the
    // hormone and the unit choices of the previous run.
    void Load();

    // The window is on the screen: when Load reset factors of the file that
    // lay outside their spans, says so once and writes their usual values
    // back, so that the next start finds the file as the calculator uses it.
    void Opened();

    // A character typed into a box, with the length of the box's selection
    // (which the character replaces). Returns the character the box takes
    // (the typed one, or the user's separator for the other decimal mark),
    // or nothing when it is discarded. Control characters other than
    // backspace are not typed text: they come back unchanged and change
    // nothing.
    std::optional<char32_t> TypedCharacter(Box box, char32_t typed, std::size_t selectedLength);

    // An input box's text changed without a typed character (paste, drop,
    // delete): the results go, as after any change of an input.
    void InputEdited();

    void GlucoseUnitsClick(rules::Unit unit);
    void HormoneUnitsClick(rules::Unit unit);
    void HormoneClick(int index);

    void Calculate();

    // The five tab-separated lines that Copy puts on the clipboard.
    std::string ResultsText() const;

    // Empties the result boxes, makes Calculate the default button and
    // disables Copy and Print.
    void ClearOutputs();

    // The Preferences dialog has closed; `before` holds the settings as they
    // were when it opened. Results computed with a factor that no longer
    // holds go: when the factor of the hormone in use changed while its value
    // is entered in the second unit. In the first unit no factor enters the
    // calculation, and the results stay.
    void PreferencesClosed(const Settings& before);

    // After a save that could not write the settings file: the write
    // message, once a run, so that a file the user cannot write does not
    // interrupt every click.
    void ReportFailedSave();

    // Releases the calculation object (when the window closes).
    void ReleaseCalculation();

    char32_t Separator() const { return separator_; }
    rules::Language Language() const { return language_; }
    // The language's numbers; nothing for a calculator of a separator.
    const rules::LocaleNumbers* Numbers() const { return numbers_ ? &*numbers_ : nullptr; }
    int HormoneSelected() const { return hormone_; }

private:
    bool IsOutputBox(Box box) const;
    void Save();
    void SelectHormoneUnits();
    void ShowConverted(Box box, double value, int decimals);
    double ReadNumber(Box box) const;
    std::string FormatBoxNumber(double x, int decimals) const;
    std::optional<double> ReadLeadingBoxNumber(const std::string& text) const;
    std::optional<char32_t> AdmittedDigit(char32_t typed) const;
    bool IsBoxDecimalMark(char32_t typed) const;
    std::string_view Tr(std::string_view text) const;
    std::optional<double> UsableValue(Box box, const EnteredQuantity& entered);
    void RunCalculate();
    void Say(std::string text, MessageButtons buttons, MessageIcon icon, std::string_view title);

    Settings& settings_;
    SettingsProfile& profile_;
    CalculatorView& view_;
    CalculationFactory createCalculation_;
    char32_t separator_;
    rules::Language language_ = rules::Language::English;
    std::optional<rules::LocaleNumbers> numbers_;
    std::string supportEmail_;
    int hormone_ = HormoneInsulin;  // the list's selection
    std::unique_ptr<CalculationObject> calculation_;
    std::vector<ResetFactor> resetFactors_;  // by Load, until Opened
    bool toldFailedSave_ = false;
};

}  // namespace vemra::app
