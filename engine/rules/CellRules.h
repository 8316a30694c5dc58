// The rules of one cell of a cohort's table: unit spellings, the unit a
// column header names, how a cell reads as a number, why a cell gives no
// value, and how results are written with a decimal separator.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rules/InputCheck.h"
#include "engine/rules/Language.h"
#include "engine/rules/Quantities.h"
#include "engine/rules/TextMarks.h"

namespace vemra::rules {

// The unit a text names, nothing when it names neither of the quantity's
// two. Accepts the usual spellings (µU/ml, uU/ml, mU/l), in any letter case.
// What the calculator's windows and the page take.
std::optional<Unit> UnitNamed(const QuantityRule& rule, std::string_view text);
std::optional<Unit> UnitNamed(Quantity quantity, std::string_view text);
// The same, where values may also be in one of the quantity's scaled units
// (C-peptide in pmol/l): what columns and the callers' unit arguments take.
std::optional<ValueUnit> ValueUnitNamed(const QuantityRule& rule, std::string_view text);
std::optional<ValueUnit> ValueUnitNamed(Quantity quantity, std::string_view text);
// Every spelling ValueUnitNamed accepts for the quantity: its units in the
// order of ValueUnitsOf, then the other spellings.
std::vector<std::string_view> UnitSpellings(const QuantityRule& rule);
// Those spellings as a message lists them: "mmol/l, mg/dl".
std::string UnitSpellingList(const QuantityRule& rule);

// What a column header says about its unit. The unit is bracketed text that
// holds a '/' ("Glucose (mg/dl)", "[mmol/mol]"); other bracketed text is a
// comment ("Glucose (fasting)"). A header without such text may still name a
// unit in its words ("Insulin uU/ml").
struct HeaderUnit {
    std::optional<ValueUnit> unit;  // the quantity's unit it names; nothing when it names none or several
    bool foreignOnly = false;       // it names only a unit of another quantity (C-peptide in mmol/l)
    std::string found;              // the bracketed unit as written; empty when there is none
    // A bracketed unit that is no quantity's, or two that disagree.
    bool Unknown() const { return !unit && !foreignOnly && !found.empty(); }
};
HeaderUnit UnitInHeader(const QuantityRule& rule, std::string_view header);

// The unit a column is read in: the one its caller gives, else the one its
// header names, else the first unit (`unnamed` then says so). `refusal` says
// why the column cannot be read: its header names a unit that is not the
// quantity's (unless the caller says what it means) or one that the caller's
// unit contradicts. `unitArgument` is how the caller names its unit
// ("--hormone-unit", "hormone_unit"). The refusal is in `texts`' language.
struct ColumnUnitChoice {
    ValueUnit unit = Unit::First;
    bool unnamed = false;
    std::string refusal;
};
ColumnUnitChoice ChooseColumnUnit(const QuantityRule& rule, std::optional<ValueUnit> given, std::string_view header,
                                  std::string_view unitArgument, const TextLanguage& texts = {});
// How one quantity's column is read: unit and factor. The factor converts
// the second unit; a column in the first unit or a scaled one does not use it.
struct ColumnUnit {
    const QuantityRule* rule;
    ValueUnit unit = Unit::First;
    double factor;
};

// The step a column's values go through into the first unit: "× 6.945" (the
// factor), "÷ 1000" (a scaled unit); empty for a column in the first unit.
std::string ConversionStep(const ColumnUnit& column);
// The conversion a column's values go through, as a run records it
// ("insulin: µU/ml × 6.945 → pmol/l", "C-peptide: pmol/l ÷ 1000 → nmol/l");
// empty for a column in the first unit. The quantity's name in `texts`'
// language.
std::string ConversionText(const ColumnUnit& column, const TextLanguage& texts = {});

// A cell as a decimal number of the form CellNumber: optional sign, digits
// with at most one decimal separator, at least one digit, blanks around
// allowed, at most CellNumberLength characters. Nothing otherwise.
std::optional<double> ParseCell(std::string_view cell, char decimalSeparator);

// `decimals` decimals, rounded half away from zero on the value's 15
// significant digits, at least one digit before the separator, no "-0.0".
void AppendFixed(std::string& out, double value, int decimals, char decimalSeparator);
inline void AppendOneDecimal(std::string& out, double value, char decimalSeparator) {
    AppendFixed(out, value, 1, decimalSeparator);
}

// A row's statuses for a cell that gives no usable value.
// xgettext:python-brace-format
inline constexpr std::string_view OutOfRangeBoundsPattern = N_("{quantity} out of range {low}-{high} {unit}");
// xgettext:python-brace-format
// TRANSLATORS: the status when the range has no bounds in the column's unit.
inline constexpr std::string_view OutOfRangePattern = N_("{quantity} out of range ");
// xgettext:python-brace-format
inline constexpr std::string_view NotANumberPattern = N_("{quantity} not a number");
// xgettext:python-brace-format
inline constexpr std::string_view MissingPattern = N_("{quantity} missing");

// The accepted range in the column's unit, written with the decimal
// separator; nothing when the range has no bounds in that unit.
std::optional<RangeBounds> ColumnRangeBounds(const ColumnUnit& column, char decimalSeparator);

// Why a cell gives no value: "glucose missing", "insulin not a number",
// "insulin out of range 20-400 pmol/l" (bounds in the column's unit, written
// with the decimal separator), a lab's value outside its measuring range
// ("insulin below the measuring range (<20)", whatever `checkRange` says), or
// nothing when the value is usable. `checkRange` false skips the range.
// The problem is in `texts`' language, English by default: a batch's output
// keeps English statuses unless its user asks for a language.
enum class CellStatus { Usable, Missing, NotANumber, OutOfRange, Censored };
struct CellCheck {
    CellStatus status;
    std::optional<double> firstUnitValue;  // when usable
    std::string problem;                   // empty when usable
};
CellCheck CheckCell(std::string_view cell, const ColumnUnit& column, char decimalSeparator, bool checkRange,
                    const TextLanguage& texts = {});
// The same check of a number that is no text: a censored value's mark (see
// CensoredMark) is censored, any other NaN is missing, an infinity is not a
// number, every finite value is checked against the range.
CellCheck CheckCellValue(double value, const ColumnUnit& column, char decimalSeparator, bool checkRange,
                         const TextLanguage& texts = {});
// "%B missing", "%S not a number": the same statuses of a value named as
// given, which is none of the rules' quantities.
std::string MissingStatus(std::string_view name, const TextLanguage& texts = {});
std::string NotANumberStatus(std::string_view name, const TextLanguage& texts = {});

}  // namespace vemra::rules
