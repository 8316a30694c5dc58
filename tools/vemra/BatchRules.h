// How vemra batch applies the calculator's rules to one row of a cohort:
// unit spellings, how a cell reads as a number, why a cell gives no value
// and how results are shown.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Engine.h"
#include "engine/rules/Quantities.h"
#include "engine/rules/ResultText.h"

namespace vemra::batch {

// The quantities, their units, default factors and accepted ranges are the
// calculator's own.
using rules::HormoneNamed;
using rules::KindOf;
using rules::Quantity;
using rules::QuantityRule;
using rules::RuleFor;
using rules::UnitText;

// 0 for the first unit, 1 for the second, nothing when the text names neither.
// Accepts the usual spellings (µU/ml, uU/ml, mU/l; any letter case).
std::optional<int> UnitIndex(const QuantityRule& rule, std::string_view text);
// The unit a column header names in its text ("Glucose (mg/dl)"): 0 or 1,
// ForeignUnit when it names only a unit of another quantity (C-peptide in
// pmol/l), nothing when it names none or both.
inline constexpr int ForeignUnit = -1;
std::optional<int> UnitInHeader(const QuantityRule& rule, std::string_view header);
// How one quantity's column is read: unit and factor.
struct ColumnUnit {
    const QuantityRule* rule;
    int unit = 0;
    double factor;
    double ToFirstUnit(double value) const { return unit == 0 ? value : value * factor; }
};

// A cell as a decimal number: optional sign, digits with at most one decimal
// separator, at least one digit, blanks around allowed. Nothing otherwise.
std::optional<double> ParseCell(std::string_view cell, char decimalSeparator);

// `decimals` decimals, rounded half away from zero on the value's 15
// significant digits, at least one digit before the separator, no "-0.0".
void AppendFixed(std::string& out, double value, int decimals, char decimalSeparator);
inline void AppendOneDecimal(std::string& out, double value, char decimalSeparator) {
    AppendFixed(out, value, 1, decimalSeparator);
}

// Why a cell gives no value: "glucose missing", "insulin not a number",
// "insulin out of range 20-400 pmol/l" (bounds in the column's unit), or
// nothing when the value is usable. `checkRange` false skips the range.
struct CellCheck {
    std::optional<double> firstUnitValue;
    std::string problem;
};
CellCheck CheckCell(std::string_view cell, const ColumnUnit& column, char decimalSeparator, bool checkRange);

// The status texts of a row.
using rules::NoSolutionStatus;
using rules::StatusOk;

// %B and %S of one forward calculation, or the engine's code.
struct ForwardOutcome {
    int code;
    double percentB;
    double percentS;
};

// Engine results of exact inputs, shared by the workers: cohorts repeat the
// same lab values many times, and each pair then costs one calculation.
// Sized to hold every pair a cohort reported at the labs' finest precision can
// hold (glucose by 0.1 mmol/l times insulin by 0.1 pmol/l: 221 x 3801 pairs),
// 32 bytes a pair in memory that is touched only where pairs land; safe to use
// from several threads.
class ForwardCache {
public:
    ForwardCache();
    ~ForwardCache();
    ForwardCache(const ForwardCache&) = delete;
    ForwardCache& operator=(const ForwardCache&) = delete;
    // The engine's answer for these inputs, calculated in `state` when not remembered.
    ForwardOutcome Calculate(EngineState& state, double glucose, double hormone, HormoneKind kind);
    std::uint64_t Hits() const;

private:
    struct Entry;
    struct Stripe;
    struct FreeEntries {
        void operator()(Entry* entries) const;
    };
    std::unique_ptr<Entry[], FreeEntries> entries_;
    std::unique_ptr<Stripe[]> stripes_;
};

}  // namespace vemra::batch
