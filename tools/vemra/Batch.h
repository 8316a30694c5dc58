// `vemra batch`: a cohort's CSV in, the same rows out with %B, %S, IR and a
// status appended, computed on every core and written in input order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ForwardCache.h"
#include "engine/rules/CellRules.h"
#include "engine/rules/Language.h"
#include "engine/rules/Quantities.h"
#include "engine/rules/ResultText.h"

namespace vemra::batch {

// The quantities, their units, default factors, accepted ranges and how a
// cell reads are the calculator's own.
using rules::AppendFixed;
using rules::CellCheck;
using rules::CheckCell;
using rules::ColumnUnit;
using rules::HeaderUnit;
using rules::HormoneNamed;
using rules::KindOf;
using rules::NoSolutionStatus;
using rules::ParseCell;
using rules::Quantity;
using rules::QuantityRule;
using rules::RuleFor;
using rules::StatusOk;
using rules::Unit;
using rules::UnitInHeader;
using rules::UnitNamed;
using rules::UnitText;

struct BatchOptions {
    std::string input;   // empty or "-": standard input
    std::string output;  // empty or "-": standard output
    std::string sheet;   // a workbook's sheet by name or number; empty: the first
    bool reverse = false;
    Quantity hormone = Quantity::Insulin;
    std::string glucoseColumn;  // empty: the usual header names
    std::string hormoneColumn;
    std::string percentBColumn;
    std::string percentSColumn;
    std::optional<rules::ValueUnit> glucoseUnit;  // empty: from the header, else the first unit
    std::optional<rules::ValueUnit> hormoneUnit;
    double insConv = RuleFor(Quantity::Insulin).defaultFactor;
    double specInsConv = RuleFor(Quantity::SpecificInsulin).defaultFactor;
    double cPepConv = RuleFor(Quantity::CPeptide).defaultFactor;
    char delimiter = 0;                    // 0: detected from the header line
    std::optional<char> decimalSeparator;  // empty: comma in a semicolon file, else point
    bool anyRange = false;
    int jobs = 0;  // 0: one per core this process may use
    std::string plot;
    bool progress = true;     // only ever shown on a terminal
    bool summary = false;     // the results summed up on standard error after the run
    std::string groupColumn;  // one summary block per value of this column; empty: one block
    rules::Language language = rules::Language::English;  // of messages and notes
    rules::TextLanguage statuses;                         // of the output's statuses: English unless --lang
};

// Throws cli::UsageError, in `language`, for anything it cannot use. The
// statuses are in `given`, English without it.
BatchOptions ParseBatchOptions(const std::vector<std::string_view>& args,
                               rules::Language language = rules::Language::English,
                               std::optional<rules::Language> given = std::nullopt);

// The input as messages name it: its path, or "standard input" in the language.
std::string InputName(const BatchOptions& options);

// The factor of a hormone's second unit as the options set it.
double FactorFor(const BatchOptions& options, Quantity quantity);

}  // namespace vemra::batch
