// `vemra batch`: the header decides the columns; data rows go in blocks to
// the workers (each with its own engine work area) and come back in input
// order to the writer, so memory holds only the blocks in flight.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "Batch.h"
#include "BatchColumns.h"
#include "BatchOutput.h"
#include "BatchWorker.h"
#include "Cli.h"
#include "Csv.h"
#include "OrderedPipeline.h"
#include "Plot.h"
#include "Progress.h"
#include "WorkbookRun.h"
#include "engine/UsableCores.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/Summary.h"
#include "engine/rules/Translate.h"
#include "engine/rules/TranslatedRules.h"

namespace vemra::batch {
namespace {

using csv::CsvError;
using csv::RecordBlock;
using Clock = std::chrono::steady_clock;

constexpr std::size_t BlockRows = 2048;
constexpr std::size_t BlockBytes = 256 * 1024;
constexpr int BlocksPerWorker = 3;

struct InputFile {
    int fd = 0;
    std::uint64_t size = 0;  // 0 when not a regular file
    ~InputFile() {
        if (fd > 0) ::close(fd);
    }
};

void OpenInput(const std::string& path, InputFile& input, rules::Language language) {
    if (!path.empty() && path != "-") {
        input.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (input.fd < 0)
            throw cli::UsageError(rules::FormatText(
                // xgettext:python-brace-format
                // TRANSLATORS: {reason} is the system's own words, which stay as they are.
                rules::Translate(language, rules::N_("cannot open '{path}': {reason}")),
                {{"path", path}, {"reason", std::strerror(errno)}}));
    }
    struct stat info {};
    if (::fstat(input.fd, &info) == 0 && S_ISREG(info.st_mode)) input.size = static_cast<std::uint64_t>(info.st_size);
}

// What makes two of the run's files one: the same regular file (links and
// hard links lead to it) or, for a file not made yet, the same place. Pipes
// and devices are never one of the run's files in this sense.
struct FileIdentity {
    bool regular = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string place;  // for a file that does not exist yet

    bool operator==(const FileIdentity& other) const {
        if (regular || other.regular) return regular && other.regular && device == other.device && inode == other.inode;
        return !place.empty() && place == other.place;
    }
};

FileIdentity IdentityOf(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) return {};
    return {true, info.st_dev, info.st_ino, {}};
}

// Where writing to `path` puts the file: symbolic links followed, also when
// the last one names a file not made yet.
std::filesystem::path FinalPlace(const std::string& path, std::error_code& error) {
    constexpr int MostLinksFollowed = 40;
    std::filesystem::path place = std::filesystem::absolute(path, error);
    struct stat link {};
    for (int followed = 0;
         !error && followed < MostLinksFollowed && ::lstat(place.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
         ++followed)
        place = place.parent_path() / std::filesystem::read_symlink(place, error);  // an absolute target replaces
    return error ? place : std::filesystem::weakly_canonical(place, error);
}

// A file named on the command line, or the standard stream `fd` for "" and "-".
FileIdentity IdentityOf(const std::string& path, int fd) {
    struct stat info {};
    if (path.empty() || path == "-") return ::fstat(fd, &info) == 0 ? IdentityOf(info) : FileIdentity{};
    if (::stat(path.c_str(), &info) == 0) return IdentityOf(info);
    std::error_code error;
    const std::filesystem::path place = FinalPlace(path, error);
    return error ? FileIdentity{} : FileIdentity{false, 0, 0, place.string()};
}

std::string Shown(const std::string& path, std::string_view stream) {
    return path.empty() || path == "-" ? std::string(stream) : "'" + path + "'";
}

// Refuses a run whose output or plot would replace its input, or whose plot
// would replace its output.
void CheckDistinctFiles(const BatchOptions& options) {
    struct Named {
        std::string_view what;
        std::string shown;
        FileIdentity identity;
    };
    const auto said = [&](std::string_view text) { return rules::Translate(options.language, text); };
    const Named input{said(rules::N_("the input")), Shown(options.input, said(rules::N_("standard input"))),
                      IdentityOf(options.input, 0)};
    const Named output{said(rules::N_("the output")), Shown(options.output, said(rules::N_("standard output"))),
                       IdentityOf(options.output, 1)};
    std::vector<std::pair<const Named*, Named>> pairs = {{&input, output}};
    if (!options.plot.empty()) {
        const Named plot{said(rules::N_("the plot")), Shown(options.plot, ""), IdentityOf(options.plot, -1)};
        pairs.push_back({&input, plot});
        pairs.push_back({&output, plot});
    }
    for (const auto& [first, second] : pairs)
        if (first->identity == second.identity)
            throw cli::UsageError(rules::FormatText(
                // xgettext:python-brace-format
                // TRANSLATORS: {first} and {second} are "the input", "the output" or "the plot"; {one} and {other} name
                // the files.
                said(rules::N_(
                    "{first} and {second} are the same file ({one} and {other}); the run would replace {first}")),
                {{"first", first->what}, {"second", second.what}, {"one", first->shown}, {"other", second.shown}}));
}

}  // namespace

// Every line is shown as a message is: a cell of the group column cannot act
// on the terminal.
void PrintResultSummary(const std::vector<rules::SummaryRow>& table, const Layout& layout,
                        std::string_view groupColumn) {
    const std::string text = rules::SummaryText(table, groupColumn, layout.decimal, rules::TextsIn(layout.language));
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        std::fprintf(stderr, "%s\n", cli::Printable(std::string_view(text).substr(start, end - start)).c_str());
}

void PrintSummary(const RunTotals& totals, double seconds, rules::Language language, const std::string& read) {
    char time[32], rate[32];
    std::snprintf(time, sizeof time, "%.1f", seconds);
    std::snprintf(rate, sizeof rate, "%.0f", seconds > 0 ? totals.rows / seconds : 0.0);
    // xgettext:python-brace-format
    const std::string_view pattern = rules::N_("{rows} rows in {seconds} s ({rate} rows/s)");
    const std::string line =
        rules::FormatText(rules::Translate(language, pattern),
                          {{"rows", std::to_string(totals.rows)}, {"seconds", time}, {"rate", rate}});
    std::fprintf(stderr, "vemra batch: %s%s\n", line.c_str(), read.empty() ? "" : (", " + read).c_str());
    std::vector<std::pair<std::uint64_t, std::string>> lines;
    for (const auto& [status, tally] : totals.statusCounts) {
        std::string text = status;
        if (tally.code != ResultOk) text += ": " + rules::ResultText(language, tally.code);
        lines.emplace_back(tally.count, text);
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [count, text] : lines)
        std::fprintf(stderr, "%12llu  %s\n", static_cast<unsigned long long>(count), cli::Printable(text).c_str());
}

// Without --jobs, one worker per core but one: the reader, which feeds them
// all, keeps a core of its own. Where most rows are remembered (a cohort's
// repeated lab values) a worker costs little more than reading its rows, and
// a reader that waits for a core holds every worker up.
int WorkerCount(const BatchOptions& options) {
    return options.jobs > 0 ? options.jobs : std::max(1, UsableCores() - 1);
}

namespace {

// The conversions a run applied, as its summary line ends: "; insulin: µU/ml × 6.945 → pmol/l".
std::string ConversionsApplied(const Layout& layout) {
    std::string text;
    for (const std::string& conversion : layout.conversions) text += "; " + conversion;
    return text;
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
        totals_.Add(block.records.records.size(), block.statusCounts, block.summary);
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
    const int workers = WorkerCount(options);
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
    OpenInput(options.input, input, options.language);
    CheckDistinctFiles(options);
    if (const std::optional<int> status = RunWorkbookBatch(options, input.fd)) return *status;
    csv::Reader reader(input.fd, options.delimiter, options.language);

    RecordBlock header;
    if (!reader.Next(header)) throw CsvError(1, EmptyInput(options.language));
    const Layout layout = MakeLayout(options, reader, header);

    OutputTarget output(options.output, "the output", options.language);
    output.SetEncoding(reader.InputEncoding());
    // UTF-16 output always starts with its mark, also for input that had
    // none, so that every program reads it as the text it is.
    const csv::Encoding encoding = reader.InputEncoding();
    const bool utf16 = encoding == csv::Encoding::Utf16LittleEndian || encoding == csv::Encoding::Utf16BigEndian;
    const bool byteOrderMark = reader.HadByteOrderMark() || utf16;
    output.Write(byteOrderMark ? "\xEF\xBB\xBF" + HeaderLine(header, layout) : HeaderLine(header, layout));

    RunTotals totals;
    std::unique_ptr<plot::CohortDensity> density;
    if (layout.collectPoints) density = std::make_unique<plot::CohortDensity>();
    ProcessRows(options, layout, reader, output, input.size, totals, density.get());

    output.Commit();
    if (density) plot::WriteCohortPlot(*density, options.plot, totals.rows, options.language);
    for (const std::string& note : layout.notes)
        std::fprintf(stderr, "vemra batch: %s\n", cli::Printable(note).c_str());
    // xgettext:python-brace-format
    const std::string_view readAs = rules::N_("read as {encoding}");
    PrintSummary(
        totals, std::chrono::duration<double>(Clock::now() - start).count(), layout.language,
        rules::FormatText(rules::Translate(layout.language, readAs), {{"encoding", csv::EncodingName(encoding)}}) +
            ConversionsApplied(layout));
    std::string scratch;
    if (options.summary)
        PrintResultSummary(totals.summary.Table(), layout,
                           layout.groupBy ? header.Field(0, *layout.groupBy, scratch) : std::string_view{});
    return cli::ExitOk;
}

}  // namespace vemra::batch

namespace vemra::cli {
namespace {

using batch::InputName;
using rules::N_;

}  // namespace

int RunBatch(const CommandLine& line) {
    if (line.json)
        throw UsageError(std::string(rules::Translate(line.language, N_("batch writes CSV; --json does not apply"))));
    const batch::BatchOptions options = batch::ParseBatchOptions(line.args, line.language, line.given);
    try {
        return batch::RunBatchCommand(options);
    } catch (const csv::CsvError& error) {
        // xgettext:python-brace-format
        const std::string_view pattern = N_("{input}, line {line}: {message}");
        throw UsageError(rules::FormatText(rules::Translate(options.language, pattern),
                                           {{"input", InputName(options)},
                                            {"line", rules::IsolatedFor(options.language, std::to_string(error.line))},
                                            {"message", error.message}}));
    } catch (const csv::ReadError& error) {
        throw UsageError(InputName(options) + ": " + error.what());
    }
}

}  // namespace vemra::cli
