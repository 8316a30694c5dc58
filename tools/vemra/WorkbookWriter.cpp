/*
 * Turns rows of cells into an .xlsx through libxlsxwriter, writing into the partial file that
 * target_ holds open. Header and data cells go into the results sheet at row_, which EndRow moves
 * on, while widths_ gathers how wide the columns must be. The About and Summary sheets count their
 * own rows. Failed cell writes become exceptions in Check. Commit comes last: it sets the widths,
 * closes the workbook and then commits the target; without it the destructor drops everything.
 */
#include "WorkbookWriter.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Cli.h"
#include "platform/text/AsciiText.h"

namespace vemra::batch {
namespace {

constexpr const char* ResultsSheet = "Results";
constexpr const char* AboutSheet = "About";
constexpr const char* SummarySheet = "Summary";
constexpr std::size_t MostCellCharacters = 32767;
constexpr std::size_t WidestColumn = 60;
constexpr double AboutCaptionWidth = 28;
constexpr double AboutValueWidth = 70;
constexpr double SummaryNameWidth = 44;
constexpr double SummaryNumberWidth = 10;
// The Summary sheet's columns after the group's, as the terminal's table has them.
constexpr const char* SummaryColumns[] = {"measure or status", "n", "median", "Q1", "Q3", "min", "max"};

// Only the name is lowered, so `ending` must be given in lower case.
bool EndsWith(const std::string& name, std::string_view ending) {
    return text::LowerAscii(name).ends_with(ending);
}

// Characters as a column shows them: UTF-8 continuation bytes are no characters.
std::size_t ShownWidth(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// At most the characters a cell holds, cut at a character's start.
std::string CellLimited(const std::string& text) {
    // The limit is applied to bytes, which are never fewer than the characters, so what is kept
    // fits a cell. 20,000 two-byte characters are 40,000 bytes: byte 32767 is a continuation byte,
    // the cut steps back to 32766, and 16,383 characters remain.
    if (text.size() <= MostCellCharacters) return text;
    std::size_t cut = MostCellCharacters;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

}  // namespace

bool WritesWorkbook(const std::string& output) {
    // The whole ending is compared, so "a.XLS" is refused while "a.xlsx" passes the loop. A name
    // with none of these endings gives false.
    for (const std::string_view refused : {".ods", ".xls", ".xlsm", ".xlsb", ".fods"})
        if (EndsWith(output, refused))
            throw cli::UsageError("batch does not write " + std::string(refused) +
                                  " files; write .xlsx or .csv, which both open in every spreadsheet program");
    return EndsWith(output, ".xlsx");
}

std::string WriterVersion() {
    return std::string("libxlsxwriter ") + LXW_VERSION;
}

XlsxOutput::XlsxOutput(const std::string& path, bool withSummary) : target_(path), shownName_(path) {
    lxw_workbook_options options{};
    // In this mode a row is flushed once a later one is begun and can't be written to again, so
    // rows must be written in ascending order on all sheets.
    options.constant_memory = LXW_TRUE;
    // The writer opens the file by name: this one is the output's partial file.
    const std::string partial = "/proc/self/fd/" + std::to_string(target_.Descriptor());
    // The path resolves only while target_ keeps its descriptor open, so the workbook has to be
    // closed before the target is committed.
    workbook_ = workbook_new_opt(partial.c_str(), &options);
    if (!workbook_) throw std::runtime_error("cannot create the output '" + path + "'");
    results_ = workbook_add_worksheet(workbook_, ResultsSheet);
    about_ = workbook_add_worksheet(workbook_, AboutSheet);
    // Without a summary the pointer stays null, which WriteSummary checks.
    if (withSummary) summary_ = workbook_add_worksheet(workbook_, SummarySheet);
    // Formats belong to the workbook and are freed with it; the pointers kept here and in the two
    // format caches are never freed singly.
    bold_ = workbook_add_format(workbook_);
    format_set_bold(bold_);
    statistic_ = workbook_add_format(workbook_);
    format_set_num_format(statistic_, std::string(rules::StatisticNumberFormat).c_str());
    worksheet_freeze_panes(results_, 1, 0);
}

XlsxOutput::~XlsxOutput() {
    // A workbook not committed is dropped; its partial file goes with the target.
    if (workbook_) lxw_workbook_free(workbook_);
}

void XlsxOutput::Check(int error, const char* what) {
    // row_ counts from 0, so index 1,048,576 is the first one refused.
    if (error == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
        throw std::runtime_error("the output '" + shownName_ + "' would pass a sheet's 1,048,576 rows; write .csv");
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(std::string("cannot write ") + what + " to '" + shownName_ +
                                 "': " + lxw_strerror(static_cast<lxw_error>(error)));
}

void XlsxOutput::Widen(std::size_t column, std::size_t width) {
    // Columns skipped so far get width 0. A text of 80 characters counts as 60, so one long cell
    // can't stretch its column further.
    if (widths_.size() <= column) widths_.resize(column + 1, 0);
    widths_[column] = std::max(widths_[column], std::min(width, WidestColumn));
}

// One format per distinct code, found again by a linear search, so a long column of dates adds a
// single format to the workbook.
lxw_format* XlsxOutput::DateFormat(const std::string& code) {
    for (const auto& [known, format] : dateFormats_)
        if (known == code) return format;
    lxw_format* format = workbook_add_format(workbook_);
    format_set_num_format(format, code.c_str());
    dateFormats_.emplace_back(code, format);
    return format;
}

lxw_format* XlsxOutput::DecimalsFormat(int decimals) {
    // `decimals` must not be negative, as it becomes an index; WriteCell checks that. 0 gives the
    // code "0", 2 gives "0.00".
    const auto index = static_cast<std::size_t>(decimals);
    if (decimalFormats_.size() <= index) decimalFormats_.resize(index + 1, nullptr);
    if (!decimalFormats_[index]) {
        decimalFormats_[index] = workbook_add_format(workbook_);
        const std::string code = decimals == 0 ? "0" : "0." + std::string(index, '0');
        format_set_num_format(decimalFormats_[index], code.c_str());
    }
    return decimalFormats_[index];
}

void XlsxOutput::WriteHeaderCell(std::size_t column, const std::string& text) {
    const std::string limited = CellLimited(text);
    Check(worksheet_write_string(results_, row_, static_cast<lxw_col_t>(column), limited.c_str(), bold_), "a cell");
    Widen(column, ShownWidth(limited));
}

void XlsxOutput::WriteCell(std::size_t column, const workbook::Cell& cell, int decimals) {
    using workbook::CellKind;
    const auto col = static_cast<lxw_col_t>(column);
    switch (cell.kind) {
        case CellKind::Number: {
            lxw_format* format = decimals >= 0 ? DecimalsFormat(decimals) : nullptr;
            Check(worksheet_write_number(results_, row_, col, cell.number, format), "a cell");
            Widen(column, workbook::CellText(cell).size());
            break;
        }
        // A date is stored as its serial number, and cell.text holds its number format code;
        // `decimals` has no effect on it.
        case CellKind::Date:
            Check(worksheet_write_number(results_, row_, col, cell.number, DateFormat(cell.text)), "a cell");
            Widen(column, workbook::CellText(cell).size());
            break;
        // An error value is written as plain text.
        case CellKind::Text:
        case CellKind::Error: {
            if (cell.text.empty()) break;
            const std::string limited = CellLimited(cell.text);
            Check(worksheet_write_string(results_, row_, col, limited.c_str(), nullptr), "a cell");
            Widen(column, ShownWidth(limited));
            break;
        }
        // Nothing is written and no width counted, but the column stays free because the caller
        // names columns by index.
        case CellKind::Empty:
        case CellKind::FormulaWithoutValue:
            break;
    }
}

void XlsxOutput::EndRow() {
    // A row in which no cell was written still takes up its line.
    ++row_;
}

void XlsxOutput::WriteAbout(const std::vector<std::pair<std::string, std::string>>& lines) {
    worksheet_set_column(about_, 0, 0, AboutCaptionWidth, bold_);
    worksheet_set_column(about_, 1, 1, AboutValueWidth, nullptr);
    lxw_row_t row = 0;
    for (const auto& [caption, value] : lines) {
        Check(worksheet_write_string(about_, row, 0, CellLimited(caption).c_str(), bold_), "the About sheet");
        // A caption without a value keeps its row, with the second column blank.
        if (!value.empty())
            Check(worksheet_write_string(about_, row, 1, CellLimited(value).c_str(), nullptr), "the About sheet");
        ++row;
    }
}

void XlsxOutput::WriteSummary(const std::vector<rules::SummaryRow>& table, const std::string& groupColumn) {
    if (!summary_) return;
    const bool grouped = !groupColumn.empty();
    // The group's column shifts the table right by one: the measure is in column 1 and the numbers
    // in 2 to 7, against 0 and 1 to 6 without groups.
    const lxw_col_t first = grouped ? 1 : 0;
    if (grouped) worksheet_set_column(summary_, 0, 0, AboutCaptionWidth, nullptr);
    worksheet_set_column(summary_, first, first, SummaryNameWidth, nullptr);
    worksheet_set_column(summary_, first + 1, first + std::size(SummaryColumns) - 1, SummaryNumberWidth, nullptr);
    auto text = [&](lxw_row_t row, lxw_col_t col, const std::string& value, lxw_format* format) {
        Check(worksheet_write_string(summary_, row, col, CellLimited(value).c_str(), format), "the Summary sheet");
    };
    text(0, 0, rules::SummaryHeading(), nullptr);
    // The heading is in row 0 and row 1 stays blank, so the table's lines start at row 3.
    constexpr lxw_row_t HeaderRow = 2;
    if (grouped) text(HeaderRow, 0, groupColumn, bold_);
    for (std::size_t k = 0; k < std::size(SummaryColumns); ++k)
        text(HeaderRow, first + static_cast<lxw_col_t>(k), SummaryColumns[k], bold_);
    lxw_row_t row = HeaderRow + 1;
    for (const rules::SummaryRow& line : table) {
        if (grouped) text(row, 0, rules::GroupShown(line.group), nullptr);
        text(row, first, line.what, nullptr);
        Check(worksheet_write_number(summary_, row, first + 1, static_cast<double>(line.n), nullptr),
              "the Summary sheet");
        lxw_col_t col = first + 2;
        // The order must match SummaryColumns from "median" on.
        for (const double value : {line.median, line.q1, line.q3, line.min, line.max}) {
            if (line.measure && !std::isnan(value))
                Check(worksheet_write_number(summary_, row, col, rules::StatisticShown(value), statistic_),
                      "the Summary sheet");
            // Moves on even when nothing was written, so a NaN Q1 leaves its cell blank and Q3
            // still lands under its own header. A status line shows only its n.
            ++col;
        }
        ++row;
    }
}

void XlsxOutput::Commit() {
    constexpr double Padding = 2;
    // The widths are known only after the last row. A longest text of 12 gives 14, and the cap of
    // 60 gives 62.
    for (std::size_t column = 0; column < widths_.size(); ++column)
        worksheet_set_column(results_, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                             static_cast<double>(widths_[column]) + Padding, nullptr);
    const lxw_error error = workbook_close(workbook_);
    // workbook_close frees the workbook even when it fails, so the pointer is cleared before the
    // throw; otherwise the destructor would free it again. The sheets and formats are gone too, so
    // nothing may be written after this.
    workbook_ = nullptr;
    if (error != LXW_NO_ERROR)
        throw std::runtime_error("cannot write the output '" + shownName_ + "': " + lxw_strerror(error));
    // Reached only when the workbook was closed without error, so a failed close never puts a
    // broken file in place.
    target_.Commit();
}

}  // namespace vemra::batch
