// How `vemra batch` reads a cohort's header: which columns hold the inputs,
// in which units, and how the output's rows are laid out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Batch.h"
#include "Csv.h"

namespace vemra::batch {

// Everything a worker needs to turn a data row into its output line.
struct Layout {
    std::size_t headerWidth = 0;
    std::size_t firstColumn = 0;   // glucose, or %B with --reverse
    std::size_t secondColumn = 0;  // the hormone, or %S
    ColumnUnit glucose{};
    ColumnUnit hormone{};
    bool reverse = false;
    bool checkRange = true;
    bool checkUtf8 = false;  // the input is UTF-8: a value cell that is not gets a status
    char delimiter = ',';
    char decimal = '.';
    std::string lineEnd = "\n";
    bool collectPoints = false;
    bool summary = false;                  // each row's status and results are kept for the summary
    std::optional<std::size_t> groupBy;    // the column whose values group the summary
    std::vector<std::string> conversions;  // the conversions applied: "insulin: µU/ml × 6.945 → pmol/l"
    std::vector<std::string> notes;        // what the run tells once on standard error
    rules::Language language = rules::Language::English;  // of the notes and messages
    rules::TextLanguage statuses;                         // of the rows' statuses
};

// Columns, units and separators from the options and the header record.
// Throws csv::CsvError naming the header's line when a column is missing or
// found twice, and cli::UsageError when the options contradict the header.
Layout MakeLayout(const BatchOptions& options, csv::Reader& reader, const csv::RecordBlock& header);

// The same from the header's names alone, for a header that is no CSV line
// (a workbook's row `line`); delimiter, decimal separator and line end stay
// those of CSV output.
Layout MakeLayout(const BatchOptions& options, const std::vector<std::string>& names, std::uint64_t line);

// What an input without a header line is told, in the language.
std::string EmptyInput(rules::Language language);

// The names of the columns that the run appends.
const std::vector<std::string>& ResultColumnNames(bool reverse);

// The output's header line: the input's header with the result columns appended.
std::string HeaderLine(const csv::RecordBlock& header, const Layout& layout);

}  // namespace vemra::batch
