// `vemra batch`: the header decides the columns; data rows go in blocks to
// one worker per core (each with its own engine work area) and come back in
// input order to the writer, so memory holds only the blocks in flight.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

#include "Batch.h"
#include "BatchColumns.h"
#include "BatchOutput.h"
#include "BatchWorker.h"
#include "Cli.h"
#include "Csv.h"
#include "OrderedPipeline.h"
#include "Plot.h"
#include "Progress.h"

namespace vemra::batch {
namespace {

using csv::CsvError;
using csv::RecordBlock;
using Clock = std::chrono::steady_clock;

constexpr std::size_t BlockRows = 2048;
constexpr std::size_t BlockBytes = 256 * 1024;
constexpr int BlocksPerWorker = 3;

int UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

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

// Fills blocks with the input's data records.
class BlockReader {
public:
    explicit BlockReader(csv::Reader& reader) : reader_(reader) {}

    Filled Fill(Block& block) {
        block.records.Clear();
        const std::uint64_t before = reader_.BytesConsumed();
        bool more = true;
        while (block.records.records.size() < BlockRows && block.records.raw.size() < BlockBytes &&
               (more = reader_.Next(block.records))) {
        }
        block.inputBytes = reader_.BytesConsumed() - before;
        if (block.records.records.empty()) return Filled::Nothing;
        return more ? Filled::Some : Filled::Last;
    }

private:
    csv::Reader& reader_;
};

// Writes processed blocks in input order, adding up their counts and points.
class BlockWriter {
public:
    BlockWriter(OutputTarget& output, RunTotals& totals, plot::CohortDensity* density, const Progress& progress)
        : output_(output), totals_(totals), density_(density), progress_(progress) {}

    void Write(const Block& block) {
        output_.Write(block.out);
        totals_.rows += block.records.records.size();
        for (const auto& [status, tally] : block.statusCounts) {
            StatusTally& total = totals_.statusCounts[status];
            total.count += tally.count;
            total.code = tally.code;
        }
        if (density_)
            for (const auto& [b, s] : block.points) density_->Add(b, s);
        bytes_ += block.inputBytes;
        progress_.Update(totals_.rows, bytes_, false);
    }
    void Finish() { progress_.Update(totals_.rows, bytes_, true); }

private:
    OutputTarget& output_;
    RunTotals& totals_;
    plot::CohortDensity* density_;
    Progress progress_;
    std::uint64_t bytes_ = 0;
};

// Runs the data rows through the workers into `output` in input order. The
// workers, the blocks and the result cache live only while it runs.
void ProcessRows(const BatchOptions& options, const Layout& layout, csv::Reader& reader, OutputTarget& output,
                 std::uint64_t inputSize, RunTotals& totals, plot::CohortDensity* density) {
    const int workers = options.jobs > 0 ? options.jobs : UsableCores();
    ForwardCache cache;
    BlockReader source(reader);
    BlockWriter sink(output, totals, density, Progress(options.progress, inputSize));
    RunInOrder<Block>(
        static_cast<std::size_t>(workers) * BlocksPerWorker, workers, source, [&] { return RowWorker(layout, cache); },
        sink);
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
