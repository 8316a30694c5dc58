// Command-line options of `vemra batch`.
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "Batch.h"
#include "Cli.h"
#include "Plot.h"
#include "WorkbookWriter.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/Translate.h"
#include "engine/rules/TranslatedRules.h"

namespace vemra::batch {
namespace {

using cli::UsageError;
using rules::Language;
using rules::N_;

// xgettext:python-brace-format
// TRANSLATORS: follows every refusal of vemra batch's options.
constexpr std::string_view SeeHelpPattern = N_("{message} (see vemra --help)");

// The message with the pointer to the help, in the language.
[[noreturn]] void FailWith(Language language, std::string_view message) {
    // Takes a message that is already translated and formatted, and puts it in as an argument, so
    // that it is neither looked up for translation again nor used as a pattern itself. "more than
    // one input file" becomes "more than one input file (see vemra --help)".
    throw UsageError(rules::FormatText(rules::Translate(language, SeeHelpPattern), {{"message", message}}));
}

// The pattern's message in the language, with the pointer to the help.
[[noreturn]] void Fail(Language language, std::string_view pattern,
                       std::initializer_list<rules::TextArgument> arguments = {}) {
    // Formats in two steps: the pattern with its own arguments here, then the result inside the
    // help pointer in FailWith. Neither function returns, so callers need no return statement
    // after a call.
    FailWith(language, rules::FormatText(rules::Translate(language, pattern), arguments));
}

// The text is parsed as a number first and only then held against the range of this quantity, so a
// factor accepted for one hormone may be refused for another.
double PlausibleFactor(std::string_view text, std::string_view option, Quantity quantity, Language language) {
    const double value = cli::ParseNumber(text, option, language);
    if (!rules::IsPlausibleFactor(quantity, value))
        // xgettext:python-brace-format
        Fail(language, N_("{option}: {refusal}"),
             {{"option", option}, {"refusal", rules::FactorRefusal(language, quantity)}});
    return value;
}

// The value of a hormone's factor option, named as the rules name it.
double FactorOption(std::string_view text, Quantity quantity, Language language) {
    // Takes the option's name from the same place as the keys of ValueOptions, so a refusal names
    // the option as it was typed.
    return PlausibleFactor(text, FactorNameOf(quantity).batchOption, quantity, language);
}

// Tries the quantities in the order given and returns the first unit that fits, so a spelling
// shared by two quantities is read as the earlier one's. For a hormone that reading is
// provisional; TakeHormoneUnit settles it.
rules::ValueUnit UnitOption(std::string_view text, std::string_view option, std::initializer_list<Quantity> quantities,
                            Language language) {
    for (const Quantity quantity : quantities)
        if (const auto unit = rules::ValueUnitNamed(RuleFor(quantity), text)) return *unit;
    // xgettext:python-brace-format
    Fail(language, N_("unknown unit '{unit}' for {option}"), {{"unit", text}, {"option", option}});
}

char DelimiterOption(std::string_view text, Language language) {
    // The key "\\t" is a backslash and a t, two characters, as a shell passes on an unquoted or
    // quoted \t from the command line in the common quoted case.
    static const std::map<std::string_view, char> Delimiters = {{",", ','},         {"comma", ','}, {";", ';'},
                                                                {"semicolon", ';'}, {"tab", '\t'},  {"\\t", '\t'}};
    const auto found = Delimiters.find(text);
    // xgettext:python-brace-format
    // TRANSLATORS: ", ; or tab" are the values the option takes, as typed.
    if (found == Delimiters.end()) Fail(language, N_("--delimiter takes , ; or tab, not '{value}'"), {{"value", text}});
    return found->second;
}

char DecimalOption(std::string_view text, Language language) {
    if (text == "point" || text == ".") return '.';
    if (text == "comma" || text == ",") return ',';
    // xgettext:python-brace-format
    // TRANSLATORS: "point" and "comma" are the values the option takes, as typed.
    Fail(language, N_("--decimal takes point or comma, not '{value}'"), {{"value", text}});
}

int JobsOption(std::string_view text, Language language) {
    int jobs = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    // from_chars stops at the first character that is no digit, so "4x" parses as 4 and only the
    // check of `ptr` refuses it. Empty text and a number too large for int are caught by `ec`. 0
    // is refused although BatchOptions uses it for one job per core: leaving the option out is how
    // to ask for that.
    if (ec != std::errc() || ptr != text.data() + text.size() || jobs < 1 || jobs > 1024)
        // xgettext:python-brace-format
        Fail(language, N_("--jobs takes a whole number from 1 to 1024, not '{value}'"), {{"value", text}});
    return jobs;
}

using ValueSetter = std::function<void(BatchOptions&, std::string_view)>;
using FlagSetter = std::function<void(BatchOptions&)>;

// Options that take a value, by the name typed. Setters run in command-line order, so a repeated
// option overwrites the earlier value. They report errors in `o.language`, which must therefore be
// set before the first one runs. The keys are views, so the names that FactorNameOf gives must
// live as long as this table.
const std::map<std::string_view, ValueSetter>& ValueOptions() {
    static const std::map<std::string_view, ValueSetter> Options = {
        {"-o", [](BatchOptions& o, std::string_view v) { o.output = v; }},
        {"--output", [](BatchOptions& o, std::string_view v) { o.output = v; }},
        {"--sheet", [](BatchOptions& o, std::string_view v) { o.sheet = v; }},
        {"--hormone",
         [](BatchOptions& o, std::string_view v) {
             const auto hormone = HormoneNamed(v);
             // UnknownHormone gets the language and returns the whole message, so it goes to
             // FailWith; Fail would try to translate it as a pattern.
             if (!hormone) FailWith(o.language, cli::UnknownHormone(v, o.language));
             o.hormone = *hormone;
         }},
        {"--glucose-column", [](BatchOptions& o, std::string_view v) { o.glucoseColumn = v; }},
        {"--hormone-column", [](BatchOptions& o, std::string_view v) { o.hormoneColumn = v; }},
        {"--b-column", [](BatchOptions& o, std::string_view v) { o.percentBColumn = v; }},
        {"--s-column", [](BatchOptions& o, std::string_view v) { o.percentSColumn = v; }},
        {"--glucose-unit",
         [](BatchOptions& o, std::string_view v) {
             o.glucoseUnit = UnitOption(v, "--glucose-unit", {Quantity::Glucose}, o.language);
         }},
        {"--hormone-unit",
         [](BatchOptions& o, std::string_view v) {
             // The hormone may not be known yet, since --hormone can come later on the line. The
             // spelling is therefore tried as insulin's and then as C-peptide's, which refuses an
             // unknown unit at once.
             o.hormoneUnit = UnitOption(v, "--hormone-unit", {Quantity::Insulin, Quantity::CPeptide}, o.language);
         }},
        {FactorNameOf(Quantity::Insulin).batchOption,
         [](BatchOptions& o, std::string_view v) { o.insConv = FactorOption(v, Quantity::Insulin, o.language); }},
        {FactorNameOf(Quantity::SpecificInsulin).batchOption,
         [](BatchOptions& o, std::string_view v) {
             o.specInsConv = FactorOption(v, Quantity::SpecificInsulin, o.language);
         }},
        {FactorNameOf(Quantity::CPeptide).batchOption,
         [](BatchOptions& o, std::string_view v) { o.cPepConv = FactorOption(v, Quantity::CPeptide, o.language); }},
        {"--delimiter", [](BatchOptions& o, std::string_view v) { o.delimiter = DelimiterOption(v, o.language); }},
        {"--decimal", [](BatchOptions& o, std::string_view v) { o.decimalSeparator = DecimalOption(v, o.language); }},
        {"--jobs", [](BatchOptions& o, std::string_view v) { o.jobs = JobsOption(v, o.language); }},
        {"--group",
         [](BatchOptions& o, std::string_view v) {
             o.groupColumn = v;
             // Groups exist only as blocks of the summary, so naming a group column turns the
             // summary on without --summary.
             o.summary = true;
         }},
        {"--plot",
         [](BatchOptions& o, std::string_view v) {
             if (!plot::IsPlotPath(v)) Fail(o.language, N_("--plot needs a file name ending in .svg or .png"));
             o.plot = v;
         }},
    };
    return Options;
}

// Options without a value. The parser looks here only when no "=" part was split off, so
// "--reverse=1" is refused as an unknown option.
const std::map<std::string_view, FlagSetter>& FlagOptions() {
    static const std::map<std::string_view, FlagSetter> Options = {
        {"--reverse", [](BatchOptions& o) { o.reverse = true; }},
        {"--any-range", [](BatchOptions& o) { o.anyRange = true; }},
        {"--no-progress", [](BatchOptions& o) { o.progress = false; }},
        {"--summary", [](BatchOptions& o) { o.summary = true; }},
    };
    return Options;
}

// The hormone unit was checked against insulin's and C-peptide's spellings;
// it must also belong to the chosen hormone, as whose unit it is read
// (pmol/l is insulin's first unit, and a scaled unit of C-peptide).
void TakeHormoneUnit(BatchOptions& options, std::string_view text) {
    if (!options.hormoneUnit || options.reverse) return;
    // Reads the same text again, now for the chosen hormone alone. With C-peptide chosen, pmol/l
    // was first stored as insulin's unit and is replaced here by C-peptide's own. `text` must be
    // the value of the last --hormone-unit, the one that set `options.hormoneUnit`.
    const std::optional<rules::ValueUnit> unit = rules::ValueUnitNamed(RuleFor(options.hormone), text);
    if (!unit)
        // xgettext:python-brace-format
        Fail(options.language, N_("unit '{unit}' is not a unit of {quantity}"),
             {{"unit", text}, {"quantity", rules::Translate(options.language, RuleFor(options.hormone).batchName)}});
    options.hormoneUnit = unit;
}

}  // namespace

// Works in two stages: one pass over the arguments fills the options, then the checks that involve
// more than one option run. Keeping those after the loop makes the order of options on the command
// line irrelevant to them.
BatchOptions ParseBatchOptions(const std::vector<std::string_view>& args, Language language,
                               std::optional<Language> given) {
    BatchOptions options;
    // Has to come before the loop, because the setters take the language of their errors from
    // here.
    options.language = language;
    if (given) options.statuses = rules::TextsIn(*given);
    std::vector<std::string_view> positional;
    // Kept beside the parsed unit because TakeHormoneUnit needs the spelling, not the value it was
    // first read as.
    std::string_view hormoneUnitText;
    for (std::size_t k = 0; k < args.size(); ++k) {
        std::string_view arg = args[k];
        std::string_view value;
        bool hasValue = false;
        // Only long options are split, and at the first "=", so "--output=a=b.csv" gives the value
        // "a=b.csv" while "-o=x" stays whole and ends as an unknown option. `hasValue` is needed
        // apart from `value` because "--sheet=" gives an empty value that must not pull in the
        // next argument.
        if (arg.starts_with("--") && arg.find('=') != std::string_view::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            hasValue = true;
        }
        if (const auto setter = ValueOptions().find(arg); setter != ValueOptions().end()) {
            // The next argument is taken as the value whatever it looks like. That lets "-o -"
            // name standard output, and it also means that "-o --reverse" writes to a file called
            // "--reverse".
            if (!hasValue) {
                // xgettext:python-brace-format
                if (++k == args.size()) Fail(language, N_("{option} needs a value"), {{"option", arg}});
                value = args[k];
            }
            if (arg == "--hormone-unit") hormoneUnitText = value;
            setter->second(options, value);
        } else if (const auto flag = FlagOptions().find(arg); flag != FlagOptions().end() && !hasValue) {
            flag->second(options);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // xgettext:python-brace-format
            Fail(language, N_("unknown option '{option}'"), {{"option", args[k]}});
        } else {
            // A lone "-" has size 1, so it passes the test for options and arrives here as the
            // input's name, meaning standard input.
            positional.push_back(arg);
        }
    }
    if (positional.size() > 1) Fail(language, N_("more than one input file"));
    if (!positional.empty()) options.input = positional[0];
    if (options.reverse && (options.glucoseUnit || options.hormoneUnit))
        Fail(language,
             N_("--reverse gives glucose in mmol/l, insulin in pmol/l and C-peptide in nmol/l; unit options do not "
                "apply"));
    // Waits until the loop is over because --hormone may follow --hormone-unit, and the unit must
    // be read for the hormone finally chosen.
    TakeHormoneUnit(options, hormoneUnitText);
    // Called for its refusal alone; the result is not used. Checking here stops a run before any
    // input is read.
    WritesWorkbook(options.output);  // refuses workbook formats it does not write
    // `summary` is also true when only --group was given, so this one test covers both options.
    if (options.reverse && options.summary)
        Fail(language, N_("--summary and --group sum up %B, %S and IR; they do not apply with --reverse"));
    // Covers only separators that were both typed. A delimiter left to detection is still 0 here,
    // so MakeLayout compares again once the header has been read.
    if (options.delimiter == ',' && options.decimalSeparator == ',')
        Fail(language, N_("a comma cannot be both the delimiter and the decimal separator"));
    return options;
}

std::string InputName(const BatchOptions& options) {
    // The empty name and "-" both mean standard input, so messages show the same words for either.
    if (!options.input.empty() && options.input != "-") return options.input;
    return std::string(rules::Translate(options.language, N_("standard input")));
}

double FactorFor(const BatchOptions& options, Quantity quantity) {
    switch (quantity) {
        case Quantity::Insulin:
            return options.insConv;
        case Quantity::SpecificInsulin:
            return options.specInsConv;
        case Quantity::CPeptide:
            return options.cPepConv;
        // Glucose has no factor option, so it leaves the switch and takes the default of its rule.
        // With no default label, a compiler can warn when a new quantity lacks a case.
        case Quantity::Glucose:
            break;
    }
    return RuleFor(Quantity::Glucose).defaultFactor;
}

}  // namespace vemra::batch
