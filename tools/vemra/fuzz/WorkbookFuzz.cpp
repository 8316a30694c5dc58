// Workbook input of any content, read as `vemra batch` reads it: its format
// told by its bytes, then the first sheet row by row through the import
// library's interfaces or the .xls reader. Every failure is a WorkbookError
// with a message; rows come in sheet order within the sheet's limits, and
// every cell reads as text and through the cell rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "WorkbookFile.h"
#include "WorkbookReader.h"
#include "engine/rules/CellRules.h"
#include "engine/rules/Quantities.h"

using namespace vemra;

namespace {

// The bytes as a file that the libraries open by name.
int MemoryFile(const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create("workbook-fuzz", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    return fd;
}

void CheckRow(const workbook::Row& row, std::int64_t& lastRow) {
    if (static_cast<std::int64_t>(row.index) <= lastRow) std::abort();
    if (row.index >= workbook::MostRows || row.cells.size() > workbook::MostColumns) std::abort();
    lastRow = row.index;
    const rules::ColumnUnit glucose{&rules::RuleFor(rules::Quantity::Glucose), rules::Unit::First, 1.0};
    for (const workbook::Cell& cell : row.cells) {
        const std::string text = workbook::CellText(cell);
        const rules::CellCheck check = cell.kind == workbook::CellKind::Number
                                           ? rules::CheckCellValue(cell.number, glucose, '.', true)
                                           : rules::CheckCell(text, glucose, '.', true);
        if (!check.firstUnitValue && check.problem.empty()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = MemoryFile(data, size);
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    try {
        const workbook::Format format = workbook::FormatOfFile(path);
        if (format != workbook::Format::Text) {
            std::int64_t lastRow = -1;
            bool named = false;
            workbook::ReadSheet(
                path, format, {}, [&](const std::string&) { named = true; },
                [&](workbook::Row& row) {
                    if (!named) std::abort();
                    CheckRow(row, lastRow);
                });
        }
        if (format == workbook::Format::Xlsx) workbook::HasInlineStrings(path);
    } catch (const workbook::WorkbookError& error) {
        if (std::string(error.what()).empty()) std::abort();
    }
    ::close(fd);
    return 0;
}
