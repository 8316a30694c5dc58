/*
 * Settles which unit a table column is in and turns each cell into a usable value or a status text
 * in the reader's language. ChooseColumnUnit runs once for a column, weighing the header's unit
 * against the one given by argument. The resulting ColumnUnit then goes with each cell into
 * CheckCell, which parses the text and passes the number to CheckCellValue for the censoring,
 * conversion and range checks. Nothing is kept between calls: the functions share only constant
 * tables, and header reading and the lists of accepted units draw on the same spellings, so
 * messages offer what the reader accepts.
 */
#include "engine/rules/CellRules.h"

#include "engine/rules/Censored.h"
#include "engine/rules/DecimalText.h"
#include "engine/rules/FormatNumber.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/InputCheck.h"
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace vemra::rules {
namespace {

// A row's statuses for a cell that gives no usable value, besides those of
// the header.
// xgettext:python-brace-format
// TRANSLATORS: follows "... not a number" when the cell would be a number with the other decimal separator.
constexpr std::string_view OtherSeparatorPattern = N_(" (decimal separator '{separator}')");

// Why a column's unit cannot be read.
// xgettext:python-brace-format
constexpr std::string_view ForeignUnitPattern =
    N_("the column '{column}' names a unit that is not a unit of {quantity} "
       "(accepted: {units}); convert the column or rename its header");
// xgettext:python-brace-format
constexpr std::string_view ForeignNamedUnitPattern =
    N_("the column '{column}' names the unit '{unit}', which is not a unit of {quantity} (accepted: {units}); convert "
       "the column or rename its header");
// xgettext:python-brace-format
constexpr std::string_view UnknownUnitPattern =
    N_("the column '{column}' names the unit '{unit}', which is not a unit of {quantity} (accepted: {units}); convert "
       "the column, rename its header or say what it means with {option}");
// xgettext:python-brace-format
// TRANSLATORS: {option} is a command-line option or an argument's name, as written ("--hormone-unit").
constexpr std::string_view ContradictedUnitPattern =
    N_("the column '{column}' is in {unit}, but {option} says {given}");

// Further spellings of the units, all meaning the same unit; read in any
// letter case.
struct UnitSpelling {
    // Compared with == against the texts of ValueUnitsOf, so it must match one byte for byte,
    // micro sign included; otherwise the row has no effect.
    std::string_view unit;
    std::string_view spelling;
};
// These need no factor of their own, because the numbers are equal: 1 mU/l is 1 µU/ml and 1 µg/l
// is 1 ng/ml. The micro sign and the Greek letter mu look alike but are different bytes, hence a
// row for each. A spelling that changes the number must not be added here.
constexpr UnitSpelling Spellings[] = {
    {"µU/ml", "uU/ml"},  {"µU/ml", "μU/ml"}, {"µU/ml", "mU/l"}, {"µU/ml", "µIU/ml"},
    {"µU/ml", "uIU/ml"}, {"µU/ml", "mIU/l"}, {"ng/ml", "µg/l"}, {"ng/ml", "ug/l"},
};

// Tells a unit from other bracketed remarks: "(mg/dl)" is kept, "(fasting)" is passed over.
constexpr char UnitMark = '/';
// Any opener pairs with any closer, so "(mg/dl]" is read as well.
constexpr std::string_view Openers = "([";
constexpr std::string_view Closers = ")]";

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using text::LowerAscii;
using text::Trim;

// With `whole` the text must be the spelling and nothing else; without it the spelling may stand
// anywhere in the text. Only the spelling is lowered here, so the caller must pass text that is
// already lower case, or a match is missed.
bool NamesUnit(std::string_view unit, std::string_view lowerText, bool whole) {
    auto matches = [&](std::string_view spelling) {
        const std::string lower = LowerAscii(spelling);
        return whole ? lowerText == lower : lowerText.find(lower) != std::string_view::npos;
    };
    if (matches(unit)) return true;
    return std::any_of(std::begin(Spellings), std::end(Spellings),
                       [&](const UnitSpelling& s) { return s.unit == unit && matches(s.spelling); });
}

// The bracketed texts of a header that hold a '/', outermost brackets only.
std::vector<std::string_view> BracketedUnits(std::string_view header) {
    // The results are views into the header's characters, so they hold only as long as those do. A
    // bracket that is never closed yields nothing.
    std::vector<std::string_view> units;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t k = 0; k < header.size(); ++k) {
        const char c = header[k];
        if (Openers.find(c) != std::string_view::npos) {
            if (depth++ == 0) start = k + 1;
        } else if (Closers.find(c) != std::string_view::npos && depth > 0 && --depth == 0) {
            // Reached only when a closer ends the outermost bracket. The depth is tested before it
            // is decremented, so a stray closer cannot take it below zero and spoil the brackets
            // after it.
            const std::string_view inside = header.substr(start, k - start);
            if (inside.find(UnitMark) != std::string_view::npos) units.push_back(Trim(inside));
        }
    }
    return units;
}

// Whether a unit text is one of another quantity's, with other units than this one's.
bool NamedByAnother(const QuantityRule& rule, std::string_view unit) {
    // Quantities are told apart by their first unit, not by name: insulin and specific insulin are
    // both in pmol/l, so a unit of one is not foreign to the other.
    return std::any_of(std::begin(QuantityRules), std::end(QuantityRules), [&](const QuantityRule& other) {
        return other.firstUnit != rule.firstUnit && ValueUnitNamed(other, unit);
    });
}

// Whether the lower-case text holds a spelling of one of the quantity's units.
bool HoldsUnitOf(const QuantityRule& rule, std::string_view lowerText) {
    // A substring search, for headers without bracketed units; NamedByAnother is the whole-text
    // counterpart for bracketed ones.
    const std::vector<NamedValueUnit> units = ValueUnitsOf(rule.quantity);
    return std::any_of(units.begin(), units.end(),
                       [&](const NamedValueUnit& u) { return NamesUnit(u.text, lowerText, false); });
}

// The unit a header's words name without brackets: the one of the quantity's
// units whose spelling it holds, none when it holds several.
HeaderUnit UnitInWords(const QuantityRule& rule, std::string_view header) {
    const std::string lower = LowerAscii(header);
    std::optional<ValueUnit> named;
    for (const NamedValueUnit& u : ValueUnitsOf(rule.quantity)) {
        if (!NamesUnit(u.text, lower, false)) continue;
        // Two units, as in "glucose mmol/l or mg/dl", settle nothing, so neither is taken just for
        // coming first.
        if (named) return {};
        named = u.unit;
    }
    if (named) return {named, false, {}};
    // Other quantities are looked at only once none of this one's units was found, so a header
    // holding both kinds counts as this quantity's. No unit text is returned, which makes
    // ChooseColumnUnit pick the message without a unit in it.
    for (const QuantityRule& other : QuantityRules)
        if (other.quantity != rule.quantity && other.firstUnit != rule.firstUnit && HoldsUnitOf(other, lower))
            return {std::nullopt, true, {}};
    return {};
}

// The accepted range in a scaled unit: the first unit's bounds with the
// decimal point moved (0.2-3.5 nmol/l is 200-3500 pmol/l).
RangeBounds ScaledBounds(const QuantityRule& rule, ValueUnit unit, char decimalSeparator) {
    // The power of ten leads from the scaled unit to the first, so the bounds take the opposite
    // sign: for pmol/l with -3, the point of 0.2 moves three places right to 200, and 3.5 becomes
    // 3500.
    const std::string separator(1, decimalSeparator);
    return {FactorText(MoveDecimalPoint(rule.lower, -unit.tenPower), separator),
            FactorText(MoveDecimalPoint(rule.upper, -unit.tenPower), separator)};
}

std::string RangeProblem(const ColumnUnit& column, char decimalSeparator, const TextLanguage& texts) {
    const QuantityRule& rule = *column.rule;
    // Without bounds to show, the message falls back to the pattern that names only the quantity.
    const std::optional<RangeBounds> bounds = ColumnRangeBounds(column, decimalSeparator);
    if (!bounds) return FormatText(texts(OutOfRangePattern), {{"quantity", texts(rule.batchName)}});
    const auto isolated = [&](std::string_view text) { return IsolatedFor(texts.language, text); };
    return FormatText(texts(OutOfRangeBoundsPattern), {{"quantity", texts(rule.batchName)},
                                                       {"low", isolated(bounds->lower)},
                                                       {"high", isolated(bounds->upper)},
                                                       {"unit", isolated(ValueUnitText(rule, column.unit))}});
}

std::string NotANumberText(const QuantityRule& rule, const TextLanguage& texts) {
    return NotANumberStatus(texts(rule.batchName), texts);
}

std::string CensoredProblem(const QuantityRule& rule, const CensoredValue& value, const TextLanguage& texts) {
    const CensoredValue shown{value.side, IsolatedFor(texts.language, value.shown)};
    return CensoredStatusFrom(texts(CensoredStatusPattern(value.side)), texts(rule.batchName), shown);
}

// A refused cell carries no value, so its number cannot slip into a calculation.
CellCheck Problem(CellStatus status, std::string text) {
    return {status, std::nullopt, std::move(text)};
}

}  // namespace

// The column's rule must be set, as it is dereferenced unchecked. A scaled unit's bounds come from
// its power of ten alone; the column's factor matters only for the others.
std::optional<RangeBounds> ColumnRangeBounds(const ColumnUnit& column, char decimalSeparator) {
    const QuantityRule& rule = *column.rule;
    if (column.unit.IsScaled()) return ScaledBounds(rule, column.unit, decimalSeparator);
    return AcceptedBoundTexts(rule.quantity, column.unit.unit, column.factor, std::string(1, decimalSeparator));
}

std::optional<Unit> UnitNamed(const QuantityRule& rule, std::string_view text) {
    const std::optional<ValueUnit> named = ValueUnitNamed(rule, text);
    // A scaled unit gives nothing even when it is recognised: a plain Unit has no place for the
    // power of ten, and dropping it would put values off by that power. Callers that can handle
    // scaled units use ValueUnitNamed.
    if (!named || named->IsScaled()) return std::nullopt;
    return named->unit;
}

std::optional<Unit> UnitNamed(Quantity quantity, std::string_view text) {
    return UnitNamed(RuleFor(quantity), text);
}

std::optional<ValueUnit> ValueUnitNamed(const QuantityRule& rule, std::string_view text) {
    // Surrounding blanks and letter case are ignored, but the rest must match whole: " MG/DL "
    // names a unit, "mg/dl fasting" does not.
    const std::string lower = LowerAscii(Trim(text));
    for (const NamedValueUnit& u : ValueUnitsOf(rule.quantity))
        if (NamesUnit(u.text, lower, true)) return u.unit;
    return std::nullopt;
}

std::optional<ValueUnit> ValueUnitNamed(Quantity quantity, std::string_view text) {
    return ValueUnitNamed(RuleFor(quantity), text);
}

std::vector<std::string_view> UnitSpellings(const QuantityRule& rule) {
    const std::vector<NamedValueUnit> units = ValueUnitsOf(rule.quantity);
    std::vector<std::string_view> spellings;
    for (const NamedValueUnit& u : units) spellings.push_back(u.text);
    // The quantity's own unit texts come first, then the further spellings in table order; this is
    // the order the messages list them in.
    for (const UnitSpelling& s : Spellings)
        if (std::any_of(units.begin(), units.end(), [&](const NamedValueUnit& u) { return s.unit == u.text; }))
            spellings.push_back(s.spelling);
    return spellings;
}

std::string UnitSpellingList(const QuantityRule& rule) {
    std::string list;
    for (const std::string_view spelling : UnitSpellings(rule)) {
        if (!list.empty()) list += ", ";
        list += spelling;
    }
    return list;
}

HeaderUnit UnitInHeader(const QuantityRule& rule, std::string_view header) {
    const std::vector<std::string_view> units = BracketedUnits(header);
    // Bracketed units take precedence over the words: "Glucose mg/dl (mmol/l)" is read as mmol/l.
    // A header whose brackets hold no '/' still has its words searched.
    if (units.empty()) return UnitInWords(rule, header);
    std::optional<ValueUnit> agreed;
    for (const std::string_view text : units) {
        const std::optional<ValueUnit> unit = ValueUnitNamed(rule, text);
        // Every bracketed unit must be known and mean the same unit; the first that fails ends the
        // search and is the one reported. Units are compared, not texts, so "(µU/ml) [mU/l]"
        // agrees while "(mmol/l) [mg/dl]" fails on "mg/dl". Only an unrecognised text can count as
        // foreign.
        if (!unit || (agreed && *agreed != *unit))
            return {std::nullopt, !unit && NamedByAnother(rule, text), std::string(text)};
        agreed = unit;
    }
    return {agreed, false, std::string(units.front())};
}

ColumnUnitChoice ChooseColumnUnit(const QuantityRule& rule, std::optional<ValueUnit> given, std::string_view header,
                                  std::string_view unitArgument, const TextLanguage& texts) {
    const HeaderUnit named = UnitInHeader(rule, header);
    // One set of values serves all the patterns, each using the placeholders it names. The unit in
    // a refusal is only a filler: the text marks the refusal, and it is empty when a unit was
    // chosen.
    const auto refused = [&](std::string_view pattern, std::string_view unit, std::string_view givenUnit) {
        const auto isolated = [&](std::string_view text) { return IsolatedFor(texts.language, text); };
        return ColumnUnitChoice{Unit::First, false,
                                FormatText(texts(pattern), {{"column", header},
                                                            {"unit", isolated(unit)},
                                                            {"quantity", texts(rule.batchName)},
                                                            {"units", isolated(UnitSpellingList(rule))},
                                                            {"option", unitArgument},
                                                            {"given", isolated(givenUnit)}})};
    };
    // Comes before the given unit is considered, so an argument cannot override a header that
    // names another quantity's unit.
    if (named.foreignOnly)
        return refused(named.found.empty() ? ForeignUnitPattern : ForeignNamedUnitPattern, named.found, {});
    // Here a given unit does help: it says what a header text that could not be read means.
    if (named.Unknown() && !given) return refused(UnknownUnitPattern, named.found, {});
    if (given && named.unit && *given != *named.unit)
        return refused(ContradictedUnitPattern, ValueUnitText(rule, *named.unit), ValueUnitText(rule, *given));
    // The given unit wins, then the header's, then the first unit. The flag is true only when
    // neither source named one and the first unit is an assumption.
    return {given.value_or(named.unit.value_or(Unit::First)), !given && !named.unit, {}};
}

std::string ConversionStep(const ColumnUnit& column) {
    if (column.unit == ValueUnit(Unit::First)) return {};
    if (!column.unit.IsScaled()) return "\u00d7 " + FactorText(column.factor);
    // A scaled unit moves the decimal point: "÷ 1000", or "× 1000" the other way.
    const int places = column.unit.tenPower;
    // The sign picks the symbol and the size gives the number, so -3 reads "÷ 1000" rather than "×
    // 0.001".
    return (places < 0 ? "\u00f7 " : "\u00d7 ") + FactorText(MoveDecimalPoint(1.0, std::abs(places)));
}

std::string ConversionText(const ColumnUnit& column, const TextLanguage& texts) {
    if (column.unit == ValueUnit(Unit::First)) return {};
    const QuantityRule& rule = *column.rule;
    // For glucose in mg/dl with factor 0.0555, the part after the name reads "mg/dl × 0.0555 →
    // mmol/l".
    return std::string(texts(rule.batchName)) + ": " + std::string(ValueUnitText(rule, column.unit)) + " " +
           ConversionStep(column) + " \u2192 " + std::string(rule.firstUnit);
}

std::optional<double> ParseCell(std::string_view cell, char decimalSeparator) {
    return ParseDecimal(cell, CellNumber(decimalSeparator));
}

void AppendFixed(std::string& out, double value, int decimals, char decimalSeparator) {
    // The length of 1 is needed because a lone char has no terminating zero.
    out += format::FormatFixed(value, decimals, std::string_view(&decimalSeparator, 1));
}

CellCheck CheckCellValue(double value, const ColumnUnit& column, char decimalSeparator, bool checkRange,
                         const TextLanguage& texts) {
    const QuantityRule& rule = *column.rule;
    // Must come first: a censored reading arrives as a mark within the double itself, and the
    // checks below would treat it as an ordinary input.
    if (const std::optional<CensoredValue> censored = CensoredFromMark(value))
        return Problem(CellStatus::Censored, CensoredProblem(rule, *censored, texts));
    // Only infinities stop here. NaN goes on to CheckInput, as it is what CheckCell passes for an
    // empty cell.
    if (std::isinf(value)) return Problem(CellStatus::NotANumber, NotANumberText(rule, texts));
    // Two steps: InQuantityUnit first undoes the power of ten (500 pmol/l of C-peptide becomes 0.5
    // nmol/l), then CheckInput applies the column's factor. The range is therefore checked on the
    // converted value.
    const CheckedInput checked =
        CheckInput(rule.quantity, column.unit.unit, InQuantityUnit(column.unit, value), column.factor);
    switch (checked.status) {
        case InputStatus::Missing:
            return Problem(CellStatus::Missing, MissingStatus(texts(rule.batchName), texts));
        case InputStatus::OutOfRange:
            // With the range check off, an out-of-range value leaves the switch and is returned
            // below as usable.
            if (checkRange) return Problem(CellStatus::OutOfRange, RangeProblem(column, decimalSeparator, texts));
            break;
        case InputStatus::Usable:
            break;
    }
    return {CellStatus::Usable, checked.firstUnitValue, {}};
}

std::string MissingStatus(std::string_view name, const TextLanguage& texts) {
    return FormatText(texts(MissingPattern), {{"quantity", name}});
}

std::string NotANumberStatus(std::string_view name, const TextLanguage& texts) {
    return FormatText(texts(NotANumberPattern), {{"quantity", name}});
}

CellCheck CheckCell(std::string_view cell, const ColumnUnit& column, char decimalSeparator, bool checkRange,
                    const TextLanguage& texts) {
    // An empty or blank cell takes the same path as a missing number, so both get the same status.
    if (Trim(cell).empty()) return CheckCellValue(NaN, column, decimalSeparator, checkRange, texts);
    const std::optional<double> number = ParseCell(cell, decimalSeparator);
    if (!number) {
        // Tried only after the plain parse has failed, so a cell that reads as a number is never
        // taken for a censored one here.
        if (const std::optional<CensoredValue> censored = CensoredCell(cell))
            return Problem(CellStatus::Censored, CensoredProblem(*column.rule, *censored, texts));
        // A point in a decimal-comma file, or the other way round, says so.
        const char other = decimalSeparator == ',' ? '.' : ',';
        // The second parse only explains the failure; its number is not used. With '.' as the
        // separator, a failed "5,6" that parses with ',' gets the hint "(decimal separator '.')",
        // naming the separator in force, not the cell's. The test is whether a number was read, so
        // a zero counts too.
        const bool otherSeparator = cell.find(other) != std::string_view::npos && ParseCell(cell, other);
        const std::string separator(1, decimalSeparator);
        return Problem(CellStatus::NotANumber,
                       NotANumberText(*column.rule, texts) +
                           (otherSeparator ? FormatText(texts(OtherSeparatorPattern), {{"separator", separator}})
                                           : std::string()));
    }
    return CheckCellValue(*number, column, decimalSeparator, checkRange, texts);
}

}  // namespace vemra::rules
