// Whole columns through the engine, for the Python and R packages: every row
// is read, checked and calculated exactly as `vemra batch` does it (units,
// factors, accepted ranges, status texts, the digits shown), and the rows are
// shared out over every core. Each row is independent of the others, so the
// results do not depend on how many threads ran.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Engine.h"
#include "engine/rules/CellRules.h"
#include "engine/rules/Language.h"
#include "engine/rules/Quantities.h"

namespace vemra::columns {

// A row whose input cannot be used gets a code of the engine's header:
// ResultInputMissing (NaN or NA), ResultInputOutOfRange (outside the accepted
// range, or a lab's text for a value outside its measuring range, such as
// "<20" or "HI") or ResultInvalidInput (infinite, or a text that is no number).

// The row code of a value that the cell check refused.
std::int32_t ProblemCode(rules::CellStatus status);

// Statuses and the texts of ArgumentError are in the language a call names
// (English unless it names one); numbers in them keep the point.

// A caller's mistake that concerns the whole call (unknown unit, bad factor).
class ArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Asked now and then, on the thread that called, while the rows run: true
// stops them (the user pressed Ctrl-C). Rows not yet begun are left undone
// and the call throws Interrupted once every thread has stopped.
using StopCheck = std::function<bool()>;

class Interrupted : public std::runtime_error {
public:
    Interrupted() : std::runtime_error("interrupted") {}
};

// The distinct status texts of one call; a row holds the index of its text.
// Index 0 is "ok".
class StatusTable {
public:
    StatusTable();
    int Index(const std::string& text);
    const std::vector<std::string>& Texts() const { return texts_; }

private:
    std::vector<std::string> texts_;
    std::unordered_map<std::string, int> index_;
};

// How the two values of every row are read.
struct ForwardSetup {
    rules::Quantity hormone = rules::Quantity::Insulin;
    rules::ValueUnit glucoseUnit = rules::Unit::First;
    rules::ValueUnit hormoneUnit = rules::Unit::First;
    double hormoneFactor = 0;  // 0: the hormone's default factor; used for its second unit only
    bool checkRanges = true;
    bool rounded = true;                                  // IR to one decimal, as shown; else 100 / %S
    int threads = 0;                                      // 0: every core this process may use
    StopCheck stopRequested;                              // none: the rows always run to the end
    rules::Language language = rules::Language::English;  // of the status texts
};

// Outputs, one element per row. NaN where the row has no result.
struct ForwardRows {
    double* percentB;
    double* percentS;
    double* ir;
    std::int32_t* code;
    std::int32_t* status;
};

struct ReverseRows {
    double* glucose;
    double* insulin;
    double* specificInsulin;
    double* cPeptide;
    std::int32_t* code;
    std::int32_t* status;
};

// Throws ArgumentError for a unit or factor it cannot use, Interrupted when
// the stop check asked to stop.
//
// Forward results are remembered for the whole process, in one memo that every
// call and thread shares (a fixed table, as batch's: 32 MB at most, keyed by
// the exact values after unit conversion and the hormone), so that a call that
// repeats the lab values of an earlier one (a notebook's second call, a Dask
// worker's next partition) finds them. The environment variable VEMRA_MEMO=off,
// read at each call, turns it off: every row is then calculated afresh.
void Forward(const ForwardSetup& setup, const double* glucose, const double* hormone, std::size_t n,
             const ForwardRows& out, StatusTable& statuses);
void Reverse(const double* percentB, const double* percentS, std::size_t n, int threads, const ReverseRows& out,
             StatusTable& statuses, const StopCheck& stopRequested = {},
             rules::Language language = rules::Language::English);

// The language a caller's tag names ("de", "de-AT", "zh_CN", "en");
// ArgumentError, which lists the tags, for one that names none of ours.
rules::Language LanguageNamed(std::string_view tag);

// The hormone that a name as `vemra batch --hormone` takes names ("insulin",
// "specific-insulin", "c-peptide"); nothing for another name.
std::optional<rules::Quantity> HormoneNamed(std::string_view name);
// The valid hormone names, for messages.
std::string HormoneNames(rules::Language language = rules::Language::English);
// Why a hormone's name is refused: "unknown hormone kind 'x'; use ...".
std::string HormoneRefusal(std::string_view name, rules::Language language = rules::Language::English);
// The unit of the quantity that a caller's number names: 0 the first, 1 the
// second, 2 on its scaled units (rules::ValueUnitsOf; 2 is C-peptide's
// pmol/l); ArgumentError for any other number.
rules::ValueUnit UnitNumbered(rules::Quantity quantity, int number,
                              rules::Language language = rules::Language::English);
// A unit of the quantity by name (any usual spelling, a scaled unit
// included); ArgumentError otherwise.
rules::ValueUnit UnitNamed(rules::Quantity quantity, std::string_view unit,
                           rules::Language language = rules::Language::English);
// The unit a column is read in: `unit` when the caller names one (any usual
// spelling), else the one its header names ("Glucose (mg/dl)"), else the
// first. ArgumentError for a unit the quantity does not have, a header unit
// that is none of the quantity's (unless `unit` says what it means), or a
// `unit` that the header contradicts; `argument` is how the caller names
// its unit.
rules::ValueUnit ColumnUnit(rules::Quantity quantity, std::string_view header, std::optional<std::string_view> unit,
                            std::string_view argument, rules::Language language = rules::Language::English);
// A text cell as vemra batch reads it, with `decimalSeparator` ('.' or ',')
// as its decimal separator: the number, NaN for a blank cell, the censored
// value's mark (rules::CensoredMark, a NaN that the rows tell from a missing
// value) for a lab's "<20" or "HI", +infinity for a text that is no number
// (also a number written with the other separator).
double ReadCell(std::string_view cell, char decimalSeparator = '.');
// The decimal separator that a caller's text names: "." or ",".
// ArgumentError, which names `argument` and both separators, otherwise.
char DecimalSeparatorNamed(std::string_view text, std::string_view argument,
                           rules::Language language = rules::Language::English);

}  // namespace vemra::columns
