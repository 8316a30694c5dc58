// vemra: the model engine on the command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "Cli.h"
#include "Serve.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/Translate.h"

namespace {

using namespace vemra::cli;
using vemra::rules::Language;
using vemra::rules::N_;

// Read in two passes: ChooseMessageLanguage takes the tag, RunCommandLine later steps over it.
// Both must accept the same two spellings, or a tag would end up as a command name or a command's
// argument.
constexpr std::string_view LangOption = "--lang";

// xgettext:python-brace-format
// TRANSLATORS: the words after "use" are the tags --lang takes, as typed.
constexpr std::string_view UnknownLanguagePattern = N_("unknown language '{tag}'; use en, de, fr, es, zh_CN or ar");
// xgettext:python-brace-format
constexpr std::string_view UnknownCommandPattern = N_("unknown command '{command}' (see vemra --help)");
// Has no placeholder, so it goes through Translated without arguments.
constexpr std::string_view NoCommandText = N_("no command given (see vemra --help)");
// xgettext:python-brace-format
// TRANSLATORS: {reason} is the system's own words, which stay as they are.
constexpr std::string_view WriteErrorPattern = N_("write error: {reason}");

// Looks the pattern up first and fills it afterwards, so the lookup sees the text as marked above,
// "{tag}" and all. Filled first, the text would differ with every word typed and match no
// translation.
std::string Translated(Language language, std::string_view pattern,
                       std::initializer_list<vemra::rules::TextArgument> arguments = {}) {
    return vemra::rules::FormatText(vemra::rules::Translate(language, pattern), arguments);
}

// The language --lang names anywhere on the line ("--lang de", "--lang=de"),
// else the environment's. A --lang without a tag, or with one that names no
// language of ours, is a usage error, in the environment's language.
struct LanguageChoice {
    Language language = Language::English;
    // Empty unless --lang named a known language, so a command can tell a language asked for from
    // one that merely came from the environment. As the help says, --json and the statuses batch
    // writes turn on this difference.
    std::optional<Language> given;
    // The finished message, kept instead of thrown: the choice is made in main, outside the try
    // block of RunCommandLine that turns a usage error into a message and an exit status.
    std::optional<std::string> refusal;
};

// Scans the whole line before any command is looked up, so that a complaint about an early word
// comes in the language named later: "vemra bogus --lang de" is answered in German. With several
// --lang the last one wins.
LanguageChoice ChooseMessageLanguage(int argc, char** argv) {
    std::optional<std::string_view> tag;
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg = argv[k];
        // The next word is the tag whatever it looks like, so "--lang --json" asks for a language
        // called "--json". At the end of the line the tag is empty but present, which keeps it
        // apart from no --lang at all.
        if (arg == LangOption)
            tag = k + 1 < argc ? std::string_view(argv[++k]) : std::string_view();
        else if (arg.starts_with(LangOption) && arg.substr(LangOption.size()).starts_with('='))
            tag = arg.substr(LangOption.size() + 1);
    }
    const auto getenv = [](const char* name) -> const char* { return std::getenv(name); };
    // Worked out even when a tag was given, since the refusal of an unknown tag is written in this
    // language. The dereference relies on a lookup without a tag yielding some language.
    const Language environment = *MessageLanguage(std::nullopt, getenv);
    if (!tag) return {environment, std::nullopt, std::nullopt};
    if (const std::optional<Language> given = MessageLanguage(tag, getenv)) return {*given, given, std::nullopt};
    return {environment, std::nullopt, Translated(environment, UnknownLanguagePattern, {{"tag", *tag}})};
}

// One row per command: the word typed, its usage, its summary and the function to run. PrintHelp
// prints the rows in this order and FindCommand searches them, so a new command needs nothing but
// a row here.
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
         // RunCommandLine gives ExitUsage to the command line's own UsageError. The server's is a
         // different type, so it is rethrown as that one with its message unchanged.
         try {
             return vemra::fhir::RunServe(line.args, line.language);
         } catch (const vemra::fhir::UsageError& error) {
             throw UsageError(error.what());
         }
     }},
};

void PrintHelp() {
    std::printf(
        "vemra - the steady-state model of glucose-insulin regulation on the command line\n\n"
        "Usage:\n");
    // The precision bounds each view by its length, because a string_view need not end in a zero
    // byte; printf takes that precision as an int, hence the casts.
    for (const Command& command : Commands)
        std::printf("  %.*s\n      %.*s\n", static_cast<int>(command.usage.size()), command.usage.data(),
                    static_cast<int>(command.summary.size()), command.summary.data());
    // The text is itself a printf format without arguments, so each percent sign meant for the
    // reader is doubled: "%%B" prints %B.
    std::printf(
        "\nUnits: glucose mmol/l; insulin and specific insulin pmol/l; C-peptide nmol/l;\n"
        "%%B and %%S in percent of the healthy reference (100).\n"
        "--json prints one JSON object: the engine's code and its message, then the\n"
        "outputs; every output without a value is null, and all are null unless the\n"
        "code is 0.\n"
        "IR = 100 / %%S, shown with one decimal as the calculator shows it.\n"
        "--lang TAG prints messages and status texts in that language: en, de, fr,\n"
        "es, zh_CN, ar (or a tag such as de-AT, zh-CN); without it, the language of\n"
        "LANGUAGE, LC_ALL, LC_MESSAGES or LANG, English where none fits. Numbers keep\n"
        "the point. --json and the statuses batch writes stay English unless --lang\n"
        "names a language.\n"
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

// Exact, case-sensitive match; null for an unknown name. The pointer leads into the constant table
// and stays valid for the whole run.
const Command* FindCommand(std::string_view name) {
    for (const Command& command : Commands)
        if (command.name == name) return &command;
    return nullptr;
}

// The command's exit status; every failure is reported on standard error.
int RunCommandLine(int argc, char** argv, const LanguageChoice& choice) {
    CommandLine line;
    line.language = choice.language;
    line.given = choice.given;
    const Command* command = nullptr;
    try {
        // Comes before the words are looked at, so a bad tag is reported even when the line also
        // holds --help.
        if (choice.refusal) throw UsageError(*choice.refusal);
        for (int k = 1; k < argc; ++k) {
            const std::string_view arg = argv[k];
            // Acts as soon as it is reached, also after a command: "vemra batch --help" prints
            // this general help. In "vemra bogus --help" the unknown command is met first and
            // refused.
            if (arg == "--help" || arg == "-h") {
                PrintHelp();
                return ExitOk;
            }
            // --json and both forms of --lang are taken out wherever they stand, so they never
            // reach a command's own arguments. The empty branch below is there for that: without
            // it "--lang=de" would be looked up as a command.
            if (arg == "--json") {
                line.json = true;
            } else if (arg == LangOption) {
                ++k;  // its tag was read before
            } else if (arg.starts_with(LangOption) && arg.substr(LangOption.size()).starts_with('=')) {
            } else if (!command) {
                // The first word that is no global option must be the command. "vemra --jobs 2
                // batch" therefore fails on '--jobs': a command's options belong after its name.
                command = FindCommand(arg);
                if (!command) throw UsageError(Translated(line.language, UnknownCommandPattern, {{"command", arg}}));
            } else {
                line.args.push_back(arg);
            }
        }
        if (!command) throw UsageError(Translated(line.language, NoCommandText));
        return command->run(line);
    } catch (const UsageError& error) {
        // Handlers are tried in order, so the two specific ones stand before std::exception. The
        // message may quote words from the command line or a file, so it goes through Printable,
        // which shows control characters as \xNN.
        std::fprintf(stderr, "vemra: %s\n", Printable(error.what()).c_str());
        return ExitUsage;
    } catch (const WriteError& error) {
        std::fprintf(stderr, "vemra: %s\n",
                     Translated(line.language, WriteErrorPattern, {{"reason", error.what()}}).c_str());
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
    const LanguageChoice choice = ChooseMessageLanguage(argc, argv);
    const int status = RunCommandLine(argc, argv, choice);
    // Done after the command has returned, so that output still buffered is written and its
    // failure seen here. A loss replaces the command's own status, even a usage error's.
    if (const std::optional<std::string> lost = CloseStandardOutput()) {
        std::fprintf(stderr, "vemra: %s\n",
                     Translated(choice.language, WriteErrorPattern, {{"reason", *lost}}).c_str());
        return ExitWriteFailure;
    }
    return status;
}
