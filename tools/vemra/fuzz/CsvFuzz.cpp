// CSV input of any content, read as `vemra batch` reads it: every record's
// fields put together with the delimiter give back its raw bytes; the decoded
// fields written as CSV again, in the input's encoding (UTF-8, UTF-16 or
// Windows-1252) and with its byte-order mark as the batch writes its output,
// read back as the same rows and the same fields byte for byte; and every cell either gives a finite value inside the
// accepted range or a reason why not.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "Csv.h"
#include "engine/rules/CellRules.h"

using namespace vemra;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The bytes as a file descriptor, as the batch reads its input.
int MemoryFile(const std::string& bytes) {
    const int fd = memfd_create("csv-fuzz", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// How the reader found the input's text stored.
struct Format {
    char delimiter = 0;
    csv::Encoding encoding = csv::Encoding::Utf8;
    bool byteOrderMark = false;
};

// Reads every record; false when the reader refuses the input.
bool ReadAll(const std::string& bytes, char delimiter, Rows& rows, Format& format) {
    const int fd = MemoryFile(bytes);
    csv::Reader reader(fd, delimiter);
    csv::RecordBlock block;
    std::string scratch;
    try {
        while (reader.Next(block)) {
        }
    } catch (const std::runtime_error&) {
        close(fd);
        return false;
    }
    format = {reader.Delimiter(), reader.InputEncoding(), reader.HadByteOrderMark()};
    for (std::size_t r = 0; r < block.records.size(); ++r) {
        const std::size_t count = block.FieldCount(r);
        if (count > 0 && block.RawFields(r, 0, count) != block.RawRecord(r)) std::abort();
        std::vector<std::string> row;
        for (std::size_t f = 0; f < count; ++f) row.emplace_back(block.Field(r, f, scratch));
        rows.push_back(std::move(row));
    }
    close(fd);
    return true;
}

void CheckCells(const Rows& rows) {
    const rules::ColumnUnit glucose{&rules::RuleFor(rules::Quantity::Glucose), rules::Unit::Second, 0.0555};
    for (const auto& row : rows)
        for (const auto& cell : row) {
            const auto check = rules::CheckCell(cell, glucose, '.', true);
            if (check.firstUnitValue) {
                const double value = *check.firstUnitValue;
                if (!std::isfinite(value) || value < glucose.rule->lower || value > glucose.rule->upper ||
                    !check.problem.empty())
                    std::abort();
            } else if (check.problem.empty()) {
                std::abort();
            }
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    Rows rows;
    Format format;
    if (!ReadAll(input, 0, rows, format)) return 0;
    CheckCells(rows);

    // A second mark after the first one is text of the first field, so it
    // survives only if the first mark is written back too.
    // UTF-16 is written with its mark, also when the input had none.
    const char delimiter = format.delimiter;
    const bool utf16 =
        format.encoding == csv::Encoding::Utf16LittleEndian || format.encoding == csv::Encoding::Utf16BigEndian;
    std::string written = format.byteOrderMark || utf16 ? "\xEF\xBB\xBF" : "";
    for (const auto& row : rows) {
        for (std::size_t f = 0; f < row.size(); ++f) {
            if (f > 0) written += delimiter;
            csv::AppendField(written, row[f], delimiter);
        }
        written += '\n';
    }
    written = csv::EncodeText(written, format.encoding);
    // Text full of zero bytes may read as UTF-16 once written again: the
    // reader takes such text for UTF-16 by design.
    if (!utf16 && csv::Utf16WithoutMark(written)) return 0;
    Rows again;
    Format formatAgain;
    if (!ReadAll(written, delimiter, again, formatAgain)) std::abort();
    if (again != rows) std::abort();
    return 0;
}
