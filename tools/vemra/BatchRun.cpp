// `vemra batch`: the header decides the columns; data rows go in blocks to
// one worker per core (each with its own engine work area) and come back in
// input order to the writer, so memory holds only the blocks in flight.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Batch.h"
#include "BatchOutput.h"
#include "Cli.h"
#include "Csv.h"
#include "Plot.h"

namespace vemra::batch {
namespace {

using csv::CsvError;
using csv::RecordBlock;
using Clock = std::chrono::steady_clock;

constexpr std::size_t BlockRows = 2048;
constexpr std::size_t BlockBytes = 256 * 1024;
constexpr int BlocksPerWorker = 3;
constexpr double PercentScale = 100.0;           // IR = 100 / %S
constexpr int ReverseDecimals[] = {1, 1, 1, 2};  // glucose, insulin, specific insulin, C-peptide
constexpr auto ProgressInterval = std::chrono::milliseconds(250);

// ---------------------------------------------------------------- columns

// A header name reduced to what identifies it: lower case, letters, digits
// and %, without a unit in brackets. "Glucose (mmol/l)" -> "glucose".
std::string NormalizedName(std::string_view header) {
    std::string name;
    int depth = 0;
    for (const char c : header) {
        if (c == '(' || c == '[')
            ++depth;
        else if ((c == ')' || c == ']') && depth > 0)
            --depth;
        else if (depth > 0)
            continue;
        else if (c >= 'A' && c <= 'Z')
            name.push_back(static_cast<char>(c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '%')
            name.push_back(c);
    }
    return name;
}

struct ColumnWanted {
    std::string_view what;                // for messages
    std::string_view option;              // the option that names it
    std::string given;                    // --...-column, or empty
    std::vector<std::string_view> usual;  // normalized default names
};

std::vector<std::string_view> UsualNames(Quantity quantity) {
    switch (quantity) {
        case Quantity::Glucose:
            return {"glucose", "fpg", "fastingglucose", "plasmaglucose", "fastingplasmaglucose"};
        case Quantity::Insulin:
            return {"insulin", "fastinginsulin"};
        case Quantity::SpecificInsulin:
            return {"specificinsulin", "fastingspecificinsulin"};
        case Quantity::CPeptide:
            return {"cpeptide", "fastingcpeptide"};
    }
    return {};
}

std::string HeaderList(const std::vector<std::string>& headers) {
    std::string list;
    for (const std::string& header : headers) list += (list.empty() ? "'" : ", '") + header + "'";
    return list;
}

// The index of the wanted column: the header given exactly, else the one whose
// normalized name matches. Throws CsvError naming line 1 when there is none
// or more than one.
std::size_t FindColumn(const std::vector<std::string>& headers, const ColumnWanted& wanted, std::uint64_t line) {
    std::vector<std::size_t> matches;
    if (!wanted.given.empty()) {
        for (std::size_t k = 0; k < headers.size(); ++k)
            if (headers[k] == wanted.given) matches.push_back(k);
    }
    if (matches.empty()) {
        const std::string given = NormalizedName(wanted.given);
        for (std::size_t k = 0; k < headers.size(); ++k) {
            const std::string name = NormalizedName(headers[k]);
            const bool match = wanted.given.empty()
                                   ? std::find(wanted.usual.begin(), wanted.usual.end(), name) != wanted.usual.end()
                                   : !given.empty() && name == given;
            if (match) matches.push_back(k);
        }
    }
    const std::string named =
        wanted.given.empty() ? "a " + std::string(wanted.what) + " column" : "the column '" + wanted.given + "'";
    if (matches.empty())
        throw CsvError(line, "the header has no " + named.substr(named.find(' ') + 1) +
                                 " (columns: " + HeaderList(headers) + ")" +
                                 (wanted.given.empty() ? "; name it with " + std::string(wanted.option) : ""));
    if (matches.size() > 1)
        throw CsvError(line, "the header has " + named.substr(named.find(' ') + 1) + " more than once (columns " +
                                 std::to_string(matches[0] + 1) + " and " + std::to_string(matches[1] + 1) + ")");
    return matches[0];
}

// The unit of a column: as the option gives it, else as its header names it,
// else the first unit. An option that contradicts the header is refused.
ColumnUnit UnitOfColumn(Quantity quantity, std::optional<int> option, std::string_view header, double factor) {
    const QuantityRule& rule = RuleFor(quantity);
    const std::optional<int> fromHeader = UnitInHeader(rule, header);
    if (fromHeader == ForeignUnit)
        throw cli::UsageError("the column '" + std::string(header) + "' names a unit that is not one of " +
                              std::string(rule.batchName) + " (" + std::string(rule.firstUnit) + " or " +
                              std::string(rule.secondUnit) + "); convert the column or rename its header");
    if (option && fromHeader && *option != *fromHeader)
        throw cli::UsageError("the column '" + std::string(header) + "' is in " +
                              std::string(UnitText(rule, *fromHeader)) + ", but the unit option says " +
                              std::string(UnitText(rule, *option)));
    return {&rule, option.value_or(fromHeader.value_or(0)), factor};
}

// ---------------------------------------------------------------- rows

// Everything a worker needs to turn a data row into its output line.
struct Layout {
    std::size_t headerWidth = 0;
    std::size_t firstColumn = 0;   // glucose, or %B with --reverse
    std::size_t secondColumn = 0;  // the hormone, or %S
    ColumnUnit glucose{};
    ColumnUnit hormone{};
    bool reverse = false;
    bool checkRange = true;
    char delimiter = ',';
    char decimal = '.';
    std::string lineEnd = "\n";
    bool collectPoints = false;
};

// How many rows got one status text, and the engine's code behind it (0 when
// the engine did not fail).
struct StatusTally {
    std::uint64_t count = 0;
    int code = ResultOk;
};

struct Block {
    std::uint64_t sequence = 0;
    RecordBlock records;
    std::string out;
    std::map<std::string, StatusTally> statusCounts;
    std::vector<std::pair<double, double>> points;  // (%B, %S) of rows with results
    std::uint64_t inputBytes = 0;
};

// One worker's engine: its own work area, and the results all workers share.
class RowWorker {
public:
    RowWorker(const Layout& layout, ForwardCache& cache) : layout_(layout), cache_(cache) {}

    void Process(Block& block) {
        block.out.clear();
        block.statusCounts.clear();
        block.points.clear();
        for (std::size_t r = 0; r < block.records.records.size(); ++r) ProcessRow(block, r);
    }

private:
    void ProcessRow(Block& block, std::size_t r) {
        const RecordBlock& records = block.records;
        const std::size_t fields = records.FieldCount(r);
        const std::size_t kept = std::min(fields, layout_.headerWidth);
        block.out.append(records.RawFields(r, 0, kept));
        block.out.append(layout_.headerWidth - kept, layout_.delimiter);

        results_.clear();
        engineCode_ = ResultOk;
        std::string status;
        const bool extraFields = fields > layout_.headerWidth;
        if (extraFields && !ExtraFieldsEmpty(records, r))
            status = "row has " + std::to_string(fields) + " fields, the header " + std::to_string(layout_.headerWidth);
        else
            status = layout_.reverse ? Reverse(records, r, block) : Forward(records, r, block);

        for (const std::string& result : results_) {
            block.out.push_back(layout_.delimiter);
            csv::AppendField(block.out, result, layout_.delimiter);
        }
        for (std::size_t k = results_.size(); k < ResultColumns(); ++k) block.out.push_back(layout_.delimiter);
        block.out.push_back(layout_.delimiter);
        csv::AppendField(block.out, status, layout_.delimiter);
        // Fields past the header's width are kept after the status, empty ones too.
        if (extraFields) {
            block.out.push_back(layout_.delimiter);
            block.out.append(records.RawFields(r, layout_.headerWidth, fields));
        }
        block.out.append(layout_.lineEnd);
        StatusTally& tally = block.statusCounts[status];
        ++tally.count;
        tally.code = engineCode_;
    }

    std::size_t ResultColumns() const { return layout_.reverse ? 4 : 3; }

    bool ExtraFieldsEmpty(const RecordBlock& records, std::size_t r) {
        for (std::size_t k = layout_.headerWidth; k < records.FieldCount(r); ++k)
            if (!records.Field(r, k, scratch_).empty()) return false;
        return true;
    }

    std::string Forward(const RecordBlock& records, std::size_t r, Block& block) {
        const CellCheck glucose = CheckCell(records.Field(r, layout_.firstColumn, scratch_), layout_.glucose,
                                            layout_.decimal, layout_.checkRange);
        if (!glucose.firstUnitValue) return glucose.problem;
        const CellCheck hormone = CheckCell(records.Field(r, layout_.secondColumn, scratch_), layout_.hormone,
                                            layout_.decimal, layout_.checkRange);
        if (!hormone.firstUnitValue) return hormone.problem;

        const ForwardOutcome outcome = cache_.Calculate(state_, *glucose.firstUnitValue, *hormone.firstUnitValue,
                                                        KindOf(layout_.hormone.rule->quantity));
        if (outcome.code != ResultOk) return NoSolution(outcome.code);
        AddResult(outcome.percentB, 1);
        AddResult(outcome.percentS, 1);
        if (outcome.percentS != 0) AddResult(PercentScale / outcome.percentS, 1);
        if (layout_.collectPoints) block.points.emplace_back(outcome.percentB, outcome.percentS);
        return std::string(kStatusOk);
    }

    std::string Reverse(const RecordBlock& records, std::size_t r, Block& block) {
        double percent[2];
        const std::size_t columns[2] = {layout_.firstColumn, layout_.secondColumn};
        const char* names[2] = {"%B", "%S"};
        for (int k = 0; k < 2; ++k) {
            const std::string_view cell = records.Field(r, columns[k], scratch_);
            if (cell.find_first_not_of(" \t") == std::string_view::npos) return std::string(names[k]) + " missing";
            const std::optional<double> value = ParseCell(cell, layout_.decimal);
            if (!value) return std::string(names[k]) + " not a number";
            percent[k] = *value;
        }
        double outputs[4];
        const int code = CalcReverse(state_, percent[0], percent[1], outputs[0], outputs[1], outputs[2], outputs[3]);
        if (code != ResultOk) return NoSolution(code);
        for (int k = 0; k < 4; ++k) AddResult(outputs[k], ReverseDecimals[k]);
        if (layout_.collectPoints) block.points.emplace_back(percent[0], percent[1]);
        return std::string(kStatusOk);
    }

    std::string NoSolution(int code) {
        engineCode_ = code;
        return NoSolutionStatus(code);
    }

    void AddResult(double value, int decimals) {
        results_.emplace_back();
        AppendFixed(results_.back(), value, decimals, layout_.decimal);
    }

    const Layout& layout_;
    EngineState state_{};
    ForwardCache& cache_;
    std::string scratch_;
    std::vector<std::string> results_;
    int engineCode_ = ResultOk;  // of the row in hand
};

// ---------------------------------------------------------------- pipeline

// Blocks travel reader -> workers -> writer; at most `capacity` are in flight.
class Pipeline {
public:
    explicit Pipeline(std::size_t capacity) {
        for (std::size_t k = 0; k < capacity; ++k) free_.push_back(std::make_unique<Block>());
    }

    std::unique_ptr<Block> TakeFree() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !free_.empty() || stopped_; });
        if (stopped_) return nullptr;
        auto block = std::move(free_.front());
        free_.pop_front();
        return block;
    }
    void Submit(std::unique_ptr<Block> block) {
        std::lock_guard lock(mutex_);
        ++submitted_;
        work_.push_back(std::move(block));
        changed_.notify_all();
    }
    void EndOfInput() {
        std::lock_guard lock(mutex_);
        inputEnded_ = true;
        changed_.notify_all();
    }
    // Stops everyone: after an error, nothing more is read or written.
    void Stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }
    std::unique_ptr<Block> TakeWork() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !work_.empty() || inputEnded_ || stopped_; });
        if (stopped_ || work_.empty()) return nullptr;
        auto block = std::move(work_.front());
        work_.pop_front();
        return block;
    }
    void Done(std::unique_ptr<Block> block) {
        std::lock_guard lock(mutex_);
        done_[block->sequence] = std::move(block);
        changed_.notify_all();
    }
    // The next block in input order; null when there are no more.
    std::unique_ptr<Block> TakeInOrder(std::uint64_t sequence) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock,
                      [&] { return done_.count(sequence) || stopped_ || (inputEnded_ && sequence >= submitted_); });
        if (stopped_ || !done_.count(sequence)) return nullptr;
        auto block = std::move(done_[sequence]);
        done_.erase(sequence);
        return block;
    }
    void Recycle(std::unique_ptr<Block> block) {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(block));
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Block>> free_;
    std::deque<std::unique_ptr<Block>> work_;
    std::map<std::uint64_t, std::unique_ptr<Block>> done_;
    std::uint64_t submitted_ = 0;
    bool inputEnded_ = false;
    bool stopped_ = false;
};

int UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// ---------------------------------------------------------------- progress

class Progress {
public:
    Progress(bool enabled, std::uint64_t totalBytes)
        : enabled_(enabled && ::isatty(2)), totalBytes_(totalBytes), start_(Clock::now()), last_(start_) {}

    void Update(std::uint64_t rows, std::uint64_t bytes, bool final) {
        if (!enabled_) return;
        const auto now = Clock::now();
        if (!final && now - last_ < ProgressInterval) return;
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0 ? rows / seconds : 0;
        char line[160];
        if (totalBytes_ > 0) {
            const double fraction = std::min(1.0, static_cast<double>(bytes) / totalBytes_);
            constexpr int BarWidth = 24;
            const int filled = static_cast<int>(fraction * BarWidth);
            char left[32] = "--:--";
            if (fraction > 0) {
                const int seconds_left = static_cast<int>(seconds * (1 - fraction) / fraction);
                std::snprintf(left, sizeof left, "%d:%02d", seconds_left / 60, seconds_left % 60);
            }
            std::snprintf(line, sizeof line, "\r[%.*s%.*s] %3.0f%%  %llu rows  %.0f rows/s  %s left\033[K", filled,
                          "########################", BarWidth - filled, "                        ", fraction * 100,
                          static_cast<unsigned long long>(rows), rate, left);
        } else {
            std::snprintf(line, sizeof line, "\r%llu rows  %.0f rows/s\033[K", static_cast<unsigned long long>(rows),
                          rate);
        }
        std::fputs(line, stderr);
        if (final) std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }

private:
    bool enabled_;
    std::uint64_t totalBytes_;
    Clock::time_point start_;
    Clock::time_point last_;
};

// ---------------------------------------------------------------- the run

struct InputFile {
    int fd = 0;
    std::uint64_t size = 0;  // 0 when not a regular file
    ~InputFile() {
        if (fd > 0) ::close(fd);
    }
};

void OpenInput(const std::string& path, InputFile& input) {
    if (!path.empty() && path != "-") {
        input.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (input.fd < 0) throw cli::UsageError("cannot open '" + path + "': " + std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(input.fd, &info) == 0 && S_ISREG(info.st_mode)) input.size = static_cast<std::uint64_t>(info.st_size);
}

std::vector<std::string> HeaderNames(const RecordBlock& header) {
    std::vector<std::string> names;
    std::string scratch;
    for (std::size_t k = 0; k < header.FieldCount(0); ++k) names.emplace_back(header.Field(0, k, scratch));
    return names;
}

// Columns, units and separators from the options and the header record.
Layout MakeLayout(const BatchOptions& options, csv::Reader& reader, const RecordBlock& header) {
    Layout layout;
    const std::vector<std::string> names = HeaderNames(header);
    const std::uint64_t line = header.records[0].line;
    layout.headerWidth = names.size();
    layout.reverse = options.reverse;
    layout.checkRange = !options.anyRange;
    layout.delimiter = reader.Delimiter();
    layout.decimal = options.decimalSeparator.value_or(layout.delimiter == ';' ? ',' : '.');
    if (layout.delimiter == layout.decimal)
        throw cli::UsageError("the delimiter and the decimal separator are both '" + std::string(1, layout.decimal) +
                              "'; set --decimal");
    layout.lineEnd = reader.LineEnd();
    layout.collectPoints = !options.plot.empty();
    if (options.reverse) {
        layout.firstColumn = FindColumn(names, {"%B", "--b-column", options.percentBColumn, {"%b", "percentb"}}, line);
        layout.secondColumn = FindColumn(names, {"%S", "--s-column", options.percentSColumn, {"%s", "percents"}}, line);
        return layout;
    }
    const QuantityRule& hormone = RuleFor(options.hormone);
    layout.firstColumn =
        FindColumn(names, {"glucose", "--glucose-column", options.glucoseColumn, UsualNames(Quantity::Glucose)}, line);
    layout.secondColumn = FindColumn(
        names, {hormone.batchName, "--hormone-column", options.hormoneColumn, UsualNames(options.hormone)}, line);
    if (layout.firstColumn == layout.secondColumn)
        throw cli::UsageError("glucose and " + std::string(hormone.batchName) + " cannot be the same column ('" +
                              names[layout.firstColumn] + "')");
    layout.glucose = UnitOfColumn(Quantity::Glucose, options.glucoseUnit, names[layout.firstColumn],
                                  FactorFor(options, Quantity::Glucose));
    layout.hormone = UnitOfColumn(options.hormone, options.hormoneUnit, names[layout.secondColumn],
                                  FactorFor(options, options.hormone));
    return layout;
}

std::string HeaderLine(const RecordBlock& header, const Layout& layout) {
    static const std::vector<std::string> ForwardColumns = {"%B", "%S", "IR", "status"};
    static const std::vector<std::string> ReverseColumns = {
        "glucose (mmol/l)", "insulin (pmol/l)", "specific insulin (pmol/l)", "C-peptide (nmol/l)", "status"};
    std::string line(header.RawRecord(0));
    for (const std::string& name : layout.reverse ? ReverseColumns : ForwardColumns) {
        line.push_back(layout.delimiter);
        csv::AppendField(line, name, layout.delimiter);
    }
    return line + layout.lineEnd;
}

struct RunTotals {
    std::uint64_t rows = 0;
    std::map<std::string, StatusTally> statusCounts;
};

void PrintSummary(const RunTotals& totals, double seconds) {
    std::fprintf(stderr, "vemra batch: %llu rows in %.1f s (%.0f rows/s)\n",
                 static_cast<unsigned long long>(totals.rows), seconds, seconds > 0 ? totals.rows / seconds : 0.0);
    std::vector<std::pair<std::uint64_t, std::string>> lines;
    for (const auto& [status, tally] : totals.statusCounts) {
        std::string text = status;
        if (tally.code != ResultOk) text += ": " + std::string(rules::ResultText(tally.code));
        lines.emplace_back(tally.count, text);
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [count, text] : lines)
        std::fprintf(stderr, "%12llu  %s\n", static_cast<unsigned long long>(count), text.c_str());
}

// Reads blocks of records until the input ends or the pipeline stops.
void ReadBlocks(csv::Reader& reader, Pipeline& pipeline) {
    for (std::uint64_t sequence = 0;; ++sequence) {
        std::unique_ptr<Block> block = pipeline.TakeFree();
        if (!block) return;
        block->sequence = sequence;
        block->records.Clear();
        const std::uint64_t before = reader.BytesConsumed();
        bool more = true;
        while (block->records.records.size() < BlockRows && block->records.raw.size() < BlockBytes &&
               (more = reader.Next(block->records))) {
        }
        block->inputBytes = reader.BytesConsumed() - before;
        if (block->records.records.empty()) {
            pipeline.Recycle(std::move(block));
            return;
        }
        pipeline.Submit(std::move(block));
        if (!more) return;
    }
}

// Runs the data rows through the workers into `output` in input order. The
// workers, the blocks and the result cache live only while it runs.
void ProcessRows(const BatchOptions& options, const Layout& layout, csv::Reader& reader, OutputTarget& output,
                 std::uint64_t inputSize, RunTotals& totals, plot::CohortDensity* density) {
    const int workers = options.jobs > 0 ? options.jobs : UsableCores();
    Pipeline pipeline(static_cast<std::size_t>(workers) * BlocksPerWorker);
    ForwardCache cache;
    std::vector<std::thread> threads;
    for (int k = 0; k < workers; ++k) {
        threads.emplace_back([&] {
            RowWorker worker(layout, cache);
            while (std::unique_ptr<Block> block = pipeline.TakeWork()) {
                worker.Process(*block);
                pipeline.Done(std::move(block));
            }
        });
    }

    std::exception_ptr writeError;
    std::thread writer([&] {
        Progress progress(options.progress, inputSize);
        std::uint64_t bytes = 0;
        try {
            for (std::uint64_t sequence = 0;; ++sequence) {
                std::unique_ptr<Block> block = pipeline.TakeInOrder(sequence);
                if (!block) break;
                output.Write(block->out);
                totals.rows += block->records.records.size();
                for (const auto& [status, tally] : block->statusCounts) {
                    StatusTally& total = totals.statusCounts[status];
                    total.count += tally.count;
                    total.code = tally.code;
                }
                if (density)
                    for (const auto& [b, s] : block->points) density->Add(b, s);
                bytes += block->inputBytes;
                progress.Update(totals.rows, bytes, false);
                pipeline.Recycle(std::move(block));
            }
            progress.Update(totals.rows, bytes, true);
        } catch (...) {
            writeError = std::current_exception();
            pipeline.Stop();
        }
    });

    std::exception_ptr readError;
    try {
        ReadBlocks(reader, pipeline);
    } catch (...) {
        readError = std::current_exception();
        pipeline.Stop();
    }
    pipeline.EndOfInput();
    for (std::thread& thread : threads) thread.join();
    writer.join();
    if (readError) std::rethrow_exception(readError);
    if (writeError) std::rethrow_exception(writeError);
}

}  // namespace

int RunBatchCommand(const BatchOptions& options) {
    const auto start = Clock::now();
    InputFile input;
    OpenInput(options.input, input);
    csv::Reader reader(input.fd, options.delimiter);

    RecordBlock header;
    if (!reader.Next(header)) throw CsvError(1, "the input is empty; a header line is needed");
    const Layout layout = MakeLayout(options, reader, header);

    OutputTarget output(options.output);
    output.SetEncoding(reader.InputEncoding());
    output.Write(reader.HadByteOrderMark() ? "\xEF\xBB\xBF" + HeaderLine(header, layout) : HeaderLine(header, layout));

    RunTotals totals;
    std::unique_ptr<plot::CohortDensity> density;
    if (layout.collectPoints) density = std::make_unique<plot::CohortDensity>();
    ProcessRows(options, layout, reader, output, input.size, totals, density.get());

    output.Commit();
    if (density) plot::WriteCohortPlot(*density, options.plot, totals.rows);
    PrintSummary(totals, std::chrono::duration<double>(Clock::now() - start).count());
    return cli::ExitOk;
}

}  // namespace vemra::batch

namespace vemra::cli {
namespace {

std::string InputName(const batch::BatchOptions& options) {
    return options.input.empty() || options.input == "-" ? "standard input" : options.input;
}

}  // namespace

int RunBatch(const CommandLine& line) {
    if (line.json) throw UsageError("batch writes CSV; --json does not apply");
    const batch::BatchOptions options = batch::ParseBatchOptions(line.args);
    try {
        return batch::RunBatchCommand(options);
    } catch (const csv::CsvError& error) {
        throw UsageError(InputName(options) + ", " + error.what());
    } catch (const csv::ReadError& error) {
        throw UsageError(InputName(options) + ": " + error.what());
    }
}

}  // namespace vemra::cli
