// vemra: the model engine on the command line.
#include <cstdio>
#include <cstring>
#include <exception>

#include "Cli.h"

namespace {

using namespace vemra::cli;

constexpr Command Commands[] = {
    {"reverse", "vemra [--json] reverse PERCENT_B PERCENT_S",
     "steady-state glucose, insulin, specific insulin and C-peptide for %B and %S", RunReverse},
    {"forward",
     "vemra [--json] forward GLUCOSE HORMONE [--hormone insulin|specific-insulin|c-peptide] [--check-ranges]",
     "%B, %S and IR for fasting glucose (mmol/l) and one hormone (pmol/l; C-peptide nmol/l)", RunForward},
    {"batch",
     "vemra batch [INPUT] [-o OUTPUT] [--sheet NAME|NUMBER] [--hormone insulin|specific-insulin|c-peptide]\n"
     "      [--glucose-column NAME] [--hormone-column NAME] [--glucose-unit mmol/l|mg/dl]\n"
     "      [--hormone-unit pmol/l|uU/ml|nmol/l|ng/ml] [--insulin-conv F] [--specific-insulin-conv F] "
     "[--c-peptide-conv F]\n"
     "      [--delimiter ,|;|tab] [--decimal point|comma] [--any-range] [--jobs N]\n"
     "      [--plot FILE.svg|FILE.png] [--no-progress] [--reverse [--b-column NAME] [--s-column NAME]]",
     "a cohort's CSV or workbook (.xlsx, .ods, .xls) with %B, %S, IR and a status appended to every row,\n"
     "      on every core; -o FILE.xlsx writes a workbook, any other output CSV",
     RunBatch},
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
        "--json prints one JSON object; outputs without a value print as -999 (IR as null).\n"
        "IR = 100 / %%S, shown with one decimal as the calculator shows it.\n"
        "Accepted ranges: forward hands every value to the model by default; with\n"
        "--check-ranges it refuses a value outside the calculator's accepted ranges\n"
        "(exit status 2, with the calculator's message). batch applies those ranges\n"
        "by default; --any-range hands every value to the model.\n"
        "Exit status: 0 when the engine reports code 0, 1 for any other engine code,\n"
        "2 for a usage error.\n");
}

const Command* FindCommand(std::string_view name) {
    for (const Command& command : Commands)
        if (command.name == name) return &command;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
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
        std::fprintf(stderr, "vemra: %s\n", error.what());
        return ExitUsage;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vemra: %s\n", error.what());
        return ExitEngineFailure;
    }
}
