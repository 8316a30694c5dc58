// vemra: the model engine on the command line.
#include <cstdio>
#include <cstring>
#include <exception>

#include "Cli.h"
#include "Serve.h"

namespace {

using namespace vemra::cli;

constexpr Command Commands[] = {
    {"reverse", "vemra [--json] reverse PERCENT_B PERCENT_S",
     "steady-state glucose, insulin, specific insulin and C-peptide for %B and %S", RunReverse},
    {"forward", "vemra [--json] forward GLUCOSE HORMONE [--hormone insulin|specific-insulin|c-peptide] [--any-range]",
     "%B, %S and IR for fasting glucose (mmol/l) and one hormone (pmol/l; C-peptide nmol/l)", RunForward},
    {"batch",
     "vemra batch [INPUT] [-o OUTPUT] [--sheet NAME|NUMBER] [--hormone insulin|specific-insulin|c-peptide]\n"
     "      [--glucose-column NAME] [--hormone-column NAME] [--glucose-unit mmol/l|mg/dl]\n"
     "      [--hormone-unit pmol/l|uU/ml|nmol/l|ng/ml] [--insulin-conv F] [--specific-insulin-conv F] "
     "[--c-peptide-conv F]\n"
     "      [--delimiter ,|;|tab] [--decimal point|comma] [--any-range] [--jobs N]\n"
     "      [--plot FILE.svg|FILE.png] [--no-progress] [--reverse [--b-column NAME] [--s-column NAME]]\n"
     "      [--summary [--group COLUMN]]",
     "a cohort's CSV or workbook (.xlsx, .ods, .xls) with %B, %S, IR and a status appended to every row,\n"
     "      on every core; -o FILE.xlsx writes a workbook, any other output CSV",
     RunBatch},
    {"serve", vemra::fhir::ServeUsage, "the model as FHIR R4 operations over HTTP (default 127.0.0.1:8080)",
     [](const CommandLine& line) {
         try {
             return vemra::fhir::RunServe(line.args);
         } catch (const vemra::fhir::UsageError& error) {
             throw UsageError(error.what());
         }
     }},
};

void PrintHelp() {
    std::printf(
        "vemra - the steady-state model of glucose-insulin regulation on the command line\n\n"
        "Usage:\n");
    for (const Command& command : Commands)
        std::printf("  %.*s\n      %.*s\n", static_cast<int>(command.usage.size()), command.usage.data(),
                    static_cast<int>(command.summary.size()), command.summary.data());
    std::printf(
        "\nUnits: glucose mmol/l; insulin and specific insulin pmol/l; C-peptide nmol/l;\n"
        "%%B and %%S in percent of the healthy reference (100).\n"
        "--json prints one JSON object: the engine's code and its message, then the\n"
        "outputs; every output without a value is null, and all are null unless the\n"
        "code is 0.\n"
        "IR = 100 / %%S, shown with one decimal as the calculator shows it.\n"
        "Accepted ranges: forward and batch apply the calculator's accepted ranges by\n"
        "default; --any-range hands every value to the model. For a value outside\n"
        "them, forward prints the calculator's message on standard error and exits\n"
        "with status 2 (with --json it also prints an object whose code is null);\n"
        "batch gives the row a status. forward still takes the old --check-ranges,\n"
        "which changes nothing.\n"
        "For any engine code other than 0, forward and reverse print the code and\n"
        "its message, and no outputs.\n"
        "Exit status: 0 when the engine reports code 0, 1 for any other engine code\n"
        "or when the output cannot be written (\"write error\"), 2 for a usage error\n"
        "or a value outside the accepted ranges.\n"
        "batch --summary prints on standard error, after the run, n, median,\n"
        "quartiles (Q1-Q3), minimum and maximum of %%B, %%S and IR over the rows with\n"
        "status ok (each as written, with one decimal), then the count of every\n"
        "other status; the quartiles are linear interpolation between order\n"
        "statistics, the default of R and numpy. --group COLUMN gives one block per\n"
        "value of that column, in the order first seen (and implies --summary).\n"
        "batch also reads C-peptide in pmol/l (1000 pmol/l = 1 nmol/l, converted\n"
        "exactly): --hormone c-peptide --hormone-unit pmol/l, or a header such as\n"
        "\"C-peptide (pmol/l)\"; --c-peptide-conv applies to ng/ml only.\n"
        "A lab's value outside its measuring range (<20, > 400, <=20, HI, LO, High,\n"
        "Low, <LOD, ND) gives no number but a status of its own, such as \"insulin\n"
        "below the measuring range (<20)\".\n");
}

const Command* FindCommand(std::string_view name) {
    for (const Command& command : Commands)
        if (command.name == name) return &command;
    return nullptr;
}

// The command's exit status; every failure is reported on standard error.
int RunCommandLine(int argc, char** argv) {
    CommandLine line;
    const Command* command = nullptr;
    try {
        for (int k = 1; k < argc; ++k) {
            const std::string_view arg = argv[k];
            if (arg == "--help" || arg == "-h") {
                PrintHelp();
                return ExitOk;
            }
            if (arg == "--json") {
                line.json = true;
            } else if (!command) {
                command = FindCommand(arg);
                if (!command) throw UsageError("unknown command '" + std::string(arg) + "' (see vemra --help)");
            } else {
                line.args.push_back(arg);
            }
        }
        if (!command) throw UsageError("no command given (see vemra --help)");
        return command->run(line);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "vemra: %s\n", Printable(error.what()).c_str());
        return ExitUsage;
    } catch (const WriteError& error) {
        std::fprintf(stderr, "vemra: write error: %s\n", error.what());
        return ExitWriteFailure;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vemra: %s\n", Printable(error.what()).c_str());
        return ExitEngineFailure;
    }
}

}  // namespace

// Output lost on the way (a full disk, a device that takes nothing) fails the
// run whatever the command made of it: a script must not take it for success.
int main(int argc, char** argv) {
    const int status = RunCommandLine(argc, argv);
    if (const std::optional<std::string> lost = CloseStandardOutput()) {
        std::fprintf(stderr, "vemra: write error: %s\n", lost->c_str());
        return ExitWriteFailure;
    }
    return status;
}
