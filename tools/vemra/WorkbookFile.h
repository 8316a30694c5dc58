// What kind of workbook a file holds, told by its content and never by its
// name, and the size limits a zip must keep before a library inflates it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vemra::workbook {

// A workbook that cannot be read, or one past the limits; the message says
// why in the user's terms.
struct WorkbookError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Format {
    Text,  // neither a zip nor an OLE compound file: CSV
    Xlsx,
    Ods,
    Xls,
};

// Limits of a workbook's zip, checked in its central directory.
inline constexpr std::uint64_t MostEntryBytes = 1ull << 30;  // one entry inflated, and the shared strings
inline constexpr std::uint64_t MostExpansion = 100;          // inflated size per packed byte
inline constexpr std::uint64_t MostEntries = 4096;
// A sheet's size as spreadsheets allow it.
inline constexpr std::uint32_t MostRows = 1048576;
inline constexpr std::uint32_t MostColumns = 16384;

// True when the first bytes are those of a zip or an OLE compound file.
bool LooksLikeWorkbook(std::string_view head);

// The format of the file at `path`. Throws WorkbookError for a zip that is
// neither workbook or is past the limits, an encrypted .xlsx, and an OLE
// compound file that is no .xls workbook.
Format FormatOfFile(const std::string& path);

// True when a sheet of the .xlsx workbook at `path` keeps text in inline
// strings, cells that the .xlsx import library passes over; the sheets are
// inflated piece by piece to look.
bool HasInlineStrings(const std::string& path);

// A file of the run's own, removed with it: standard input spooled so that
// the libraries can open it by name and seek in it.
class SpooledInput {
public:
    // Copies `head` and then the rest of `fd` into a temporary file.
    SpooledInput(std::string_view head, int fd);
    ~SpooledInput();
    SpooledInput(const SpooledInput&) = delete;
    SpooledInput& operator=(const SpooledInput&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace vemra::workbook
