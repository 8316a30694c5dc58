// A workbook's sheet is read on a thread of its own, its rows handed over
// through a short queue; blocks of rows go to the workers and back in order
// to the writer, as a CSV file's do.
#include "WorkbookRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "BatchColumns.h"
#include "BatchOutput.h"
#include "BatchWorker.h"
#include "Cli.h"
#include "Csv.h"
#include "OrderedPipeline.h"
#include "Plot.h"
#include "Sha256.h"
#include "WorkbookFile.h"
#include "WorkbookReader.h"
#include "WorkbookWriter.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/InputCheck.h"
#include "engine/rules/Translate.h"
#include "engine/rules/SheetCells.h"
#include "platform/text/AsciiText.h"

namespace vemra::batch {
namespace {

using workbook::Cell;
using workbook::CellKind;
using workbook::Row;
using workbook::WorkbookError;
using Clock = std::chrono::steady_clock;
using Points = std::vector<std::pair<double, double>>;

// The unit of work for one worker: a full block is eight of the reader's 256-row chunks. Fill
// hands out smaller blocks only at the end of the input.
constexpr std::size_t BlockRows = 2048;
// RunRows multiplies this by the number of workers, so 4 workers give 12 blocks of at most 2048
// rows each.
constexpr int BlocksPerWorker = 3;
// Counted in whole chunks, so 8192 rows are 32 chunks of 256. The chunk being filled and the chunk
// being read come on top of that.
constexpr std::size_t QueuedRows = 8192;
// How much of standard input is taken to tell a workbook from text. Whatever is taken must be
// handed on, through SpooledInput or GiveBack, or the input loses its beginning.
constexpr std::size_t HeadBytes = 8;
// Appended directly to another message in RunSheet, which is why it begins with a full stop.
constexpr const char* InlineStringsHint =
    ". The workbook keeps its text in inline strings, which the .xlsx reader passes over (as written by "
    "streaming writers, this program's .xlsx output among them); open and save it in a spreadsheet program, "
    "or save it as .ods or .csv";

// One row's outcome: its input cells, the result texts and the status.
struct OutRow {
    // The input cells travel with the results, because both sinks copy them to the output beside
    // the calculated columns.
    Row row;
    // May hold fewer texts than there are result columns, so the sinks place the status by the
    // column count and not by the size of this vector.
    std::vector<std::string> results;
    std::string status;
};

// Fill sets the rows, Process computes the other members from them, and SheetBlockWriter reads
// them all. Process clears the tallies, points and summary first, so a block used a second time
// carries nothing over.
struct SheetBlock {
    std::uint64_t sequence = 0;
    std::vector<OutRow> rows;
    // Keyed by the full status text, so two rows count together only when their texts are
    // identical.
    std::map<std::string, StatusTally> statusCounts;
    Points points;
    std::vector<SummaryEntry> summary;  // with --summary: every row, in order
};

// Where the rows come from: a workbook's sheet, or a CSV file whose rows
// become rows of text cells.
class RowSource {
public:
    virtual ~RowSource() = default;
    // Fills `row` and returns true, or returns false at the end of the input; a failure comes as
    // an exception. Both sources overwrite the index and the cells, so a caller may pass the same
    // row again.
    virtual bool Next(Row& row) = 0;
};

// The sheet read on a thread of its own; rows are handed over in chunks,
// so that the two threads meet once for many rows, and at most QueuedRows
// rows wait.
class SheetSource final : public RowSource {
public:
    // The arguments are captured by value because the thread reads them on its own time. It is
    // started in the constructor's body, when the mutex, queue and flags it uses already exist.
    SheetSource(const std::string& path, workbook::Format format, const workbook::SheetChoice& sheet) {
        thread_ = std::thread([this, path, format, sheet] {
            std::vector<Row> chunk;
            try {
                workbook::ReadSheet(
                    path, format, sheet,
                    [this](const std::string& name) {
                        // The callback runs on the reading thread while SheetName may be waiting
                        // on the other one, so the name is set under the lock and announced.
                        std::lock_guard lock(mutex_);
                        sheetName_ = name;
                        changed_.notify_all();
                    },
                    [&](Row& row) {
                        chunk.push_back(std::move(row));
                        // The moved-from row still has its old index and a vector in an
                        // unspecified state; this gives the reader a clean one back.
                        row = Row{};
                        if (chunk.size() == ChunkRows) Push(chunk);
                    });
                // The last rows, fewer than a full chunk. Push does nothing when the row count was
                // an exact multiple of 256.
                Push(chunk);
            } catch (...) {
                // The rows read before the error come first, as they would one by one.
                std::lock_guard lock(mutex_);
                // Goes straight into the queue, past its limit. Push could wait here and throw
                // Abandoned out of this handler, and an exception that leaves a thread's function
                // ends the program.
                if (!chunk.empty()) chunks_.push_back(std::move(chunk));
                // Kept for the other thread, where Next or SheetName rethrows it. Abandoned lands
                // here too, but by then the destructor is running and nobody asks for it.
                error_ = std::current_exception();
            }
            std::lock_guard lock(mutex_);
            // Set only after the last chunk is queued, so a waiting side that finds the queue
            // empty and this flag set knows that no more rows will come.
            ended_ = true;
            changed_.notify_all();
        });
    }
    ~SheetSource() override {
        {
            // Without the flag and the wake-up, a reading thread that waits on a full queue would
            // never return and the join below would hang. The inner scope releases the mutex
            // before the join, since the thread needs it to finish.
            std::lock_guard lock(mutex_);
            abandoned_ = true;
            changed_.notify_all();
        }
        // The reading stops at its next Push, not at once, so this may wait while up to a chunk of
        // rows is still read.
        thread_.join();
    }

    bool Next(Row& row) override {
        // `chunk_` and `taken_` are touched only by Next, so the lock is needed just once for each
        // chunk, when the one in hand is used up.
        if (taken_ == chunk_.size()) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !chunks_.empty() || ended_; });
            if (chunks_.empty()) {
                // Checked only when the queue is empty, so the rows read before the error are
                // delivered first. The exchange clears the error: it is thrown once, and a later
                // call returns false.
                if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
                return false;
            }
            chunk_ = std::move(chunks_.front());
            chunks_.pop_front();
            taken_ = 0;
            // Taking a chunk makes room, which a waiting Push has to be told about.
            changed_.notify_all();
        }
        row = std::move(chunk_[taken_++]);
        return true;
    }
    // The sheet's name, once the reader has chosen it (or failed).
    std::string SheetName() {
        std::unique_lock lock(mutex_);
        // Waiting for the end as well as for the name keeps this from hanging when the reader
        // fails before it has chosen a sheet.
        changed_.wait(lock, [&] { return !sheetName_.empty() || ended_; });
        // An error that comes after the name was set is left for Next, which reports it behind the
        // rows already read.
        if (sheetName_.empty() && error_) std::rethrow_exception(std::exchange(error_, nullptr));
        return sheetName_;
    }

private:
    static constexpr std::size_t ChunkRows = 256;
    // Thrown from the row callback to unwind ReadSheet, since the callback returns nothing that
    // could ask it to stop. The thread's own handler catches it.
    struct Abandoned {};
    // Hands the chunk to the other thread and leaves an empty one in its place, waiting while the
    // queue is full. Called on the reading thread only.
    void Push(std::vector<Row>& chunk) {
        if (chunk.empty()) return;
        std::unique_lock lock(mutex_);
        // With 31 chunks queued, 31 × 256 = 7936 is below 8192 and the chunk goes in; with 32 the
        // product is 8192 and the thread waits until Next takes one.
        changed_.wait(lock, [&] { return chunks_.size() * ChunkRows < QueuedRows || abandoned_; });
        if (abandoned_) throw Abandoned{};
        chunks_.push_back(std::move(chunk));
        // A moved-from vector has no promised content, so it is replaced before the callback adds
        // rows to it again.
        chunk = {};
        chunk.reserve(ChunkRows);
        changed_.notify_all();
    }

    // Guards the queue, the sheet's name, the error and the two flags.
    std::mutex mutex_;
    // Serves both directions, rows available and room available, so changes are announced with
    // notify_all and each waiter tests its own condition again.
    std::condition_variable changed_;
    std::deque<std::vector<Row>> chunks_;
    std::vector<Row> chunk_;  // the reading side's chunk in hand
    std::size_t taken_ = 0;
    std::string sheetName_;
    std::exception_ptr error_;
    bool ended_ = false;
    bool abandoned_ = false;
    std::thread thread_;
};

// Reads one record for each row. The block and the scratch buffer are reused from call to call, so
// a row must hold copies of its fields.
class CsvSource final : public RowSource {
public:
    CsvSource(int fd, char delimiter, rules::Language language) : reader_(fd, delimiter, language) {}
    csv::Reader& Reader() { return reader_; }
    bool Next(Row& row) override {
        // Clearing first makes the new record number 0, the one that the lines below and
        // HeaderLine look at.
        block_.Clear();
        if (!reader_.Next(block_)) return false;
        row.index = static_cast<std::uint32_t>(block_.records[0].line - 1);
        row.cells.resize(block_.FieldCount(0));
        // Even a field that looks like a number stays text at this stage; it is parsed later with
        // the run's decimal separator, or copied through as it was written.
        for (std::size_t k = 0; k < row.cells.size(); ++k)
            row.cells[k] = Cell{CellKind::Text, 0, std::string(block_.Field(0, k, scratch_))};
        return true;
    }
    // Speaks of the record read last, so it gives the header's line only until Next is called for
    // the first data row.
    std::uint64_t HeaderLine() const { return block_.records.empty() ? 1 : block_.records[0].line; }

private:
    csv::Reader reader_;
    csv::RecordBlock block_;
    std::string scratch_;
};

std::vector<std::string> CellTexts(const Row& row) {
    std::vector<std::string> texts;
    for (const Cell& cell : row.cells) texts.push_back(workbook::CellText(cell));
    return texts;
}

// Numbers, dates and errors do not count, nor does text made of spaces alone, so such rows are
// never tried as a header.
bool HasText(const Row& row) {
    for (const Cell& cell : row.cells)
        if (cell.kind == CellKind::Text && !text::Trim(cell.text).empty()) return true;
    return false;
}

// The message of a header error without the CSV line it names: a sheet
// names rows.

// The header: the first row with text that names the columns wanted. Rows
// above it (a title, merged cells, blank rows) are passed over.
struct SheetHeader {
    Layout layout;
    std::vector<std::string> names;
    std::uint32_t row = 0;  // 0-based
};

// Tries each row with text until MakeLayout accepts one. The source then stands at the first data
// row, so it can be passed on to RunRows as it is. A title in row 1, a blank row 2 and the names
// in row 3 give index 2.
SheetHeader FindHeader(const BatchOptions& options, RowSource& source) {
    Row row;
    std::optional<std::string> firstProblem;
    while (source.Next(row)) {
        if (!HasText(row)) continue;
        std::vector<std::string> names = CellTexts(row);
        try {
            // A CsvError from this call only means that the row is not the header and the search
            // goes on; other exceptions end it.
            Layout layout = MakeLayout(options, names, row.index + 1);
            return {std::move(layout), std::move(names), row.index};
        } catch (const csv::CsvError& error) {
            // The first failing row's problem is kept. When no header is found, the data rows are
            // tried too, and their messages would say little about the real cause.
            if (!firstProblem)
                firstProblem = rules::FormatText(
                    // xgettext:python-brace-format
                    rules::Translate(options.language, rules::N_("no row names the columns; row {row}: {message}")),
                    {{"row", rules::IsolatedFor(options.language, std::to_string(row.index + 1))},
                     {"message", error.message}});
        }
    }
    // The source is used up at this point. The message depends on whether there was a row with
    // text to complain about at all.
    throw WorkbookError(
        firstProblem ? *firstProblem
                     : std::string(rules::Translate(
                           options.language, rules::N_("the sheet has no row with text; a header row is needed"))));
}

// Turns a block's rows into results with the CSV run's rules.
class SheetWorker {
public:
    // The layout and the cache are held by reference and shared with the other workers, while each
    // SheetWorker has a RowWorker of its own. Both must outlive the workers, which RunRows sees
    // to.
    SheetWorker(const Layout& layout, ForwardCache& cache, bool textDecimalByCell)
        : layout_(layout), worker_(layout, cache), textDecimalByCell_(textDecimalByCell) {}

    // The order within a row matters: StartRow begins it, Status does the calculation, and only
    // then do Results, SummaryOf and EngineCode speak of this row.
    void Process(SheetBlock& block) {
        block.statusCounts.clear();
        block.points.clear();
        block.summary.clear();
        for (OutRow& out : block.rows) {
            worker_.StartRow();
            out.status = Status(out.row, block.points);
            out.results = worker_.Results();
            if (layout_.summary) {
                // A row too short to reach the group column yields an empty group, because At
                // returns an empty cell for it.
                const std::string group = layout_.groupBy ? workbook::CellText(At(out.row, *layout_.groupBy)) : "";
                block.summary.push_back(worker_.SummaryOf(group, out.status));
            }
            StatusTally& tally = block.statusCounts[out.status];
            ++tally.count;
            // Written again for each row with this status, so the code of the last such row in the
            // block stays.
            tally.code = worker_.EngineCode();
        }
    }

private:
    // Returns at the first problem found: surplus cells, then the first value column, then the
    // second. A row with several problems therefore shows one of them.
    std::string Status(const Row& row, Points& points) {
        const std::size_t fields = row.cells.size();
        // Cells past the header matter only when one shows text. With a header of 3 and a row of 5
        // cells, blanks in the last two pass, while "x" in the fifth gives "row has 5 fields, the
        // header 3".
        if (fields > layout_.headerWidth)
            for (std::size_t k = layout_.headerWidth; k < fields; ++k)
                if (!workbook::CellText(row.cells[k]).empty())
                    return "row has " + std::to_string(fields) + " fields, the header " +
                           std::to_string(layout_.headerWidth);
        const Cell& first = At(row, layout_.firstColumn);
        const Cell& second = At(row, layout_.secondColumn);
        if (layout_.reverse) {
            std::string problem;
            const std::optional<double> b = Percent(first, "%B", problem);
            if (!b) return problem;
            const std::optional<double> s = Percent(second, "%S", problem);
            if (!s) return problem;
            return worker_.ReverseValues(*b, *s, points);
        }
        const CellCheck glucose = Check(first, layout_.glucose);
        // Without a usable glucose value the hormone cell is not looked at. With one, the
        // hormone's check goes to ForwardChecked whatever its outcome.
        if (!glucose.firstUnitValue) return glucose.problem;
        return worker_.ForwardChecked(glucose, Check(second, layout_.hormone), points);
    }

    static const Cell& At(const Row& row, std::size_t column) {
        // Static, so that the reference returned for a column past the row's end stays valid after
        // the call.
        static const Cell Empty;
        return column < row.cells.size() ? row.cells[column] : Empty;
    }

    // A text cell is read with the run's decimal separator; a workbook's
    // text without --decimal may use either, since no delimiter competes.
    char DecimalOf(std::string_view text) const {
        if (!textDecimalByCell_) return layout_.decimal;
        // "5,4" has a comma and no point and is read with ','. "5.4", "12" and "1,234.5" are read
        // with '.'.
        return text.find(',') != std::string_view::npos && text.find('.') == std::string_view::npos ? ',' : '.';
    }

    // Brings each kind of cell to the same CellCheck, so that Status need not know whether a value
    // came as a number or as text.
    CellCheck Check(const Cell& cell, const ColumnUnit& column) const {
        switch (cell.kind) {
            // Goes the way of a blank CSV field, so an empty cell and an empty text get the same
            // outcome.
            case CellKind::Empty:
                return rules::CheckCell("", column, layout_.decimal, layout_.checkRange, layout_.statuses);
            // The stored number is checked as it is, without being turned into text and parsed
            // again.
            case CellKind::Number:
                return rules::CheckCellValue(cell.number, column, layout_.decimal, layout_.checkRange,
                                             layout_.statuses);
            case CellKind::Text:
                return rules::CheckCell(cell.text, column, DecimalOf(cell.text), layout_.checkRange, layout_.statuses);
            // This kind and the next two hold nothing to calculate with, so each is reported as
            // what it is and not as a missing value.
            case CellKind::FormulaWithoutValue:
                return rules::CheckSheetCell(rules::SheetCell::FormulaWithoutValue, *column.rule, {}, layout_.statuses);
            case CellKind::Error:
                return rules::CheckSheetCell(rules::SheetCell::ErrorValue, *column.rule, cell.text, layout_.statuses);
            case CellKind::Date:
                return rules::CheckSheetCell(rules::SheetCell::DateOrTime, *column.rule, {}, layout_.statuses);
        }
        // Reached only if `kind` holds a value outside the enumeration; the cell then counts as
        // empty.
        return rules::CheckCell("", column, layout_.decimal, layout_.checkRange, layout_.statuses);
    }

    // `problem` is set exactly when no value is returned. An empty cell or blank text is missing;
    // unreadable text, a date, an error or a formula without a value is not a number. No range is
    // checked at this point.
    std::optional<double> Percent(const Cell& cell, const std::string& name, std::string& problem) const {
        if (cell.kind == CellKind::Number) return cell.number;
        const std::string_view shown = cell.kind == CellKind::Text ? std::string_view(cell.text) : "";
        if (cell.kind == CellKind::Empty || (cell.kind == CellKind::Text && text::Trim(shown).empty())) {
            problem = rules::MissingStatus(name, layout_.statuses);
            return std::nullopt;
        }
        const std::optional<double> value =
            cell.kind == CellKind::Text ? ParseCell(shown, DecimalOf(shown)) : std::nullopt;
        if (!value) problem = rules::NotANumberStatus(name, layout_.statuses);
        return value;
    }

    const Layout& layout_;
    RowWorker worker_;
    bool textDecimalByCell_;
};

// What a workbook output records of a run beside its rows.
struct RunRecord {
    std::vector<std::pair<std::string, std::string>> about;
    // A reference, so the table must live until Commit has returned; in RunRows it is a local that
    // does.
    const std::vector<rules::SummaryRow>& summary;
    std::string groupColumn;  // empty without --group
};

// Where the results go: CSV text, or an .xlsx workbook.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void Header(const std::vector<std::string>& names) = 0;
    virtual void Write(const OutRow& row) = 0;
    // Called once, after the last Write. A run that throws earlier never gets here.
    virtual void Commit(const RunRecord& record) = 0;
    // Whether Commit writes the record of the run (which reads the input again for its checksum).
    virtual bool KeepsRecord() const { return false; }
};

class CsvSink final : public RowSink {
public:
    CsvSink(const std::string& path, const Layout& layout)
        : output_(path, "the output", layout.language), layout_(layout) {}
    // The names are followed by the result columns, whose last name is the status. Write keeps to
    // the same order.
    void Header(const std::vector<std::string>& names) override {
        line_.clear();
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (k) line_.push_back(',');
            csv::AppendField(line_, names[k], ',');
        }
        for (const std::string& name : ResultColumnNames(layout_.reverse)) {
            line_.push_back(',');
            csv::AppendField(line_, name, ',');
        }
        line_.push_back('\n');
        output_.Write(line_);
        line_.clear();
    }
    // Lines go out many at a time: a write for each row would cost more than the row.
    void Write(const OutRow& out) override {
        const std::vector<Cell>& cells = out.row.cells;
        // Writes exactly as many fields as the header has, so the results stay under their names:
        // a row of 2 cells under a header of 4 gets two empty fields.
        for (std::size_t k = 0; k < layout_.headerWidth; ++k) {
            if (k) line_.push_back(',');
            if (k < cells.size()) csv::AppendField(line_, workbook::CellText(cells[k]), ',');
        }
        // The status is the last of the result names and is written separately, hence one less.
        const std::size_t resultColumns = ResultColumnNames(layout_.reverse).size() - 1;
        for (std::size_t k = 0; k < resultColumns; ++k) {
            line_.push_back(',');
            if (k < out.results.size()) line_ += out.results[k];
        }
        line_.push_back(',');
        csv::AppendField(line_, out.status, ',');
        // Surplus cells go behind the status, where they cannot shift the result columns.
        for (std::size_t k = layout_.headerWidth; k < cells.size(); ++k) {
            line_.push_back(',');
            csv::AppendField(line_, workbook::CellText(cells[k]), ',');
        }
        line_.push_back('\n');
        // The buffer is written once it reaches 65536 bytes, always at the end of a line; what
        // remains is left to Commit.
        if (line_.size() >= FlushBytes) {
            output_.Write(line_);
            line_.clear();
        }
    }
    void Commit(const RunRecord&) override {
        // Writes the lines still in the buffer; without this the end of the output would be
        // missing.
        output_.Write(line_);
        output_.Commit();
    }

private:
    OutputTarget output_;
    const Layout& layout_;
    static constexpr std::size_t FlushBytes = 1 << 16;
    std::string line_;  // lines not yet written
};

// Decimals of a result text such as "102.8".
int DecimalsOf(std::string_view result, char decimal) {
    const std::size_t at = result.find(decimal);
    // In "102.8" the separator is at position 3 of 5 characters, so 5 - 3 - 1 = 1 decimal. A text
    // without a separator has 0.
    return at == std::string_view::npos ? 0 : static_cast<int>(result.size() - at - 1);
}

class XlsxSink final : public RowSink {
public:
    // A forward run's workbook has a Summary sheet.
    XlsxSink(const std::string& path, const Layout& layout, bool fromCsv)
        : output_(path, layout.summary), layout_(layout), fromCsv_(fromCsv) {}
    void Header(const std::vector<std::string>& names) override {
        std::size_t k = 0;
        // `k` runs on into the next loop, so the result names follow directly after the input
        // names.
        for (; k < names.size(); ++k) output_.WriteHeaderCell(k, names[k]);
        for (const std::string& name : ResultColumnNames(layout_.reverse)) output_.WriteHeaderCell(k++, name);
        output_.EndRow();
    }
    void Write(const OutRow& out) override {
        const std::vector<Cell>& cells = out.row.cells;
        for (std::size_t k = 0; k < layout_.headerWidth && k < cells.size(); ++k) WriteInput(k, k, cells[k]);
        std::size_t column = layout_.headerWidth;
        for (const std::string& result : out.results) {
            // Results arrive as formatted text and are turned back into numbers, with the count of
            // decimals passed along. A result that does not parse is written as text.
            const std::optional<double> value = ParseCell(result, layout_.decimal);
            output_.WriteCell(column++, value ? Cell{CellKind::Number, *value, {}} : Cell{CellKind::Text, 0, result},
                              DecimalsOf(result, layout_.decimal));
        }
        // Computed afresh because a row may have fewer results than columns. With a header of 4
        // and 5 result names the status goes to column 4 + 5 - 1 = 8, counted from 0.
        column = layout_.headerWidth + ResultColumnNames(layout_.reverse).size() - 1;
        output_.WriteCell(column++, Cell{CellKind::Text, 0, out.status});
        for (std::size_t k = layout_.headerWidth; k < cells.size(); ++k) WriteInput(column++, k, cells[k]);
        output_.EndRow();
    }
    bool KeepsRecord() const override { return true; }
    void Commit(const RunRecord& record) override {
        output_.WriteAbout(record.about);
        output_.WriteSummary(record.summary, record.groupColumn);
        output_.Commit();
    }

private:
    // A CSV file's cells stay text, so that "007" stays as it is, except in
    // the value columns, where a number is written as one.
    void WriteInput(std::size_t column, std::size_t inputColumn, const Cell& cell) {
        // Compares the input column and not the output column, since surplus cells are written
        // further to the right than they stood.
        const bool valueColumn = inputColumn == layout_.firstColumn || inputColumn == layout_.secondColumn;
        if (fromCsv_ && valueColumn && cell.kind == CellKind::Text)
            if (const std::optional<double> value = ParseCell(cell.text, layout_.decimal)) {
                // Only text that parses as a number gets here; other text in a value column falls
                // through and is written unchanged.
                output_.WriteCell(column, Cell{CellKind::Number, *value, {}});
                return;
            }
        output_.WriteCell(column, cell);
    }

    XlsxOutput output_;
    const Layout& layout_;
    bool fromCsv_;
};

class SheetBlockReader {
public:
    SheetBlockReader(RowSource& source, std::uint64_t& rowsRead) : source_(source), rowsRead_(rowsRead) {}
    // Reads up to one block and says whether more may follow. 5000 rows give 2048, 2048 and 904,
    // the last one marked Last. 4096 rows give two full blocks marked Some, and the next call
    // returns Nothing.
    Filled Fill(SheetBlock& block) {
        // Sized in full beforehand so that the source can write straight into the rows; the
        // surplus is cut off below.
        block.rows.resize(BlockRows);
        std::size_t filled = 0;
        bool more = true;
        while (filled < BlockRows && (more = source_.Next(block.rows[filled].row))) ++filled;
        block.rows.resize(filled);
        rowsRead_ += filled;
        if (filled == 0) return Filled::Nothing;
        return more ? Filled::Some : Filled::Last;
    }

private:
    RowSource& source_;
    std::uint64_t& rowsRead_;
};

// Writes the rows, adds to the totals and feeds the plot. Row order in the output is the order in
// which blocks are handed to Write.
class SheetBlockWriter {
public:
    SheetBlockWriter(RowSink& sink, RunTotals& totals, plot::CohortDensity* density)
        : sink_(sink), totals_(totals), density_(density) {}
    void Write(const SheetBlock& block) {
        for (const OutRow& row : block.rows) sink_.Write(row);
        totals_.Add(block.rows.size(), block.statusCounts, block.summary);
        // The density is null when the layout collects no points.
        if (density_)
            for (const auto& [b, s] : block.points) density_->Add(b, s);
    }
    // Nothing to do: RunRows commits the sink itself, because the record needs the finished
    // totals.
    void Finish() {}

private:
    RowSink& sink_;
    RunTotals& totals_;
    plot::CohortDensity* density_;
};

std::string NowText() {
    const std::time_t now = std::time(nullptr);
    // localtime_r fills the caller's own buffer, where localtime would use one shared by the whole
    // process.
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
    return text;
}

std::string FactorText(double factor) {
    char digits[32];
    // At most ten significant digits and no trailing zeros, so 6.0 is shown as "6".
    std::snprintf(digits, sizeof digits, "%.10g", factor);
    return digits;
}

// Describes a value column and how its numbers reach the rule's first unit: by a factor, by a
// scaled conversion step, or unconverted. `column` must be a valid index into `names`.
std::string ColumnRecord(const std::vector<std::string>& names, std::size_t column, const ColumnUnit& unit) {
    const QuantityRule& rule = *unit.rule;
    std::string text = "'" + names[column] + "' in " + std::string(rules::ValueUnitText(rule, unit.unit));
    if (unit.unit == Unit::Second)
        text += ", × " + FactorText(unit.factor) + " → " + std::string(rule.firstUnit);
    else if (unit.unit.IsScaled())
        text += ", " + rules::ConversionStep(unit) + " → " + std::string(rule.firstUnit);
    else
        text += ", not converted";
    return text;
}

struct RunFacts {
    std::string inputName;
    std::string inputPath;  // empty for standard input that was not spooled
    std::string sheet;      // empty for CSV
    // Counted from 0; the places that show it add 1.
    std::uint32_t headerRow = 0;
};

// Builds the record as ordered pairs and not as a map, because labels such as "Factor" and "Status
// count" occur more than once. It needs the final totals, so it is called after the rows are
// through.
std::vector<std::pair<std::string, std::string>> AboutLines(const BatchOptions& options, const Layout& layout,
                                                            const std::vector<std::string>& names,
                                                            const RunFacts& facts, const RunTotals& totals) {
    std::vector<std::pair<std::string, std::string>> lines = {
        {"Program", std::string("vemra batch ") + VEMRA_TOOL_VERSION},
        {"Libraries", workbook::ReaderVersions() + ", " + WriterVersion()},
        {"Run at", NowText()},
        {"Input", facts.inputName},
    };
    // The checksum line is left out when there is no path or when FileSha256 gives no digest.
    if (!facts.inputPath.empty())
        if (const std::optional<std::string> digest = FileSha256(facts.inputPath))
            lines.emplace_back("Input SHA-256", *digest);
    lines.emplace_back("Sheet read", facts.sheet.empty() ? "(CSV input)" : facts.sheet);
    lines.emplace_back("Header row", std::to_string(facts.headerRow + 1));
    if (layout.reverse) {
        lines.emplace_back("%B column", "'" + names[layout.firstColumn] + "'");
        lines.emplace_back("%S column", "'" + names[layout.secondColumn] + "'");
    } else {
        lines.emplace_back("Glucose column", ColumnRecord(names, layout.firstColumn, layout.glucose));
        lines.emplace_back("Hormone column", ColumnRecord(names, layout.secondColumn, layout.hormone));
    }
    // Lists the factors of all three quantities, whichever one the run's hormone column uses.
    for (const Quantity quantity : {Quantity::Insulin, Quantity::SpecificInsulin, Quantity::CPeptide}) {
        const QuantityRule& rule = RuleFor(quantity);
        lines.emplace_back("Factor", std::string(rule.batchName) + " " + FactorText(FactorFor(options, quantity)) +
                                         " " + std::string(rule.firstUnit) + " per " + std::string(rule.secondUnit));
    }
    // `anyRange` is looked at first, so a reverse run with it is recorded as "any range".
    if (options.anyRange || layout.reverse) {
        lines.emplace_back("Accepted range", options.anyRange ? "any range" : "none (reverse run)");
    } else {
        // The bounds are given in the first unit with a decimal point, whatever the column's unit
        // or the run's separator. A column without bounds gets no line.
        for (const ColumnUnit* column : {&layout.glucose, &layout.hormone})
            if (const auto bounds = rules::RangeBoundTexts(column->rule->quantity, Unit::First, column->factor, "."))
                lines.emplace_back("Accepted range", std::string(column->rule->batchName) + " " + bounds->lower + "-" +
                                                         bounds->upper + " " + std::string(column->rule->firstUnit));
    }
    lines.emplace_back("Rows", std::to_string(totals.rows));
    for (const auto& [status, tally] : totals.statusCounts)
        lines.emplace_back("Status count", std::to_string(tally.count) + "  " + status);
    lines.emplace_back("Formulas", "written as their values, as the input workbook had them saved");
    return lines;
}

// Standard input looked at, then handed on unchanged: put back by seeking
// where it can, else through a pipe that a thread fills.
int GiveBack(int fd, const std::string& head) {
    // After a head of 8 bytes this steps back 8 and the same descriptor serves again. On a pipe
    // the seek fails, and the way below is taken.
    if (::lseek(fd, -static_cast<off_t>(head.size()), SEEK_CUR) >= 0) return fd;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw csv::ReadError("cannot read standard input");
    // From this point the thread is the one that reads `fd`, so the caller must read from the
    // returned end only. It is detached because it can stay blocked on a pipe that nobody empties
    // any more.
    std::thread([fd, head, in = ends[1]] {
        auto put = [in](const char* bytes, std::size_t count) {
            while (count > 0) {
                // A write may take only part of the bytes, so the loop moves on by what was
                // accepted and tries the rest.
                const ssize_t n = ::write(in, bytes, count);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return false;
                bytes += n;
                count -= static_cast<std::size_t>(n);
            }
            return true;
        };
        std::vector<char> buffer(1 << 16);
        // The bytes already looked at go first, so the reader sees the input in its original
        // order.
        bool open = put(head.data(), head.size());
        // Once this loop ends the write end is closed; that is what tells the reader of the pipe
        // that the input is over.
        while (open) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            open = put(buffer.data(), static_cast<std::size_t>(n));
        }
        ::close(in);
    }).detach();
    return ends[0];
}

std::string ReadHead(int fd) {
    std::string head(HeadBytes, '\0');
    std::size_t got = 0;
    // A pipe may deliver the first bytes in pieces, such as 3 and then 5, so one read is not
    // enough.
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    // Input shorter than the head gives a shorter string; the zero bytes it was filled with must
    // not be passed on as input.
    head.resize(got);
    return head;
}

// Expects a source that stands just past the header. The steps depend on each other: the totals
// are complete only after the pipeline, the record needs the totals, and the commit needs the
// record.
int RunRows(const BatchOptions& options, RowSource& source, const SheetHeader& header, RowSink& sink,
            const RunFacts& facts, bool textDecimalByCell) {
    // The clock starts after the header was found, so the time shown does not include that search.
    const auto start = Clock::now();
    sink.Header(header.names);
    RunTotals totals;
    std::unique_ptr<plot::CohortDensity> density;
    if (header.layout.collectPoints) density = std::make_unique<plot::CohortDensity>();
    std::uint64_t rowsRead = 0;
    SheetBlockReader reader(source, rowsRead);
    SheetBlockWriter writer(sink, totals, density.get());
    // One cache for all workers, so a result one of them has stored can serve the others.
    ForwardCache cache;
    const int workers = WorkerCount(options);
    // The lambda makes a separate SheetWorker at each call. Reader and writer are single objects,
    // and the totals and the density are read only after this returns.
    RunInOrder<SheetBlock>(
        static_cast<std::size_t>(workers) * BlocksPerWorker, workers, reader,
        [&] { return SheetWorker(header.layout, cache, textDecimalByCell); }, writer);
    const std::vector<rules::SummaryRow> summary =
        header.layout.summary ? totals.summary.Table() : std::vector<rules::SummaryRow>{};
    const std::string groupColumn = header.layout.groupBy ? header.names[*header.layout.groupBy] : std::string();
    RunRecord record{{}, summary, groupColumn};
    if (sink.KeepsRecord()) record.about = AboutLines(options, header.layout, header.names, facts, totals);
    sink.Commit(record);
    // Comes after the commit, so a failure in drawing the plot does not cost the results.
    if (density) plot::WriteCohortPlot(*density, options.plot, totals.rows, options.language);
    const std::string read = facts.sheet.empty()
                                 ? std::string()
                                 : "sheet '" + facts.sheet + "', header in row " + std::to_string(facts.headerRow + 1);
    PrintSummary(totals, std::chrono::duration<double>(Clock::now() - start).count(), options.language, read);
    // Asks the option and not the layout, because MakeSink may have turned the layout's summary on
    // just for the workbook's sheet.
    if (options.summary) PrintResultSummary(summary, header.layout, groupColumn);
    return cli::ExitOk;
}

// A workbook output of a forward run keeps the summary for its Summary sheet,
// with or without --summary.
std::unique_ptr<RowSink> MakeSink(const BatchOptions& options, Layout& layout, bool fromCsv) {
    if (!WritesWorkbook(options.output)) return std::make_unique<CsvSink>(options.output, layout);
    // Must come before the sink is made, since XlsxSink's constructor reads it. Both sinks keep a
    // reference to the layout, so it has to outlive them.
    layout.summary = !layout.reverse;
    return std::make_unique<XlsxSink>(options.output, layout, fromCsv);
}

int RunSheet(const BatchOptions& options, const std::string& path, workbook::Format format, RunFacts facts) {
    SheetSource source(path, format, workbook::SheetChoice{options.sheet});
    // Waits until the sheet is chosen, so a workbook that cannot be opened or a sheet that does
    // not exist is reported before the header search begins.
    facts.sheet = source.SheetName();
    SheetHeader header = [&] {
        try {
            return FindHeader(options, source);
        } catch (const WorkbookError& error) {
            // Text that the reader passes over leaves rows without names, which looks like a
            // missing header. The hint is added only for an .xlsx file that does have inline
            // strings; other errors go on unchanged.
            if (format != workbook::Format::Xlsx || !workbook::HasInlineStrings(path)) throw;
            throw WorkbookError(std::string(error.what()) + InlineStringsHint);
        }
    }();
    facts.headerRow = header.row;
    const std::unique_ptr<RowSink> sink = MakeSink(options, header.layout, false);
    // Without a given separator, each text cell decides for itself between comma and point.
    return RunRows(options, source, header, *sink, facts, !options.decimalSeparator);
}

// Unlike a sheet, a CSV file must have its header in the first record; no rows above it are passed
// over.
int RunCsvToWorkbook(const BatchOptions& options, int fd, RunFacts facts) {
    CsvSource source(fd, options.delimiter, options.language);
    Row first;
    if (!source.Next(first)) throw csv::CsvError(1, EmptyInput(options.language));
    SheetHeader header;
    header.names = CellTexts(first);
    header.row = first.index;
    // The CSV rules of the header, its delimiter and decimal separator.
    header.layout = MakeLayout(options, header.names, source.HeaderLine());
    // A given separator wins; otherwise a file delimited by ';' is read with a decimal comma and
    // others with a point. This has to be settled before the sink and the workers take their
    // reference to the layout.
    header.layout.decimal = options.decimalSeparator.value_or(source.Reader().Delimiter() == ';' ? ',' : '.');
    facts.headerRow = header.row;
    const std::unique_ptr<RowSink> sink = MakeSink(options, header.layout, true);
    return RunRows(options, source, header, *sink, facts, false);
}

bool NamedAsWorkbook(const std::string& path) {
    const std::string name = text::LowerAscii(path);
    // The name was put in lower case, so "DATA.XLSX" counts as well.
    return name.ends_with(".xlsx") || name.ends_with(".ods") || name.ends_with(".xls");
}

}  // namespace

// Returns the exit code when the run was done here, and nothing when CSV goes to CSV and the
// caller has to do it. In that case `inputFd` may have been replaced, and the caller must read
// from the new one.
std::optional<int> RunWorkbookBatch(const BatchOptions& options, int& inputFd) {
    const bool toWorkbook = WritesWorkbook(options.output);
    RunFacts facts{InputName(options), {}, {}, 0};
    const bool fromStdin = options.input.empty() || options.input == "-";
    try {
        if (fromStdin) {
            const std::string head = ReadHead(inputFd);
            if (workbook::LooksLikeWorkbook(head)) {
                // Lives until RunSheet has returned. The path is read again during the run, by the
                // reading thread and for the checksum, so it must stay there that long.
                const workbook::SpooledInput spooled(head, inputFd);
                facts.inputPath = spooled.Path();
                const workbook::Format format = workbook::FormatOfFile(spooled.Path());
                if (format == workbook::Format::Text)
                    throw WorkbookError(
                        std::string(rules::Translate(options.language, rules::N_("standard input is no workbook"))));
                return RunSheet(options, spooled.Path(), format, facts);
            }
            // The head was already taken from standard input, so the CSV reader must continue with
            // the descriptor returned here.
            inputFd = GiveBack(inputFd, head);
        } else {
            facts.inputPath = options.input;
            // The content decides, not the extension; the name is consulted only when the file
            // turns out to hold text.
            const workbook::Format format = workbook::FormatOfFile(options.input);
            if (format != workbook::Format::Text) return RunSheet(options, options.input, format, facts);
            if (NamedAsWorkbook(options.input))
                throw WorkbookError(std::string(rules::Translate(
                    options.language,
                    rules::N_("the file is named as a workbook but holds text; if it is CSV, name it .csv"))));
        }
    } catch (const WorkbookError& error) {
        // Adds the input's name to errors from finding the format as well as from RunSheet. The
        // CSV run below is outside this block, so its errors keep their own type.
        throw cli::UsageError(InputName(options) + ": " + error.what());
    }
    if (!toWorkbook) {
        if (!options.sheet.empty())
            throw cli::UsageError(rules::FormatText(
                // xgettext:python-brace-format
                rules::Translate(options.language, rules::N_("--sheet applies to workbooks; {input} is CSV")),
                {{"input", facts.inputName}}));
        return std::nullopt;
    }
    return RunCsvToWorkbook(options, inputFd, facts);
}

}  // namespace vemra::batch
