// The four measured quantities as the calculator accepts them: their units,
// the default factors between the units, the accepted ranges and the texts
// that name them. One table, used by the calculator, the command line, the
// batch, the benchmarks and the C library.
#pragma once

#include "engine/Engine.h"
#include "engine/rules/TextMarks.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vemra::rules {

// Numbered as the C library numbers them.
enum class Quantity : int { Glucose = 0, Insulin = 1, SpecificInsulin = 2, CPeptide = 3 };
inline constexpr int QuantityCount = 4;

// Which of a quantity's two units a value is in. The C library, Python, R,
// the web page and the settings file carry it as the numbers 0 and 1.
enum class Unit : int { First = 0, Second = 1 };

// The unit such a number names: 0 the first, 1 the second, nothing for any
// other number.
constexpr std::optional<Unit> UnitNumbered(int number) {
    if (number == static_cast<int>(Unit::First)) return Unit::First;
    if (number == static_cast<int>(Unit::Second)) return Unit::Second;
    return std::nullopt;
}

// The number that stands for the unit outside the C++ code.
constexpr int UnitNumber(Unit unit) {
    return static_cast<int>(unit);
}

struct QuantityRule {
    Quantity quantity;
    std::string_view firstUnit;   // the unit of the engine
    std::string_view secondUnit;  // UTF-8
    double defaultFactor;         // first unit per second unit
    double lower;                 // accepted range in the first unit, both ends included
    double upper;
    // The calculator's texts.
    std::string_view listEntry;     // entry of the hormone list; empty for glucose
    std::string_view copyLabel;     // label of the line that Copy writes
    std::string_view rangeName;     // subject of the out-of-range message
    std::string_view emptyMessage;  // shown when no value is entered
    // vemra batch's texts.
    std::string_view batchName;   // in status texts and column names
    std::string_view optionName;  // as --hormone names it; empty for glucose
};

inline constexpr QuantityRule QuantityRules[QuantityCount] = {
    {Quantity::Glucose, "mmol/l", "mg/dl", 0.0555, 3.0, 25.0, "", N_("Plasma glucose"), N_("Glucose"),
     N_("A value for glucose must be specified"), N_("glucose"), ""},
    {Quantity::Insulin, "pmol/l", "\u00b5U/ml", 6.945, 20.0, 400.0, N_("Insulin"), N_("Insulin"), N_("Insulin"),
     N_("A value for Insulin must be specified"), N_("insulin"), "insulin"},
    {Quantity::SpecificInsulin, "pmol/l", "\u00b5U/ml", 6.85, 20.0, 300.0, N_("Specific Insulin"),
     N_("Specific insulin"), N_("Specific insulin"), N_("A value for specific insulin must be specified"),
     N_("specific insulin"), "specific-insulin"},
    {Quantity::CPeptide, "nmol/l", "ng/ml", 0.333, 0.2, 3.5, N_("C-Peptide"), N_("C-peptide"), N_("C-Peptide"),
     N_("A value for C-Peptide must be specified"), N_("C-peptide"), "c-peptide"},
};

// The outer limits of any conversion factor. Every factor divides in the
// conversions and the range bounds, so one far outside (5e-324, 1e308) turns
// a value or a bound into nothing or into infinity. The C library refuses a
// factor outside them as a bad argument; every channel holds a factor to its
// quantity's span (FactorSpans below), which lies well inside.
inline constexpr double LowestFactor = 1e-6;
inline constexpr double HighestFactor = 1e6;

constexpr bool IsWithinFactorLimits(double factor) {
    return factor >= LowestFactor && factor <= HighestFactor;  // NaN fails both
}

constexpr bool IsQuantity(int number) {
    return number >= 0 && number < QuantityCount;
}

// Throws std::out_of_range for a number that names no quantity.
[[noreturn]] void ThrowNotAQuantity(int number);

// The rule of a quantity. A caller's integer cast to Quantity may name none;
// it is refused here, before the table is indexed, so that no channel reads
// past the table whatever it was handed. Throws std::out_of_range.
constexpr const QuantityRule& RuleFor(Quantity quantity) {
    if (!IsQuantity(static_cast<int>(quantity))) ThrowNotAQuantity(static_cast<int>(quantity));
    return QuantityRules[static_cast<int>(quantity)];
}

// rule.firstUnit or rule.secondUnit.
constexpr std::string_view UnitText(const QuantityRule& rule, Unit unit) {
    return unit == Unit::First ? rule.firstUnit : rule.secondUnit;
}

// Units that values may come in besides a quantity's two: its first unit
// scaled by a power of ten, converted exactly by moving the decimal point.
// Laboratories often give C-peptide in pmol/l, thousandths of nmol/l. Columns,
// vemra batch's options, Python, R, the worksheet functions and the FHIR
// service read them; the calculator's windows and the page offer the two units
// only. No factor applies to them.
struct ScaledUnit {
    Quantity quantity;
    std::string_view text;
    int tenPower;  // a value times 10^tenPower is the value in the first unit
};

inline constexpr ScaledUnit ScaledUnits[] = {
    {Quantity::CPeptide, "pmol/l", -3},
};

// The unit that values of a quantity are in, where they may also be in a
// scaled unit: one of the quantity's two units (a Unit is one as it is), or
// its first unit scaled by 10^tenPower.
struct ValueUnit {
    Unit unit = Unit::First;
    int tenPower = 0;  // a value times 10^tenPower is the value in `unit`

    constexpr ValueUnit() = default;
    constexpr ValueUnit(Unit quantityUnit) : unit(quantityUnit) {}
    constexpr ValueUnit(Unit quantityUnit, int power) : unit(quantityUnit), tenPower(power) {}
    constexpr bool IsScaled() const { return tenPower != 0; }
    friend constexpr auto operator<=>(const ValueUnit&, const ValueUnit&) = default;
};

// A quantity's scaled unit by its text in ScaledUnits. Throws
// std::out_of_range for a text that is none, so a constant made from one
// that is none does not compile.
constexpr ValueUnit ScaledUnitNamed(Quantity quantity, std::string_view text) {
    for (const ScaledUnit& scaled : ScaledUnits)
        if (scaled.quantity == quantity && scaled.text == text) return {Unit::First, scaled.tenPower};
    throw std::out_of_range("no scaled unit of the quantity is written so");
}

// Every unit of a quantity with its text: its two units, then its scaled
// units in the table's order. A unit's place in this list is the number that
// stands for it in the C library's columns, Python and R (0 and 1 as
// UnitNumber gives them, 2 for C-peptide's pmol/l).
struct NamedValueUnit {
    ValueUnit unit;
    std::string_view text;
};
std::vector<NamedValueUnit> ValueUnitsOf(Quantity quantity);

// The unit such a number names for the quantity, nothing for any other number.
std::optional<ValueUnit> ValueUnitNumbered(Quantity quantity, int number);
// The number of one of the quantity's units (see ValueUnitsOf).
int ValueUnitNumber(Quantity quantity, ValueUnit unit);
// The unit's text: rule.firstUnit, rule.secondUnit or the scaled unit's.
std::string_view ValueUnitText(const QuantityRule& rule, ValueUnit unit);

// A value in `unit` as a value in `unit.unit`. The decimal point of the
// value's shortest text is moved, so that a value gives the same double as its
// digits written in that unit: 330 pmol/l is exactly 0.33 nmol/l, and 123.4
// pmol/l exactly 0.1234 nmol/l (dividing the double by 1000 would miss the
// latter by one unit in the last place). NaN, every NaN mark included, and
// infinities are returned as they are.
double InQuantityUnit(ValueUnit unit, double value);

// The factors of a quantity that a person can mean: its default factor
// divided by FactorSpanRatio to the default times it, both ends included,
// the ends written with as many decimals as the default and rounded outward.
// A factor outside is a slip, not a laboratory's own value: the reciprocal
// (3.003 for 0.333), another quantity's factor (18 for glucose's 0.0555),
// and every result made from it would be wrong. Laboratories' factors lie
// well inside (6.0 and 6.945 for insulin).
inline constexpr double FactorSpanRatio = 3.0;

struct FactorSpan {
    Quantity quantity;
    double lowest;
    double highest;
};

inline constexpr FactorSpan FactorSpans[QuantityCount] = {
    {Quantity::Glucose, 0.0185, 0.1665},
    {Quantity::Insulin, 2.315, 20.835},
    {Quantity::SpecificInsulin, 2.28, 20.55},
    {Quantity::CPeptide, 0.111, 0.999},
};

// Throws std::out_of_range, as RuleFor does, for a quantity that is none.
constexpr const FactorSpan& FactorSpanOf(Quantity quantity) {
    if (!IsQuantity(static_cast<int>(quantity))) ThrowNotAQuantity(static_cast<int>(quantity));
    return FactorSpans[static_cast<int>(quantity)];
}

// What each channel calls a hormone's conversion factor: the key of the
// calculator's settings file and vemra batch's option, both NUL-terminated.
// (Python and R key their factors by the hormone's optionName.) Glucose's
// factor is fixed and has none.
struct FactorName {
    Quantity quantity;
    std::string_view settingsKey;
    std::string_view batchOption;
};

inline constexpr FactorName FactorNames[QuantityCount] = {
    {Quantity::Glucose, "", ""},
    {Quantity::Insulin, "InsConv", "--insulin-conv"},
    {Quantity::SpecificInsulin, "SpecInsConv", "--specific-insulin-conv"},
    {Quantity::CPeptide, "CPepConv", "--c-peptide-conv"},
};

// Throws std::out_of_range, as RuleFor does, for a quantity that is none.
constexpr const FactorName& FactorNameOf(Quantity quantity) {
    if (!IsQuantity(static_cast<int>(quantity))) ThrowNotAQuantity(static_cast<int>(quantity));
    return FactorNames[static_cast<int>(quantity)];
}

constexpr bool IsPlausibleFactor(Quantity quantity, double factor) {
    const FactorSpan& span = FactorSpanOf(quantity);
    return factor >= span.lowest && factor <= span.highest;  // NaN fails both
}

// The patterns of the span and the refusal below.
// xgettext:python-brace-format
inline constexpr std::string_view FactorSpanPattern = N_("from {lowest} to {highest}");
inline constexpr std::string_view FactorRefusalPattern =
    // xgettext:python-brace-format
    N_("The conversion factor for {quantity} must be a number {span} ({first} per {second}); the usual value is "
       "{usual}");

// "from 2.315 to 20.835": a quantity's span as the texts that name it write
// it, with `decimalSeparator`.
std::string FactorSpanText(Quantity quantity, std::string_view decimalSeparator = ".");

// A factor as those texts write it: the shortest text that reads back as it
// (6.945, 0.0185, 18), with `decimalSeparator`.
std::string FactorText(double factor, std::string_view decimalSeparator = ".");

// What every entrance that takes a factor says when it refuses one: "The
// conversion factor for insulin must be a number from 2.315 to 20.835
// (pmol/l per µU/ml); the usual value is 6.945", the numbers written with
// `decimalSeparator`.
std::string FactorRefusal(Quantity quantity, std::string_view decimalSeparator = ".");

// The engine's selector for a hormone; glucose is none and reads as insulin.
constexpr HormoneKind KindOf(Quantity hormone) {
    switch (hormone) {
        case Quantity::SpecificInsulin:
            return HormoneKind::SpecificInsulin;
        case Quantity::CPeptide:
            return HormoneKind::CPeptide;
        default:
            return HormoneKind::Insulin;
    }
}

// The hormone that an option value ("insulin", "specific-insulin",
// "c-peptide") names, if any.
std::optional<Quantity> HormoneNamed(std::string_view optionName);

// The hormone that a person's text names: its option value or its name in
// the batch's texts ("specific insulin", "C-peptide"), in any letter case,
// with blanks around. Nothing for glucose or another text.
std::optional<Quantity> HormoneSpelled(std::string_view text);

}  // namespace vemra::rules
