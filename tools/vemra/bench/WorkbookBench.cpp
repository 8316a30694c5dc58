// Benchmark of `vemra batch` on a workbook: writes a cohort of N rows and
// three columns (an ID as text, glucose and insulin as numbers) as an .xlsx
// workbook with the writer library, its strings shared as spreadsheet
// programs keep them, and the same rows as CSV. Then times, each pinned to
// the same processors:
//   - batch on the CSV and on the workbook, CSV output (aim: the workbook
//     within 3 times the CSV);
//   - pandas.read_excel (openpyxl) only reading the workbook (aim: batch at
//     least 10 times faster);
//   - batch writing its .xlsx output, from the workbook and from the CSV
//     (aim: at most 100 MiB more than the same run writing CSV);
// with the peak memory of each (aim: batch on the workbook at most 400 MiB).
// The result columns of the CSV and workbook runs are compared line by line.
//
//   vemra_workbook_bench [--rows N] [--jobs N] [--runs R] [--keep DIR] [--no-pandas]
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "BenchCommon.h"

namespace {

using namespace vemra::bench;

constexpr double MiB = 1024;  // kilobytes
constexpr double MostCsvRatio = 3;
constexpr double LeastPandasRatio = 10;
constexpr double MostPeakMiB = 400;
constexpr double MostOutputMiB = 100;
constexpr const char* Header[] = {"ID", "Glucose (mmol/l)", "Insulin (pmol/l)"};

struct Sample {
    std::string id, glucose, insulin;
};

// A clinic's fasting values: glucose by 0.1 mmol/l, insulin in whole pmol/l.
std::vector<Sample> Cohort(long rows) {
    std::mt19937_64 rng(20270104);
    std::vector<Sample> samples;
    samples.reserve(static_cast<std::size_t>(rows));
    for (long k = 1; k <= rows; ++k) {
        char id[24];
        std::snprintf(id, sizeof id, "P%07ld", k);
        samples.push_back({id, Draw(rng, Glucose, "%.1f", true), Draw(rng, Hormones[0], "%.0f", true)});
    }
    return samples;
}

void WriteCsv(const std::string& path, const std::vector<Sample>& samples) {
    std::ofstream out(path);
    out << Header[0] << ',' << Header[1] << ',' << Header[2] << '\n';
    for (const Sample& s : samples) out << s.id << ',' << s.glucose << ',' << s.insulin << '\n';
    if (!out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// Strings shared, not inline: the writer's default mode, not its constant-memory one.
void WriteXlsx(const std::string& path, const std::vector<Sample>& samples) {
    lxw_workbook* book = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Cohort");
    for (lxw_col_t c = 0; c < 3; ++c) worksheet_write_string(sheet, 0, c, Header[c], nullptr);
    lxw_row_t row = 1;
    for (const Sample& s : samples) {
        worksheet_write_string(sheet, row, 0, s.id.c_str(), nullptr);
        worksheet_write_number(sheet, row, 1, std::strtod(s.glucose.c_str(), nullptr), nullptr);
        worksheet_write_number(sheet, row, 2, std::strtod(s.insulin.c_str(), nullptr), nullptr);
        ++row;
    }
    if (workbook_close(book) != LXW_NO_ERROR) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// The last four fields of each line (%B, %S, IR, status): the input columns
// differ in how a number is written ("5.0" in the CSV, 5 in the workbook).
std::vector<std::string> ResultColumns(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> results;
    for (std::string line; std::getline(in, line);) {
        std::size_t at = line.size();
        for (int k = 0; k < 4 && at != std::string::npos; ++k) at = line.rfind(',', at - 1);
        results.push_back(at == std::string::npos ? line : line.substr(at + 1));
    }
    return results;
}

// The cohort written by a process of its own: a process started later from
// this one would count the writer's memory in its own peak.
void WriteInputs(const std::string& csv, const std::string& xlsx, long rows) {
    const pid_t writer = fork();
    if (writer == 0) {
        const std::vector<Sample> samples = Cohort(rows);
        WriteCsv(csv, samples);
        WriteXlsx(xlsx, samples);
        std::exit(0);
    }
    int status = 0;
    waitpid(writer, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
}

struct Measured {
    const char* what;
    RunFigures figures;
};

int Usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--rows N] [--jobs N] [--runs R] [--keep DIR] [--no-pandas]\n", program);
    return 2;
}

void PrintRow(const Measured& m, long rows) {
    std::printf("%-44s %9.2f %9.2f %12.0f %12.1f %12.1f\n", m.what, m.figures.seconds, m.figures.cpuSeconds,
                rows / m.figures.seconds, m.figures.peakKilobytes / MiB, m.figures.treeKilobytes / MiB);
}

const char* Verdict(bool met) {
    return met ? "met" : "MISSED";
}

}  // namespace

int main(int argc, char** argv) {
    long rows = 1000000;
    int jobs = 4;
    int runs = 1;
    bool pandas = true;
    std::string keep;
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg = argv[k];
        const bool valued = k + 1 < argc;
        if (arg == "--rows" && valued)
            rows = std::max(1L, std::atol(argv[++k]));
        else if (arg == "--jobs" && valued)
            jobs = std::max(1, std::atoi(argv[++k]));
        else if (arg == "--runs" && valued)
            runs = std::max(1, std::atoi(argv[++k]));
        else if (arg == "--keep" && valued)
            keep = argv[++k];
        else if (arg == "--no-pandas")
            pandas = false;
        else
            return Usage(argv[0]);
    }
    char directory[] = "/tmp/vemra-workbook-bench-XXXXXX";
    const std::string folder = keep.empty() ? std::string(mkdtemp(directory)) : keep;
    const std::string csv = folder + "/cohort.csv", xlsx = folder + "/cohort.xlsx";
    const std::string fromCsv = folder + "/from-csv.csv", fromXlsx = folder + "/from-xlsx.csv";
    const std::string xlsxFromXlsx = folder + "/from-xlsx.xlsx", xlsxFromCsv = folder + "/from-csv.xlsx";
    WriteInputs(csv, xlsx, rows);
    auto batch = [&](const std::string& input, const std::string& output) {
        return std::vector<std::string>{VEMRA_BINARY, "batch", input, "-o", output, "--no-progress"};
    };
    struct Run {
        const char* what;
        std::vector<std::string> command;
    };
    std::vector<Run> commands = {
        {"batch, CSV in, CSV out", batch(csv, fromCsv)},
        {"batch, .xlsx in, CSV out", batch(xlsx, fromXlsx)},
        {"batch, .xlsx in, .xlsx out", batch(xlsx, xlsxFromXlsx)},
        {"batch, CSV in, .xlsx out", batch(csv, xlsxFromCsv)},
    };
    if (pandas)
        commands.push_back({"pandas.read_excel (openpyxl), reading only",
                            {"/usr/bin/python3", "-c",
                             "import sys, pandas; pandas.read_excel(sys.argv[1], engine='openpyxl')", xlsx}});
    std::vector<std::vector<RunFigures>> figures(commands.size());
    for (int run = 0; run < runs; ++run)
        for (std::size_t c = 0; c < commands.size(); ++c) figures[c].push_back(RunMeasured(commands[c].command, jobs));
    std::vector<Measured> measured;
    for (std::size_t c = 0; c < commands.size(); ++c) measured.push_back({commands[c].what, Median(figures[c])});

    std::printf("%ld rows, 3 columns; %d processors (batch with as many jobs); median of %d run(s)\n", rows, jobs,
                runs);
    std::printf("%-44s %9s %9s %12s %12s %12s\n", "", "wall (s)", "CPU (s)", "rows/s", "peak (MiB)", "all (MiB)");
    for (const Measured& m : measured) PrintRow(m, rows);
    std::printf("(peak: the largest process; all: batch and its workbook reader together, sampled every 20 ms)\n\n");

    const bool same = ResultColumns(fromCsv) == ResultColumns(fromXlsx);
    std::printf("%%B, %%S, IR and status of the workbook run %s those of the CSV run\n", same ? "are" : "ARE NOT");
    const double csvRatio = measured[1].figures.seconds / measured[0].figures.seconds;
    std::printf("workbook / CSV time:          %6.2f (aim at most %.0f: %s)\n", csvRatio, MostCsvRatio,
                Verdict(csvRatio <= MostCsvRatio));
    if (pandas) {
        const double pandasRatio = measured[4].figures.seconds / measured[1].figures.seconds;
        std::printf("pandas / batch on the workbook: %6.1f (aim at least %.0f: %s)\n", pandasRatio, LeastPandasRatio,
                    Verdict(pandasRatio >= LeastPandasRatio));
    }
    const double peak = measured[1].figures.treeKilobytes / MiB;
    std::printf("peak of batch on the workbook: %6.1f MiB (aim at most %.0f: %s)\n", peak, MostPeakMiB,
                Verdict(peak <= MostPeakMiB));
    for (const auto& [out, in] : {std::pair{2, 1}, std::pair{3, 0}}) {
        const double extra = (measured[out].figures.treeKilobytes - measured[in].figures.treeKilobytes) / MiB;
        std::printf(".xlsx output beyond CSV output (%s): %6.1f MiB (aim at most %.0f: %s)\n",
                    out == 2 ? "workbook in" : "CSV in", extra, MostOutputMiB, Verdict(extra <= MostOutputMiB));
    }
    if (keep.empty()) {
        for (const std::string& file : {csv, xlsx, fromCsv, fromXlsx, xlsxFromXlsx, xlsxFromCsv})
            std::remove(file.c_str());
        rmdir(folder.c_str());
    }
    return same ? 0 : 1;
}
