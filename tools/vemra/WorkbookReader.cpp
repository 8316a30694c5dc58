// Reading a sheet through the import interfaces of the .xlsx and .ods
// filters (each cell handed over as the filter reads it) and through the
// .xls reader, cell by cell.
#include "WorkbookReader.h"

#include <freexl.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <orcus/info.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include "platform/text/AsciiText.h"

// Present only in builds with a sanitizer: what runs when it stops the
// process. The reading child replaces it so as to end quietly.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace vemra::workbook {
namespace {

namespace iface = orcus::spreadsheet::iface;
using orcus::spreadsheet::col_t;
using orcus::spreadsheet::row_t;

constexpr double SecondsPerDay = 86400;
constexpr std::string_view DateFormat = "yyyy-mm-dd";
constexpr std::string_view TimeFormat = "hh:mm:ss";
constexpr std::string_view DateTimeFormat = "yyyy-mm-dd hh:mm:ss";

// Days from 1970-01-01 to a day of the civil calendar, and back.
long DaysFromCivil(long year, long month, long day) {
    // The year is taken to start in March, so that a leap day falls at its end and the month
    // lengths follow the one formula below. For 1970-01-01: year 1969, era 4, year of era 369, day
    // of year 306, day of era 135,080; 4 * 146,097 + 135,080 - 719,468 = 0.
    year -= month <= 2;
    // Division in C++ rounds towards zero; taking 399 off a negative year first makes it round
    // down, so the year of the era stays within 0 to 399.
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yearOfEra = year - era * 400;
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(long days, int& year, int& month, int& day) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    // The inverse of DaysFromCivil. The three corrections take out the leap days before dividing
    // by 365: day of era 135,080 gives (135,080 - 92 + 3 - 0) / 365 = 369.
    const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long shifted = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    // Months count from March here: shifted 0 to 9 are March to December, 10 and 11 January and
    // February, which belong to the next civil year; hence the 1 added to the year below.
    month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
}

// The spreadsheets' day 0 is 1899-12-30.
constexpr long SerialOfUnixEpoch = 25569;

// Adding 25,569 turns days since 1970 into a spreadsheet serial: 1970-01-01 gives 25569 and
// 1899-12-30 gives 0. CivilDay takes the same number off again.
double DaySerial(int year, int month, int day) {
    return static_cast<double>(DaysFromCivil(year, month, day) + SerialOfUnixEpoch);
}

void CivilDay(long serial, int& year, int& month, int& day) {
    CivilFromDays(serial - SerialOfUnixEpoch, year, month, day);
}

// A number format code shows a date or a time when it has a date or time
// letter outside quotes, brackets and escapes ("yyyy-mm-dd", "h:mm", but not
// "0.0" or "[Red]0").
bool IsDateFormatCode(std::string_view code) {
    bool quoted = false;
    int bracket = 0;
    // A backslash, underscore or star makes the next character a literal or a filler, so it is
    // skipped with it. In [h]:mm the bracketed h is passed over and the m decides; in 0" days" the
    // letters are quoted and the code shows no date.
    for (std::size_t k = 0; k < code.size(); ++k) {
        const char c = code[k];
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\\' || c == '_' || c == '*')
            ++k;
        else if (c == '[')
            ++bracket;
        else if (c == ']' && bracket > 0)
            --bracket;
        else if (bracket == 0 && std::string_view("yYmMdDhHsS").find(c) != std::string_view::npos)
            return true;
    }
    return false;
}

// The built-in number formats that show dates and times, and the format
// written for them.
std::optional<std::string_view> BuiltInDateFormat(std::size_t id) {
    if ((id >= 14 && id <= 17) || id == 30 || id == 31) return DateFormat;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return TimeFormat;
    if (id == 22) return DateTimeFormat;
    return std::nullopt;
}

[[noreturn]] void PastSheetLimits(row_t row, col_t col) {
    throw WorkbookError("the sheet has a cell in row " + std::to_string(static_cast<long long>(row) + 1) + ", column " +
                        std::to_string(static_cast<long long>(col) + 1) + ", past the limits of " +
                        std::to_string(MostRows) + " rows and " + std::to_string(MostColumns) + " columns");
}

class SharedStrings final : public iface::import_shared_strings {
public:
    // False for an index that the filter has not delivered yet; RowCollector uses it to decide
    // whether a row can be handed on now.
    bool Has(std::size_t index) const { return index < strings_.size(); }
    const std::string& Text(std::size_t index) const {
        // An unknown index gives this empty string; it is static so that a reference to it stays
        // valid after the return.
        static const std::string None;
        return index < strings_.size() ? strings_[index] : None;
    }
    std::size_t append(std::string_view s) override {
        // Counted before the copy is made, so the string that passes the limit is not stored. The
        // count is of text bytes over all strings, repeated ones included, because append and add
        // never merge equal strings.
        bytes_ += s.size();
        if (bytes_ > MostEntryBytes)
            throw WorkbookError("the workbook's shared strings pass the limit of " +
                                std::to_string(MostEntryBytes >> 20) + " MiB");
        strings_.emplace_back(s);
        return strings_.size() - 1;
    }
    std::size_t add(std::string_view s) override { return append(s); }
    void set_segment_font(std::size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t,
                                orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t) override {}
    void append_segment(std::string_view s) override { segments_.append(s); }
    // A string with mixed formatting arrives in segments; they are joined into one plain string,
    // so that it takes a single index like the others. Without the clear, its text would run into
    // the next such string.
    std::size_t commit_segments() override {
        const std::size_t index = append(segments_);
        segments_.clear();
        return index;
    }

private:
    std::vector<std::string> strings_;
    std::string segments_;
    std::uint64_t bytes_ = 0;
};

// Of the styles only what tells a date: each cell format's number format.
class DateStyles final : public iface::import_styles {
public:
    bool Has(std::size_t xf) const { return xf < cellFormats_.size(); }
    std::optional<std::string> DateFormatOf(std::size_t xf) const {
        if (xf >= cellFormats_.size()) return std::nullopt;
        const std::size_t id = cellFormats_[xf];
        // A code that the workbook defines for this number format wins over the built-in meaning
        // of the same number, even when it shows no date. Only a format without a code of its own
        // is looked up in the built-in table.
        if (const auto code = codes_.find(id); code != codes_.end()) {
            if (IsDateFormatCode(code->second)) return code->second;
            return std::nullopt;
        }
        if (const auto builtIn = BuiltInDateFormat(id)) return std::string(*builtIn);
        return std::nullopt;
    }

    void set_number_format_identifier(std::size_t id) override { formatId_ = id; }
    void set_number_format_code(std::string_view s) override { formatCode_ = s; }
    std::size_t commit_number_format() override {
        codes_[formatId_] = formatCode_;
        formatCode_.clear();
        return formatId_;
    }
    void set_xf_number_format(std::size_t index) override { xfFormat_ = index; }
    // The position in cellFormats_ is the index by which cells name their format, so each cell
    // format must add exactly one entry, also when it sets no number format; it then gets 0.
    std::size_t commit_cell_xf() override {
        cellFormats_.push_back(xfFormat_);
        xfFormat_ = 0;
        return cellFormats_.size() - 1;
    }
    // Style and differential formats may use the same setter as cell formats. They are not stored,
    // as that would shift the indexes of the cell formats, but what they set is cleared so that it
    // does not reach the next one.
    std::size_t commit_cell_style_xf() override { return Reset(); }
    std::size_t commit_dxf() override { return Reset(); }

    using color = orcus::spreadsheet::color_elem_t;
    void set_font_count(std::size_t) override {}
    void set_font_bold(bool) override {}
    void set_font_italic(bool) override {}
    void set_font_name(std::string_view) override {}
    void set_font_size(double) override {}
    void set_font_underline(orcus::spreadsheet::underline_t) override {}
    void set_font_underline_width(orcus::spreadsheet::underline_width_t) override {}
    void set_font_underline_mode(orcus::spreadsheet::underline_mode_t) override {}
    void set_font_underline_type(orcus::spreadsheet::underline_type_t) override {}
    void set_font_underline_color(color, color, color, color) override {}
    void set_font_color(color, color, color, color) override {}
    void set_strikethrough_style(orcus::spreadsheet::strikethrough_style_t) override {}
    void set_strikethrough_type(orcus::spreadsheet::strikethrough_type_t) override {}
    void set_strikethrough_width(orcus::spreadsheet::strikethrough_width_t) override {}
    void set_strikethrough_text(orcus::spreadsheet::strikethrough_text_t) override {}
    std::size_t commit_font() override { return 0; }
    void set_fill_count(std::size_t) override {}
    void set_fill_pattern_type(orcus::spreadsheet::fill_pattern_t) override {}
    void set_fill_fg_color(color, color, color, color) override {}
    void set_fill_bg_color(color, color, color, color) override {}
    std::size_t commit_fill() override { return 0; }
    void set_border_count(std::size_t) override {}
    void set_border_style(orcus::spreadsheet::border_direction_t, orcus::spreadsheet::border_style_t) override {}
    void set_border_color(orcus::spreadsheet::border_direction_t, color, color, color, color) override {}
    void set_border_width(orcus::spreadsheet::border_direction_t, double, orcus::length_unit_t) override {}
    std::size_t commit_border() override { return 0; }
    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool) override {}
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool) override {}
    std::size_t commit_cell_protection() override { return 0; }
    void set_number_format_count(std::size_t) override {}
    void set_cell_xf_count(std::size_t) override {}
    void set_cell_style_xf_count(std::size_t) override {}
    void set_dxf_count(std::size_t) override {}
    void set_xf_font(std::size_t) override {}
    void set_xf_fill(std::size_t) override {}
    void set_xf_border(std::size_t) override {}
    void set_xf_protection(std::size_t) override {}
    void set_xf_style_xf(std::size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(orcus::spreadsheet::hor_alignment_t) override {}
    void set_xf_vertical_alignment(orcus::spreadsheet::ver_alignment_t) override {}
    void set_cell_style_count(std::size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(std::size_t) override {}
    void set_cell_style_builtin(std::size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    std::size_t commit_cell_style() override { return 0; }

private:
    std::size_t Reset() {
        xfFormat_ = 0;
        return 0;
    }
    std::map<std::size_t, std::string> codes_;
    std::vector<std::size_t> cellFormats_;
    std::size_t formatId_ = 0;
    std::string formatCode_;
    std::size_t xfFormat_ = 0;
};

// A cell's format or shared string, kept only for the cells that have one.
struct CellIndex {
    std::uint32_t column;
    std::size_t index;
};

// A row as read, before its shared strings and date formats are put in.
struct Pending {
    Row row;
    std::vector<CellIndex> formats;
    std::vector<CellIndex> strings;
};

// Rows held back, in sheet order, packed one after another into blocks of
// bytes: a sheet of a million rows held as a structure per row and cell
// would take several times the memory, and one growing buffer would need
// twice its size while it moves. A block is let go once read.
class HeldRows {
public:
    bool Empty() const { return count_ == 0; }
    std::uint32_t LastIndex() const { return last_; }
    void Add(const Pending& pending) {
        // The row is packed as its index, the number of cells, each cell's kind, number, text
        // length and text, then the two lists with their lengths. Next must read the fields in the
        // same order and with the same types, as the bytes carry no marks of their own.
        row_.clear();
        Put(pending.row.index);
        Put(static_cast<std::uint32_t>(pending.row.cells.size()));
        for (const Cell& cell : pending.row.cells) {
            Put(static_cast<std::uint8_t>(cell.kind));
            Put(cell.number);
            Put(static_cast<std::uint32_t>(cell.text.size()));
            row_.append(cell.text);
        }
        for (const std::vector<CellIndex>* indexes : {&pending.formats, &pending.strings}) {
            Put(static_cast<std::uint32_t>(indexes->size()));
            for (const CellIndex& entry : *indexes) {
                Put(entry.column);
                Put(entry.index);
            }
        }
        // A row is never split between blocks, so Next can read it from one. A row larger than 1
        // MiB gets a block of its own size, and the reserve means that no block has to grow and
        // move.
        if (blocks_.empty() || blocks_.back().size() + row_.size() > BlockBytes) {
            blocks_.emplace_back();
            blocks_.back().reserve(std::max(BlockBytes, row_.size()));
        }
        blocks_.back().append(row_);
        last_ = pending.row.index;
        ++count_;
    }
    // The next row in sheet order; false after the last.
    bool Next(Pending& pending) {
        if (taken_ == count_) return false;
        ++taken_;
        // The block is used up: assigning an empty string lets its memory go, while the vector
        // keeps its length so that block_ remains a valid index.
        if (read_ == blocks_[block_].size()) {
            blocks_[block_] = std::string();
            ++block_;
            read_ = 0;
        }
        Take(pending.row.index);
        // The caller may pass the same Pending for each row: sizes are set anew and the kind,
        // number and text of each cell overwritten, so none of these remain from the row before.
        pending.row.cells.resize(Take<std::uint32_t>());
        for (Cell& cell : pending.row.cells) {
            cell.kind = static_cast<CellKind>(Take<std::uint8_t>());
            Take(cell.number);
            const auto length = Take<std::uint32_t>();
            cell.text.assign(blocks_[block_], read_, length);
            read_ += length;
        }
        for (std::vector<CellIndex>* indexes : {&pending.formats, &pending.strings}) {
            indexes->resize(Take<std::uint32_t>());
            for (CellIndex& entry : *indexes) {
                Take(entry.column);
                Take(entry.index);
            }
        }
        return true;
    }
    void Clear() {
        // last_ keeps its old value; that does no harm, as IsLate asks Empty first.
        blocks_.clear();
        read_ = block_ = count_ = taken_ = 0;
    }

private:
    static constexpr std::size_t BlockBytes = 1 << 20;
    template <typename T>
    void Put(T value) {
        row_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    template <typename T>
    void Take(T& value) {
        // The fields lie packed without alignment, so they are copied out and not read through a
        // typed pointer.
        std::memcpy(&value, blocks_[block_].data() + read_, sizeof value);
        read_ += sizeof value;
    }
    template <typename T>
    T Take() {
        T value;
        Take(value);
        return value;
    }
    std::vector<std::string> blocks_;
    std::string row_;  // the row being packed
    std::size_t read_ = 0, block_ = 0, count_ = 0, taken_ = 0;
    std::uint32_t last_ = 0;
};

// Cells of the chosen sheet gathered row by row; a row is handed on when
// the next one starts. A part of the workbook that the filter reads after
// the sheet (shared strings or styles listed later) holds a row back, and
// every row after it, until the whole file is read. So does a filter that
// hands formula results over only after the whole sheet (`holdAll`).
class RowCollector {
public:
    // Keeps references only: the callback, the strings and the styles must outlive the collector.
    RowCollector(const std::function<void(Row&)>& onRow, const SharedStrings& strings, const DateStyles& styles)
        : onRow_(onRow), strings_(strings), styles_(styles) {}
    // Must be called before the first cell: a row handed on earlier could no longer take the
    // formula results that come after the sheet.
    void HoldAll() { holdAll_ = true; }

    // The cell, to be given a value: a shared string it had is forgotten.
    Cell& At(row_t row, col_t col) {
        bool late = false;
        Cell& cell = Locate(row, col, late);
        // A late cell has no string to forget yet; Place removes the held row's string index when
        // it puts the cell in.
        if (!late) Forget(current_.strings, static_cast<std::size_t>(col));
        return cell;
    }
    // A format comes before or after the cell's value, and keeps it.
    void SetFormat(row_t row, col_t col, std::size_t xf) {
        CheckLimits(row, col);
        // For a row already passed nothing is recorded: the formats packed with it stay in force
        // when a late value is put in.
        if (IsLate(static_cast<std::uint32_t>(row))) return;
        bool late = false;
        Locate(row, col, late);
        Forget(current_.formats, static_cast<std::size_t>(col));
        current_.formats.push_back({static_cast<std::uint32_t>(col), xf});
    }
    void SetString(row_t row, col_t col, std::size_t index) {
        At(row, col) = Cell{CellKind::Text, 0, {}};
        current_.strings.push_back({static_cast<std::uint32_t>(col), index});
    }
    // Hands on the row in hand, or holds it back while its strings, styles
    // or formulas may still come.
    void Flush() {
        if (!started_) return;
        started_ = false;
        // A row goes out at once only when nothing is held before it and all that it refers to is
        // known. After one row is held, each later one must be too, or the rows would leave out of
        // order.
        if (!holdAll_ && held_.Empty() && Resolvable(current_)) {
            Resolve(current_);
            onRow_(current_.row);
        } else {
            held_.Add(current_);
        }
        // Emptied, keeping its memory for the next row.
        current_.row.cells.clear();
        current_.formats.clear();
        current_.strings.clear();
    }
    // The cell in the row in hand, starting the row when it is a new one; a
    // cell of a row handed over before is kept apart (`late`) until the end.
    Cell& Locate(row_t row, col_t col, bool& late) {
        CheckLimits(row, col);
        const auto index = static_cast<std::uint32_t>(row);
        // The reference returned is good until the next call, since a new cell may move the row's
        // cells or the late ones.
        if (!started_ || index != current_.row.index) {
            if (IsLate(index)) {
                late_.push_back({index, static_cast<std::size_t>(col), Cell{}});
                late = true;
                return late_.back().cell;
            }
            // Reached only without HoldAll, as otherwise IsLate has caught it: rows before the one
            // in hand may have been handed on, so an earlier one cannot be taken back.
            if (started_ && index < current_.row.index)
                throw WorkbookError("the sheet's cells are not in row order (row " + std::to_string(index + 1) +
                                    " after row " + std::to_string(current_.row.index + 1) + ")");
            Flush();
            started_ = true;
            current_.row.index = index;
        }
        const auto column = static_cast<std::size_t>(col);
        // Columns skipped by the filter become default cells, so that a cell's place in the vector
        // is its column number.
        if (current_.row.cells.size() <= column) current_.row.cells.resize(column + 1);
        return current_.row.cells[column];
    }
    static void CheckLimits(row_t row, col_t col) {
        if (row < 0 || col < 0 || static_cast<std::uint64_t>(row) >= MostRows ||
            static_cast<std::uint64_t>(col) >= MostColumns)
            PastSheetLimits(row, col);
    }
    // A cell of a row before the one in hand, or of one held back.
    bool IsLate(std::uint32_t index) const {
        // With rows up to 5 held and row 10 in hand, cells for rows 3 and 7 are late; a cell for
        // row 10 is not, and one for row 12 starts a new row.
        return holdAll_ && ((started_ && index < current_.row.index) || (!held_.Empty() && index <= held_.LastIndex()));
    }
    // At the end of the file: every row held back, in sheet order, with the
    // cells handed over after their rows put into them (a row that only
    // such cells reach comes in its place too).
    void Finish() {
        Flush();
        // Equal row and column keep their order of arrival, so when a cell was given twice the
        // later value is placed last and stays.
        std::stable_sort(late_.begin(), late_.end(), [](const LateCell& a, const LateCell& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        auto late = late_.begin();
        auto placeLate = [&](Pending& pending) {
            for (; late != late_.end() && late->row == pending.row.index; ++late)
                Place(pending, late->column, std::move(late->cell));
        };
        // Example: rows 2 and 5 are held and late cells came for row 3. Before row 5 is completed,
        // a row 3 made of those cells alone is handed on.
        auto handOnLateRowsBefore = [&](std::uint64_t row) {
            while (late != late_.end() && late->row < row) {
                Pending only;
                only.row.index = late->row;
                placeLate(only);
                HandOn(only);
            }
        };
        Pending pending;
        while (held_.Next(pending)) {
            handOnLateRowsBefore(pending.row.index);
            placeLate(pending);
            HandOn(pending);
        }
        // No row index reaches MostRows, as CheckLimits saw to that, so this hands on all late
        // rows after the last held one.
        handOnLateRowsBefore(MostRows);
        late_.clear();
        held_.Clear();
    }

private:
    void HandOn(Pending& pending) {
        Resolve(pending);
        onRow_(pending.row);
    }
    static void Forget(std::vector<CellIndex>& indexes, std::size_t column) {
        std::erase_if(indexes, [&](const CellIndex& cell) { return cell.column == column; });
    }
    struct LateCell {
        std::uint32_t row;
        std::size_t column;
        Cell cell;
    };

    static void Place(Pending& pending, std::size_t column, Cell&& cell) {
        if (pending.row.cells.size() <= column) pending.row.cells.resize(column + 1);
        pending.row.cells[column] = std::move(cell);
        // The late value replaces a shared string, so its index goes; the format stays, which lets
        // Resolve turn a late formula number into a date.
        Forget(pending.strings, column);
    }
    bool Resolvable(const Pending& pending) const {
        for (const CellIndex& string : pending.strings)
            if (!strings_.Has(string.index)) return false;
        for (const CellIndex& format : pending.formats)
            if (pending.row.cells[format.column].kind == CellKind::Number && !styles_.Has(format.index)) return false;
        return true;
    }
    // Shared strings put in, numbers in date formats made dates.
    void Resolve(Pending& pending) const {
        // Until here a shared string cell has empty text; it stays empty if its index never came.
        for (const CellIndex& string : pending.strings)
            pending.row.cells[string.column].text = strings_.Text(string.index);
        for (const CellIndex& format : pending.formats) {
            Cell& cell = pending.row.cells[format.column];
            // A cell that came as a date already has its format, and text is left alone whatever
            // its format says.
            if (cell.kind != CellKind::Number) continue;
            if (const std::optional<std::string> code = styles_.DateFormatOf(format.index)) {
                cell.kind = CellKind::Date;
                // The code travels in the text field, where CellText later takes it to choose
                // between date, time and both.
                cell.text = *code;
            }
        }
    }

    const std::function<void(Row&)>& onRow_;
    const SharedStrings& strings_;
    const DateStyles& styles_;
    Pending current_;
    HeldRows held_;
    std::vector<LateCell> late_;
    bool started_ = false;
    bool holdAll_ = false;
};

// A formula cell: its cached result, or none.
class FormulaCell final : public iface::import_formula {
public:
    explicit FormulaCell(RowCollector& rows) : rows_(rows) {}
    void set_position(row_t row, col_t col) override {
        row_ = row;
        col_ = col;
        // Each formula starts as one without a value, so a result left over from the cell before
        // cannot be committed again.
        result_ = Cell{CellKind::FormulaWithoutValue, 0, {}};
    }
    void set_formula(orcus::spreadsheet::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(std::size_t) override {}
    void set_result_string(std::string_view value) override { result_ = Cell{CellKind::Text, 0, std::string(value)}; }
    // A formula saved without its result comes as NaN.
    void set_result_value(double value) override {
        result_ = std::isnan(value) ? Cell{CellKind::FormulaWithoutValue, 0, {}} : Cell{CellKind::Number, value, {}};
    }
    void set_result_bool(bool value) override { result_ = Cell{CellKind::Text, 0, value ? "TRUE" : "FALSE"}; }
    void set_result_empty() override { result_ = Cell{CellKind::FormulaWithoutValue, 0, {}}; }
    // The result may come after its row has been held back; At then files it as a late cell, and
    // Finish puts it in its place.
    void commit() override { rows_.At(row_, col_) = std::move(result_); }

private:
    RowCollector& rows_;
    row_t row_ = 0;
    col_t col_ = 0;
    Cell result_;
};

class ChosenSheet final : public iface::import_sheet {
public:
    explicit ChosenSheet(RowCollector& rows) : rows_(rows), formula_(rows) {}
    iface::import_formula* get_formula() override { return &formula_; }
    void set_auto(row_t row, col_t col, std::string_view s) override {
        rows_.At(row, col) = Cell{CellKind::Text, 0, std::string(s)};
    }
    void set_string(row_t row, col_t col, orcus::spreadsheet::string_id_t sindex) override {
        rows_.SetString(row, col, sindex);
    }
    void set_value(row_t row, col_t col, double value) override {
        rows_.At(row, col) = Cell{CellKind::Number, value, {}};
    }
    void set_bool(row_t row, col_t col, bool value) override {
        rows_.At(row, col) = Cell{CellKind::Text, 0, value ? "TRUE" : "FALSE"};
    }
    void set_date_time(row_t row, col_t col, int year, int month, int day, int hour, int minute,
                       double second) override {
        const bool time = hour != 0 || minute != 0 || second != 0;
        // Day 0 of the spreadsheets, 1899-12-30, stands for no date, so a bare time such as 08:30
        // gets the time format, and so does midnight of that day. 1900-01-01 12:00 becomes serial
        // 2.5 with the date and time format.
        const bool date = !(year == 1899 && month == 12 && day == 30);
        const double serial = DaySerial(year, month, day) + (hour * 3600 + minute * 60 + second) / SecondsPerDay;
        rows_.At(row, col) = Cell{CellKind::Date, serial,
                                  std::string(date && time ? DateTimeFormat
                                              : date       ? DateFormat
                                                           : TimeFormat)};
    }
    void set_format(row_t row, col_t col, std::size_t xf_index) override { rows_.SetFormat(row, col, xf_index); }
    void set_format(row_t, col_t, row_t, col_t, std::size_t) override {}
    void fill_down_cells(row_t, col_t, row_t) override {}
    orcus::spreadsheet::range_size_t get_sheet_size() const override {
        return {static_cast<row_t>(MostRows), static_cast<col_t>(MostColumns)};
    }

private:
    RowCollector& rows_;
    FormulaCell formula_;
};

// Every other sheet: read by the filter, kept by nobody.
class IgnoredSheet final : public iface::import_sheet {
public:
    void set_auto(row_t, col_t, std::string_view) override {}
    void set_string(row_t, col_t, orcus::spreadsheet::string_id_t) override {}
    void set_value(row_t, col_t, double) override {}
    void set_bool(row_t, col_t, bool) override {}
    void set_date_time(row_t, col_t, int, int, int, int, int, double) override {}
    void set_format(row_t, col_t, std::size_t) override {}
    void set_format(row_t, col_t, row_t, col_t, std::size_t) override {}
    void fill_down_cells(row_t, col_t, row_t) override {}
    orcus::spreadsheet::range_size_t get_sheet_size() const override {
        return {static_cast<row_t>(MostRows), static_cast<col_t>(MostColumns)};
    }
};

// True when the sheet, the `index`th (0-based) named `name`, is the chosen one.
bool IsChosen(const SheetChoice& choice, std::size_t index, std::string_view name) {
    // With no choice given the first sheet is taken. Otherwise the exact name counts or the
    // 1-based number, which must fill the whole text: 2 is the second sheet, while 2x, 0 and a
    // number too large for size_t match only as names.
    if (choice.given.empty()) return index == 0;
    if (name == choice.given) return true;
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(choice.given.data(), choice.given.data() + choice.given.size(), number);
    return error == std::errc() && end == choice.given.data() + choice.given.size() && number == index + 1;
}

[[noreturn]] void NoSuchSheet(const SheetChoice& choice, const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t k = 0; k < names.size(); ++k)
        list += (k ? ", " : "") + std::to_string(k + 1) + " '" + names[k] + "'";
    if (names.empty()) throw WorkbookError("the workbook has no sheet");
    throw WorkbookError("the workbook has no sheet '" + choice.given + "' (sheets: " + list + ")");
}

// Cell addresses as A1 references ("$B$12", "Sheet1!A1:C3"), for the
// filter's own use; a reference it cannot read is an error of the workbook.
class A1References final : public iface::import_reference_resolver {
public:
    orcus::spreadsheet::src_address_t resolve_address(std::string_view address) override {
        // The sheet's name is cut off and not looked up; the address returned always has sheet 0.
        if (const std::size_t bang = address.rfind('!'); bang != std::string_view::npos)
            address.remove_prefix(bang + 1);
        long column = 0, row = 0;
        std::size_t k = 0;
        if (k < address.size() && address[k] == '$') ++k;
        // Letters are digits of base 26 with A as 1: AB gives 1 * 26 + 2 = 28, so AB12 becomes
        // column 27 and row 11, counted from 0. The min holds a long run of letters or digits just
        // past the limit, so it cannot overflow.
        for (; k < address.size() && text::FoldAscii(address[k]) >= 'a' && text::FoldAscii(address[k]) <= 'z'; ++k)
            column = std::min<long>(column * 26 + (text::FoldAscii(address[k]) - 'a' + 1), MostColumns + 1);
        if (k < address.size() && address[k] == '$') ++k;
        for (; k < address.size() && address[k] >= '0' && address[k] <= '9'; ++k)
            row = std::min<long>(row * 10 + (address[k] - '0'), MostRows + 1);
        if (k != address.size() || column == 0 || row == 0)
            throw WorkbookError("the workbook holds a reference '" + std::string(address.substr(0, 40)) +
                                "' that is no cell");
        return {0, static_cast<row_t>(row - 1), static_cast<col_t>(column - 1)};
    }
    orcus::spreadsheet::src_range_t resolve_range(std::string_view range) override {
        const std::size_t colon = range.find(':');
        const auto first = resolve_address(range.substr(0, colon));
        return {first, colon == std::string_view::npos ? first : resolve_address(range.substr(colon + 1))};
    }
};

class Factory final : public iface::import_factory {
public:
    Factory(const SheetChoice& choice, const std::function<void(const std::string&)>& onSheet,
            const std::function<void(Row&)>& onRow)
        : choice_(choice), onSheet_(onSheet), rows_(onRow, strings_, styles_), chosen_(rows_) {}
    iface::import_shared_strings* get_shared_strings() override { return &strings_; }
    iface::import_styles* get_styles() override { return &styles_; }
    iface::import_reference_resolver* get_reference_resolver(orcus::spreadsheet::formula_ref_context_t) override {
        return &references_;
    }
    iface::import_sheet* append_sheet(orcus::spreadsheet::sheet_t index, std::string_view name) override {
        names_.emplace_back(name);
        iface::import_sheet* sheet = &ignored_;
        // Only the first match is taken. onSheet_ runs before the sheet's cells are read, so its
        // caller has the name before any row. All other sheets share one object that keeps
        // nothing.
        if (!found_ && IsChosen(choice_, static_cast<std::size_t>(index), name)) {
            found_ = true;
            onSheet_(std::string(name));
            sheet = &chosen_;
        }
        // names_ and sheets_ grow together, so that a position in one is valid in the other;
        // get_sheet relies on it.
        sheets_.push_back(sheet);
        return sheet;
    }
    iface::import_sheet* get_sheet(std::string_view name) override {
        for (std::size_t k = 0; k < names_.size(); ++k)
            if (names_[k] == name) return sheets_[k];
        return nullptr;
    }
    iface::import_sheet* get_sheet(orcus::spreadsheet::sheet_t index) override {
        return index >= 0 && static_cast<std::size_t>(index) < sheets_.size() ? sheets_[index] : nullptr;
    }
    void finalize() override {}

    // The filters hand formula results over after the whole sheet.
    void HoldRows() { rows_.HoldAll(); }
    void Finish() {
        // Checked before the rows, so a wrong choice ends with the list of sheets; the names are
        // complete only now that the file is read.
        if (!found_) NoSuchSheet(choice_, names_);
        rows_.Finish();
    }

private:
    const SheetChoice& choice_;
    const std::function<void(const std::string&)>& onSheet_;
    SharedStrings strings_;
    DateStyles styles_;
    // Holds references to strings_ and styles_ of this same object, as chosen_ does to rows_, so a
    // Factory must not be copied or moved.
    RowCollector rows_;
    A1References references_;
    ChosenSheet chosen_;
    IgnoredSheet ignored_;
    std::vector<std::string> names_;
    std::vector<iface::import_sheet*> sheets_;
    bool found_ = false;
};

void ReadWithFilter(const std::string& path, Format format, const SheetChoice& sheet,
                    const std::function<void(const std::string&)>& onSheet, const std::function<void(Row&)>& onRow) {
    Factory factory(sheet, onSheet, onRow);
    factory.HoldRows();
    try {
        if (format == Format::Xlsx)
            orcus::orcus_xlsx(&factory).read_file(path);
        else
            orcus::orcus_ods(&factory).read_file(path);
    } catch (const WorkbookError&) {
        // WorkbookError is a std::exception too, so it needs its own handler first; the next one
        // would put the words about damage before a limit message.
        throw;
    } catch (const std::exception& error) {
        throw WorkbookError(std::string("the workbook is damaged: ") + error.what());
    }
    // Outside the try, so that an error thrown by onRow is not reported as a damaged workbook.
    factory.Finish();
}

// The .xls reader's cell as a cell of ours; its dates and times come as text.
Cell FromXls(const FreeXL_CellValue& value) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    switch (value.type) {
        case FREEXL_CELL_INT:
            return {CellKind::Number, static_cast<double>(value.value.int_value), {}};
        case FREEXL_CELL_DOUBLE:
            return {CellKind::Number, value.value.double_value, {}};
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            return {CellKind::Text, 0, value.value.text_value ? value.value.text_value : ""};
        case FREEXL_CELL_DATE:
            std::sscanf(value.value.text_value, "%d-%d-%d", &year, &month, &day);
            return {CellKind::Date, DaySerial(year, month, day), std::string(DateFormat)};
        case FREEXL_CELL_DATETIME:
            // The text 2024-01-15 06:00:00 gives day 45306 and 21,600 of 86,400 seconds, so serial
            // 45306.25.
            std::sscanf(value.value.text_value, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
            return {CellKind::Date, DaySerial(year, month, day) + (hour * 3600 + minute * 60 + second) / SecondsPerDay,
                    std::string(DateTimeFormat)};
        case FREEXL_CELL_TIME:
            std::sscanf(value.value.text_value, "%d:%d:%d", &hour, &minute, &second);
            return {CellKind::Date, (hour * 3600 + minute * 60 + second) / SecondsPerDay, std::string(TimeFormat)};
        default:
            return {};
    }
}

class XlsHandle {
public:
    explicit XlsHandle(const std::string& path) {
        if (freexl_open(path.c_str(), &handle_) != FREEXL_OK) {
            handle_ = nullptr;
            throw WorkbookError("the file is no Excel 97-2003 workbook that can be read, or it is damaged");
        }
    }
    ~XlsHandle() {
        if (handle_) freexl_close(handle_);
    }
    XlsHandle(const XlsHandle&) = delete;
    XlsHandle& operator=(const XlsHandle&) = delete;
    const void* Get() const { return handle_; }

private:
    const void* handle_ = nullptr;
};

void ReadXls(const std::string& path, const SheetChoice& sheet, const std::function<void(const std::string&)>& onSheet,
             const std::function<void(Row&)>& onRow) {
    const XlsHandle handle(path);
    unsigned int info = 0;
    if (freexl_get_info(handle.Get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info != FREEXL_BIFF_PLAIN)
        throw WorkbookError("the workbook is encrypted (protected by a password); save it without one");
    unsigned int count = 0;
    freexl_get_info(handle.Get(), FREEXL_BIFF_SHEET_COUNT, &count);
    std::vector<std::string> names;
    std::optional<unsigned short> chosen;
    for (unsigned int k = 0; k < count; ++k) {
        const char* name = nullptr;
        freexl_get_worksheet_name(handle.Get(), static_cast<unsigned short>(k), &name);
        names.emplace_back(name ? name : "");
        if (!chosen && IsChosen(sheet, k, names.back())) chosen = static_cast<unsigned short>(k);
    }
    if (!chosen) NoSuchSheet(sheet, names);
    onSheet(names[*chosen]);
    // FreeXL reads dimensions and cells from the active sheet, so the choice must come before both
    // calls below.
    freexl_select_active_worksheet(handle.Get(), *chosen);
    unsigned int rows = 0;
    unsigned short columns = 0;
    freexl_worksheet_dimensions(handle.Get(), &rows, &columns);
    if (rows > MostRows || columns > MostColumns) PastSheetLimits(static_cast<row_t>(rows), columns);
    Row row;
    for (unsigned int r = 0; r < rows; ++r) {
        row.index = r;
        // Every row starts from default cells, so nothing remains from the row before, nor from
        // what onRow did to it.
        row.cells.assign(columns, Cell{});
        std::size_t used = 0;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value{};
            if (freexl_get_cell_value(handle.Get(), r, c, &value) != FREEXL_OK) continue;
            row.cells[c] = FromXls(value);
            // With 5 columns and the last filled cell in column 2, used becomes 3 and the row is
            // cut to three cells. A row where it stays 0 is not handed on; row.index shows the
            // gap.
            if (row.cells[c].kind != CellKind::Empty) used = c + 1;
        }
        row.cells.resize(used);
        if (used) onRow(row);
    }
}

// The reading libraries run in a child process of their own: a damaged or
// hostile file that throws one off course (a failed assertion, a stray
// write) ends that process, not the run. The child sends the sheet's name,
// its rows and its end (or the error) through a pipe.
constexpr int ChildFailed = 3;
enum class ChildMessage : char { Sheet = 'S', Row = 'R', Error = 'X', End = 'E' };

class PipeWriter {
public:
    explicit PipeWriter(int fd) : fd_(fd) {}
    void Message(ChildMessage type, std::string_view text) {
        // A message is one type byte, a 32-bit length and the text. Numbers go in the machine's
        // own byte order, since both ends are the same program on the same machine.
        buffer_.push_back(static_cast<char>(type));
        Number(static_cast<std::uint32_t>(text.size()));
        buffer_.append(text);
        // Rows are gathered until the buffer passes 64 KiB, to save system calls; any other
        // message is sent at once, along with the rows waiting before it, so the order is kept.
        if (type != ChildMessage::Row || buffer_.size() > (1 << 16)) Flush();
    }
    void Flush() {
        std::string_view left = buffer_;
        while (!left.empty()) {
            const ssize_t n = ::write(fd_, left.data(), left.size());
            // A pipe may take only part of the bytes, so the rest is offered again. If writing
            // fails, the parent cannot be told, so the child simply ends.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ::_exit(1);
            left.remove_prefix(static_cast<std::size_t>(n));
        }
        buffer_.clear();
    }
    static void Append(std::string& out, const void* bytes, std::size_t count) {
        out.append(static_cast<const char*>(bytes), count);
    }

private:
    void Number(std::uint32_t value) { Append(buffer_, &value, sizeof value); }
    int fd_;
    std::string buffer_;
};

std::string EncodeRow(const Row& row) {
    std::string out;
    const auto count = static_cast<std::uint32_t>(row.cells.size());
    // DecodeRow reads these fields back in the same order and sizes; a change to one needs the
    // same change to the other.
    PipeWriter::Append(out, &row.index, sizeof row.index);
    PipeWriter::Append(out, &count, sizeof count);
    for (const Cell& cell : row.cells) {
        const auto kind = static_cast<char>(cell.kind);
        const auto length = static_cast<std::uint32_t>(cell.text.size());
        PipeWriter::Append(out, &kind, 1);
        PipeWriter::Append(out, &cell.number, sizeof cell.number);
        PipeWriter::Append(out, &length, sizeof length);
        out.append(cell.text);
    }
    return out;
}

// Reads the child's messages through a buffer of its own: a row is a few
// dozen bytes, and a read call for each of its parts would cost more than
// the row.
class PipeReader {
public:
    explicit PipeReader(int fd) : fd_(fd), buffer_(BufferBytes) {}
    // False at the pipe's end.
    bool Bytes(void* into, std::size_t count) {
        auto* out = static_cast<char*>(into);
        while (count > 0) {
            // The buffer is filled only when it is empty, so a value that lies across two reads is
            // put together from both. A false return may leave part of the value written.
            if (begin_ == end_ && !Refill()) return false;
            const std::size_t n = std::min(count, end_ - begin_);
            std::memcpy(out, buffer_.data() + begin_, n);
            begin_ += n;
            out += n;
            count -= n;
        }
        return true;
    }

private:
    static constexpr std::size_t BufferBytes = 1 << 16;
    bool Refill() {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            begin_ = 0;
            end_ = static_cast<std::size_t>(n);
            return true;
        }
    }
    int fd_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
};

bool DecodeRow(std::string_view bytes, Row& row) {
    auto take = [&](void* into, std::size_t count) {
        if (bytes.size() < count) return false;
        std::memcpy(into, bytes.data(), count);
        bytes.remove_prefix(count);
        return true;
    };
    std::uint32_t count = 0;
    // The data come from a process that a damaged file may have thrown off course, so the count is
    // checked before the cells are allocated, and each text length against the bytes left before
    // it is copied.
    if (!take(&row.index, sizeof row.index) || !take(&count, sizeof count) || count > MostColumns) return false;
    row.cells.assign(count, Cell{});
    for (Cell& cell : row.cells) {
        char kind = 0;
        std::uint32_t length = 0;
        if (!take(&kind, 1) || !take(&cell.number, sizeof cell.number) || !take(&length, sizeof length) ||
            length > bytes.size())
            return false;
        cell.kind = static_cast<CellKind>(kind);
        cell.text.assign(bytes.substr(0, length));
        bytes.remove_prefix(length);
    }
    return true;
}

[[noreturn]] void ReaderFailed() {
    throw WorkbookError("the workbook is damaged: its reader could not get through it");
}

void ReadInChild(const std::string& path, Format format, const SheetChoice& sheet,
                 const std::function<void(const std::string&)>& onSheet, const std::function<void(Row&)>& onRow) {
    if (format == Format::Xls)
        ReadXls(path, sheet, onSheet, onRow);
    else
        ReadWithFilter(path, format, sheet, onSheet, onRow);
}

void ReadApart(const std::string& path, Format format, const SheetChoice& sheet,
               const std::function<void(const std::string&)>& onSheet, const std::function<void(Row&)>& onRow) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw WorkbookError("cannot start the workbook reader");
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        throw WorkbookError("cannot start the workbook reader");
    }
    if (child == 0) {
        ::close(ends[0]);
        // A library that fails ends this process quietly; the run reports it.
        for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, SIG_DFL);
        // Standard error goes to /dev/null, so that a library's assertion text does not mix with
        // the run's own messages; the error that counts travels through the pipe.
        if (const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC); quiet >= 0) ::dup2(quiet, 2);
        if (__sanitizer_set_death_callback) __sanitizer_set_death_callback([] { ::_exit(ChildFailed); });
        PipeWriter out(ends[1]);
        try {
            ReadInChild(
                path, format, sheet, [&](const std::string& name) { out.Message(ChildMessage::Sheet, name); },
                [&](Row& row) { out.Message(ChildMessage::Row, EncodeRow(row)); });
            // Without this last message the parent could not tell a whole sheet from one cut off
            // by a crash.
            out.Message(ChildMessage::End, {});
        } catch (const std::exception& error) {
            out.Message(ChildMessage::Error, error.what());
        }
        // The _exit below skips the exit handlers and the stdio buffers copied from the parent,
        // which would otherwise run or be written twice.
        out.Flush();
        ::_exit(0);
    }
    ::close(ends[1]);
    // Runs on each way out, also when a callback throws in the parent. The kill comes before the
    // wait because the child may still be busy reading; the wait then leaves no zombie. Until it
    // has been waited for, the child's number cannot be reused, so the signal reaches no other
    // process.
    struct Reaped {
        pid_t child;
        int fd;
        ~Reaped() {
            ::close(fd);
            ::kill(child, SIGKILL);
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }
    } reaped{child, ends[0]};
    // The parent has closed its writing end above; otherwise the pipe would stay open after the
    // child's death and this reader would wait for ever.
    PipeReader in(ends[0]);
    std::string text;
    Row row;
    for (;;) {
        char type = 0;
        std::uint32_t length = 0;
        // The pipe ending here means that the child died before its end message. The length is
        // checked before the resize, so a garbled one cannot ask for more than 1 GiB.
        if (!in.Bytes(&type, 1) || !in.Bytes(&length, sizeof length) || length > MostEntryBytes) ReaderFailed();
        text.resize(length);
        if (!in.Bytes(text.data(), length)) ReaderFailed();
        switch (static_cast<ChildMessage>(type)) {
            case ChildMessage::Sheet:
                onSheet(text);
                break;
            case ChildMessage::Row:
                if (!DecodeRow(text, row)) ReaderFailed();
                onRow(row);
                break;
            case ChildMessage::Error:
                throw WorkbookError(text);
            case ChildMessage::End:
                return;
            default:
                ReaderFailed();
        }
    }
}

void AppendTwoDigits(std::string& out, int value) {
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

std::string DateText(double serial, std::string_view format) {
    // The letter m is ambiguous: it means a month unless hours or seconds stand in the format too.
    // So mm-yy is a date, hh:mm:ss only a time, and yyyy-mm-dd hh:mm:ss both.
    const bool hasDate = format.find_first_of("yYdD") != std::string_view::npos ||
                         (format.find_first_of("mM") != std::string_view::npos &&
                          format.find_first_of("hHsS") == std::string_view::npos);
    const bool hasTime = format.find_first_of("hHsS") != std::string_view::npos;
    // Rounding down also suits negative serials: -0.25 is day -1 with 0.75 of a day, 18:00.
    const double day = std::floor(serial);
    long seconds = std::lround((serial - day) * SecondsPerDay);
    long days = static_cast<long>(day);
    // Rounding can reach a full day: serial 1.999999 gives 86,399.9 seconds, rounded to 86,400,
    // which becomes day 2 at 00:00:00 and not the impossible 24:00:00.
    if (seconds >= static_cast<long>(SecondsPerDay)) {
        seconds -= static_cast<long>(SecondsPerDay);
        ++days;
    }
    std::string text;
    if (hasDate || !hasTime) {
        int year = 0, month = 0, dayOfMonth = 0;
        CivilDay(days, year, month, dayOfMonth);
        text = std::to_string(year) + "-";
        AppendTwoDigits(text, month);
        text.push_back('-');
        AppendTwoDigits(text, dayOfMonth);
    }
    // Midnight is left out when a date is shown, so serial 45306 in a date and time format gives
    // just 2024-01-15; a time-only format prints 00:00:00.
    if (hasTime && (seconds != 0 || !hasDate)) {
        if (!text.empty()) text.push_back(' ');
        AppendTwoDigits(text, static_cast<int>(seconds / 3600));
        text.push_back(':');
        AppendTwoDigits(text, static_cast<int>(seconds / 60 % 60));
        text.push_back(':');
        AppendTwoDigits(text, static_cast<int>(seconds % 60));
    }
    return text;
}

}  // namespace

// The callbacks run in the calling process while the child reads: onSheet once with the sheet's
// name, then onRow for each row in sheet order. The Row is reused for the next one, so a caller
// that keeps it must copy or move it out. What a callback throws reaches the caller, after the
// child has been ended.
void ReadSheet(const std::string& path, Format format, const SheetChoice& sheet,
               const std::function<void(const std::string&)>& onSheet, const std::function<void(Row&)>& onRow) {
    ReadApart(path, format, sheet, onSheet, onRow);
}

std::string ReaderVersions() {
    return "liborcus " + std::to_string(orcus::get_version_major()) + "." + std::to_string(orcus::get_version_minor()) +
           "." + std::to_string(orcus::get_version_micro()) + ", FreeXL " + freexl_version();
}

std::string CellText(const Cell& cell) {
    switch (cell.kind) {
        case CellKind::Number: {
            char digits[32];
            // Without a precision to_chars writes the shortest digits that read back as the same
            // double, whatever the locale: 0.1 gives 0.1. The 32 bytes hold any such result.
            const auto result = std::to_chars(digits, digits + sizeof digits, cell.number);
            return std::string(digits, result.ptr);
        }
        case CellKind::Date:
            return DateText(cell.number, cell.text);
        case CellKind::Text:
        case CellKind::Error:
            return cell.text;
        case CellKind::Empty:
        case CellKind::FormulaWithoutValue:
            // Both give an empty string, so a caller who must tell a formula without a value from
            // a blank cell has to look at the kind.
            break;
    }
    return {};
}

}  // namespace vemra::workbook
