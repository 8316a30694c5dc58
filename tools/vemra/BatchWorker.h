// The rows of `vemra batch` in blocks, and the worker that turns a block's
// data rows into output lines. Each worker thread has a RowWorker of its own
// (its engine work area); the result cache is shared.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BatchColumns.h"
#include "Csv.h"
#include "engine/rules/Summary.h"

namespace vemra::batch {

// How many rows got one status text, and the engine's code behind it (0 when
// the engine did not fail).
struct StatusTally {
    std::uint64_t count = 0;
    int code = ResultOk;
};

// What the summary needs of one row.
struct SummaryEntry {
    std::string group;
    std::string status;
    double results[3];  // %B, %S, IR; NaN where there is none
};

// Consecutive data rows of the input and what the worker made of them.
struct Block {
    std::uint64_t sequence = 0;  // the block's place in the input
    csv::RecordBlock records;
    std::string out;
    std::map<std::string, StatusTally> statusCounts;
    std::vector<std::pair<double, double>> points;  // (%B, %S) of rows with results
    std::vector<SummaryEntry> summary;              // with --summary: every row, in order
    std::uint64_t inputBytes = 0;
};

// One worker's engine: its own work area, and the results all workers share.
class RowWorker {
public:
    RowWorker(const Layout& layout, ForwardCache& cache) : layout_(layout), cache_(cache) {}

    // Fills the block's output lines, status counts and points from its records.
    void Process(Block& block);

    // A row whose input cells were read elsewhere (a workbook's): its status,
    // with the result texts in Results() and its point added to `points`.
    std::string ForwardChecked(const CellCheck& glucose, const CellCheck& hormone,
                               std::vector<std::pair<double, double>>& points);
    std::string ReverseValues(double percentB, double percentS, std::vector<std::pair<double, double>>& points);
    const std::vector<std::string>& Results() const { return results_; }
    int EngineCode() const { return engineCode_; }
    // Forgets the row before: its results, its code and its values.
    void StartRow();
    // What the summary keeps of the row in hand.
    SummaryEntry SummaryOf(std::string_view group, const std::string& status) const {
        return {std::string(group), status, {values_[0], values_[1], values_[2]}};
    }

private:
    void ProcessRow(Block& block, std::size_t r);
    std::size_t ResultColumns() const { return layout_.reverse ? 4 : 3; }
    bool ExtraFieldsEmpty(const csv::RecordBlock& records, std::size_t r);
    std::optional<std::string> NotUtf8Problem(std::string_view cell, std::string_view name) const;
    CellCheck CheckValueCell(std::string_view cell, const ColumnUnit& column) const;
    std::string Forward(const csv::RecordBlock& records, std::size_t r, Block& block);
    std::string Reverse(const csv::RecordBlock& records, std::size_t r, Block& block);
    std::string NoSolution(int code);
    void AddResult(double value, int decimals);

    const Layout& layout_;
    EngineState state_{};
    ForwardCache& cache_;
    std::string scratch_;
    std::vector<std::string> results_;
    int engineCode_ = ResultOk;  // of the row in hand
    double values_[3];           // %B, %S, IR of the row in hand, NaN where there is none
};

// What a whole run read: its rows and how many got each status.
struct RunTotals {
    std::uint64_t rows = 0;
    std::map<std::string, StatusTally> statusCounts;
    rules::CohortSummary summary;  // with --summary

    // One block's rows, in input order, with their status counts and summary entries.
    void Add(std::uint64_t blockRows, const std::map<std::string, StatusTally>& blockCounts,
             const std::vector<SummaryEntry>& blockSummary);
};

// The run's summary on standard error; `read` ends its first line with what
// was read: the encoding of a text file, a workbook's sheet and header row.
// The summary's words are in `language`; the statuses are as the rows have them.
void PrintSummary(const RunTotals& totals, double seconds, rules::Language language, const std::string& read = {});

// With --summary: the run's summary table on standard error, after the
// run's own summary; `groupColumn` names the column that groups it, if any.
void PrintResultSummary(const std::vector<rules::SummaryRow>& table, const Layout& layout,
                        std::string_view groupColumn);

// How many workers a run starts: --jobs, else one per core but the reader's.
int WorkerCount(const BatchOptions& options);

}  // namespace vemra::batch
