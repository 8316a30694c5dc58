// An .xlsx output of `vemra batch`, written row by row in the writer's
// constant-memory mode and put in place as the CSV output is.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BatchOutput.h"
#include "WorkbookReader.h"
#include "engine/rules/Summary.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace vemra::batch {

// True for an output name that asks for a workbook (.xlsx); throws
// cli::UsageError for one that asks for a workbook we do not write (.ods, .xls).
bool WritesWorkbook(const std::string& output);

// The writing library and its version, for the record of a run.
std::string WriterVersion();

class XlsxOutput {
public:
    // `withSummary` adds the Summary sheet after the About sheet.
    XlsxOutput(const std::string& path, bool withSummary);
    ~XlsxOutput();
    XlsxOutput(const XlsxOutput&) = delete;
    XlsxOutput& operator=(const XlsxOutput&) = delete;

    // The results sheet's cells, row by row; `decimals` >= 0 gives a number
    // the format with that many decimals.
    void WriteCell(std::size_t column, const workbook::Cell& cell, int decimals = -1);
    void WriteHeaderCell(std::size_t column, const std::string& text);
    void EndRow();
    // The About sheet: a caption and its value on each line.
    void WriteAbout(const std::vector<std::pair<std::string, std::string>>& lines);
    // The Summary sheet: the table's heading, then a line per measure or
    // status, the group's value first when `groupColumn` names one.
    void WriteSummary(const std::vector<rules::SummaryRow>& table, const std::string& groupColumn);
    // Closes the workbook and puts it in place. Throws std::runtime_error.
    void Commit();

private:
    lxw_format* DateFormat(const std::string& code);
    lxw_format* DecimalsFormat(int decimals);
    void Check(int error, const char* what);
    void Widen(std::size_t column, std::size_t width);

    OutputTarget target_;
    std::string shownName_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* results_ = nullptr;
    lxw_worksheet* about_ = nullptr;
    lxw_worksheet* summary_ = nullptr;
    lxw_format* bold_ = nullptr;
    lxw_format* statistic_ = nullptr;
    std::vector<std::pair<std::string, lxw_format*>> dateFormats_;
    std::vector<lxw_format*> decimalFormats_;
    std::vector<std::size_t> widths_;
    std::uint32_t row_ = 0;
};

}  // namespace vemra::batch
