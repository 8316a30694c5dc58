// A workbook's sheet read row by row, each cell as the kind it is, without a
// document model of the whole workbook.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "WorkbookFile.h"

namespace vemra::workbook {

enum class CellKind {
    Empty,
    Number,
    Text,
    Date,                 // `number` the day count from 1899-12-30, `text` its number format
    FormulaWithoutValue,  // a formula saved without its result
    Error,                // `text` the error as the sheet shows it ("#N/A")
};

struct Cell {
    CellKind kind = CellKind::Empty;
    double number = 0;
    std::string text;
};

// The cells of one row, from column A to the row's last cell.
struct Row {
    std::uint32_t index = 0;  // 0-based row of the sheet
    std::vector<Cell> cells;
};

// Which sheet to read: a name, or a 1-based number written as digits; empty
// for the first.
struct SheetChoice {
    std::string given;
};

// Reads the chosen sheet of the workbook at `path`, handing each row that has
// a cell to `onRow` in sheet order, after `onSheet` with the sheet's name.
// Throws WorkbookError when the workbook cannot be read, is past the limits,
// or has no such sheet (the message lists its sheets).
void ReadSheet(const std::string& path, Format format, const SheetChoice& sheet,
               const std::function<void(const std::string&)>& onSheet, const std::function<void(Row&)>& onRow);

// The reading libraries and their versions, for the record of a run.
std::string ReaderVersions();

// The cell as a CSV field shows it: a number in its shortest exact form, a
// date as 2024-05-01 (with the time when it has one), an error as its text.
std::string CellText(const Cell& cell);

}  // namespace vemra::workbook
