// The row rules of `vemra batch`: a data row's output line is the row as it
// came, then the results (or empty fields) and the row's status.
#include "BatchWorker.h"

#include <algorithm>
#include <limits>

#include "engine/rules/FormatText.h"
#include "engine/rules/InsulinResistance.h"
#include "engine/rules/ShownDigits.h"
#include "engine/rules/TranslatedRules.h"
#include "platform/text/AsciiText.h"

namespace vemra::batch {
namespace {

// xgettext:python-brace-format
constexpr std::string_view NotUtf8Pattern = rules::N_("{quantity} not valid UTF-8");
// Marks a result the row did not produce, so that a calculated 0 stays distinct from no value.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// BlockReader clears only the records when it fills a block, so whatever an earlier use left in
// the outputs goes here; otherwise the writer would write and count those rows again.
void RowWorker::Process(Block& block) {
    block.out.clear();
    block.statusCounts.clear();
    block.points.clear();
    block.summary.clear();
    for (std::size_t r = 0; r < block.records.records.size(); ++r) ProcessRow(block, r);
}

// Counts are summed, but the code is copied: it belongs to the status text, and PrintSummary uses
// it to explain that status.
void RunTotals::Add(std::uint64_t blockRows, const std::map<std::string, StatusTally>& blockCounts,
                    const std::vector<SummaryEntry>& blockSummary) {
    rows += blockRows;
    for (const auto& [status, tally] : blockCounts) {
        StatusTally& total = statusCounts[status];
        total.count += tally.count;
        total.code = tally.code;
    }
    for (const SummaryEntry& row : blockSummary)
        summary.Add(row.group, row.status, row.results[0], row.results[1], row.results[2]);
}

// The worker keeps these members from row to row. Without the reset, a row with a missing cell
// would be tallied under the engine code of an earlier row and show its results.
void RowWorker::StartRow() {
    results_.clear();
    engineCode_ = ResultOk;
    std::fill(std::begin(values_), std::end(values_), NaN);
}

void RowWorker::ProcessRow(Block& block, std::size_t r) {
    const csv::RecordBlock& records = block.records;
    const std::size_t fields = records.FieldCount(r);
    // A short row is padded to the header's width so that the results line up under their columns:
    // with a header of 5 and a row of 3, three fields are copied and two delimiters added.
    const std::size_t kept = std::min(fields, layout_.headerWidth);
    block.out.append(records.RawFields(r, 0, kept));
    block.out.append(layout_.headerWidth - kept, layout_.delimiter);

    StartRow();
    std::string status;
    const bool extraFields = fields > layout_.headerWidth;
    // Surplus fields that hold anything may mean shifted columns, so such a row is not calculated
    // and its result fields stay empty.
    if (extraFields && !ExtraFieldsEmpty(records, r))
        status = "row has " + std::to_string(fields) + " fields, the header " + std::to_string(layout_.headerWidth);
    else
        status = layout_.reverse ? Reverse(records, r, block) : Forward(records, r, block);

    for (const std::string& result : results_) {
        block.out.push_back(layout_.delimiter);
        csv::AppendField(block.out, result, layout_.delimiter);
    }
    // Each result the row lacks becomes an empty field, which keeps the status in the same column
    // for calculated and failed rows alike.
    for (std::size_t k = results_.size(); k < ResultColumns(); ++k) block.out.push_back(layout_.delimiter);
    block.out.push_back(layout_.delimiter);
    csv::AppendField(block.out, status, layout_.delimiter);
    // Fields past the header's width are kept after the status, empty ones too.
    if (extraFields) {
        block.out.push_back(layout_.delimiter);
        block.out.append(records.RawFields(r, layout_.headerWidth, fields));
    }
    block.out.append(layout_.lineEnd);
    if (layout_.summary) {
        // A row too short to reach the group column counts under the empty group.
        const std::string_view group = layout_.groupBy && *layout_.groupBy < fields
                                           ? records.Field(r, *layout_.groupBy, scratch_)
                                           : std::string_view{};
        block.summary.push_back(SummaryOf(group, status));
    }
    StatusTally& tally = block.statusCounts[status];
    ++tally.count;
    // Still ResultOk unless NoSolution ran for this row, so cell problems carry no engine code.
    tally.code = engineCode_;
}

// Lets a row with mere trailing delimiters through: under a two-column header, "a;b;;" has four
// fields and is still calculated.
bool RowWorker::ExtraFieldsEmpty(const csv::RecordBlock& records, std::size_t r) {
    for (std::size_t k = layout_.headerWidth; k < records.FieldCount(r); ++k)
        if (!records.Field(r, k, scratch_).empty()) return false;
    return true;
}

// A value cell of a UTF-8 file that holds bytes of another encoding says so.
std::optional<std::string> RowWorker::NotUtf8Problem(std::string_view cell, std::string_view name) const {
    if (!layout_.checkUtf8 || csv::IsUtf8(cell)) return std::nullopt;
    return rules::FormatText(layout_.statuses(NotUtf8Pattern), {{"quantity", layout_.statuses(name)}});
}

// The encoding is tested before the number, so a wrongly encoded cell gets its own message.
// Callers tell failure by the empty firstUnitValue.
CellCheck RowWorker::CheckValueCell(std::string_view cell, const ColumnUnit& column) const {
    if (auto problem = NotUtf8Problem(cell, column.rule->batchName))
        return {rules::CellStatus::NotANumber, std::nullopt, std::move(*problem)};
    return CheckCell(cell, column, layout_.decimal, layout_.checkRange, layout_.statuses);
}

// Glucose is checked to the end before the next Field call, which may reuse scratch_. A row with
// two bad cells therefore reports glucose only.
std::string RowWorker::Forward(const csv::RecordBlock& records, std::size_t r, Block& block) {
    const CellCheck glucose = CheckValueCell(records.Field(r, layout_.firstColumn, scratch_), layout_.glucose);
    if (!glucose.firstUnitValue) return glucose.problem;
    const CellCheck hormone = CheckValueCell(records.Field(r, layout_.secondColumn, scratch_), layout_.hormone);
    if (!hormone.firstUnitValue) return hormone.problem;
    return ForwardChecked(glucose, hormone, block.points);
}

// Tests both checks again because the values are dereferenced below; a caller may pass failed ones
// and gets the first problem back.
std::string RowWorker::ForwardChecked(const CellCheck& glucose, const CellCheck& hormone,
                                      std::vector<std::pair<double, double>>& points) {
    if (!glucose.firstUnitValue) return glucose.problem;
    if (!hormone.firstUnitValue) return hormone.problem;
    const ForwardOutcome outcome = cache_.Calculate(state_, *glucose.firstUnitValue, *hormone.firstUnitValue,
                                                    KindOf(layout_.hormone.rule->quantity));
    if (outcome.code != ResultOk) return NoSolution(outcome.code);
    AddResult(outcome.percentB, rules::ResultDecimals);
    AddResult(outcome.percentS, rules::ResultDecimals);
    // The values are kept unrounded here, while results_ holds the rounded text.
    values_[0] = outcome.percentB;
    values_[1] = outcome.percentS;
    // With a %S of 0 the third value stays NaN and results_ ends after two entries, leaving
    // ProcessRow to pad the rest.
    if (outcome.percentS != 0) {
        values_[2] = rules::InsulinResistance(outcome.percentS);
        AddResult(values_[2], rules::ResultDecimals);
    }
    if (layout_.collectPoints) points.emplace_back(outcome.percentB, outcome.percentS);
    return std::string(StatusOk);
}

// The percentages get no range check here; a pair the engine cannot solve comes back as a code
// from ReverseValues.
std::string RowWorker::Reverse(const csv::RecordBlock& records, std::size_t r, Block& block) {
    double percent[2];
    const std::size_t columns[2] = {layout_.firstColumn, layout_.secondColumn};
    const char* names[2] = {"%B", "%S"};
    for (int k = 0; k < 2; ++k) {
        const std::string_view cell = records.Field(r, columns[k], scratch_);
        if (auto problem = NotUtf8Problem(cell, names[k])) return std::move(*problem);
        // Must precede ParseCell, which also gives nothing for a blank cell and would turn
        // "missing" into "not a number".
        if (text::Trim(cell).empty()) return rules::MissingStatus(names[k], layout_.statuses);
        const std::optional<double> value = ParseCell(cell, layout_.decimal);
        if (!value) return rules::NotANumberStatus(names[k], layout_.statuses);
        percent[k] = *value;
    }
    return ReverseValues(percent[0], percent[1], block.points);
}

std::string RowWorker::ReverseValues(double percentB, double percentS, std::vector<std::pair<double, double>>& points) {
    double outputs[4];
    const int code = CalcReverse(state_, percentB, percentS, outputs[0], outputs[1], outputs[2], outputs[3]);
    if (code != ResultOk) return NoSolution(code);
    // Outputs and SteadyStateDecimals share one order, so a change to either must be made in both.
    for (int k = 0; k < 4; ++k) AddResult(outputs[k], rules::SteadyStateDecimals[k]);
    // The point plotted is the pair read from the row, not the engine's outputs.
    if (layout_.collectPoints) points.emplace_back(percentB, percentS);
    return std::string(StatusOk);
}

// Records the code for the row's tally as well as wording the status, so engine failures must
// return through here.
std::string RowWorker::NoSolution(int code) {
    engineCode_ = code;
    return rules::NoSolutionStatus(layout_.statuses.language, code);
}

// Results appear in the output in the order of these calls. With one decimal and a decimal comma,
// 0.25 is added as "0,3".
void RowWorker::AddResult(double value, int decimals) {
    results_.emplace_back();
    AppendFixed(results_.back(), value, decimals, layout_.decimal);
}

}  // namespace vemra::batch
