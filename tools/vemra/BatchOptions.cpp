// Command-line options of `vemra batch`.
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "Batch.h"
#include "Cli.h"
#include "Plot.h"
#include "WorkbookWriter.h"

namespace vemra::batch {
namespace {

using cli::UsageError;

[[noreturn]] void Fail(const std::string& message) {
    throw UsageError(message + " (see vemra --help)");
}

double PlausibleFactor(std::string_view text, std::string_view option, Quantity quantity) {
    const double value = cli::ParseNumber(text, option);
    if (!rules::IsPlausibleFactor(quantity, value)) Fail(std::string(option) + ": " + rules::FactorRefusal(quantity));
    return value;
}

// The value of a hormone's factor option, named as the rules name it.
double FactorOption(std::string_view text, Quantity quantity) {
    return PlausibleFactor(text, FactorNameOf(quantity).batchOption, quantity);
}

rules::ValueUnit UnitOption(std::string_view text, std::string_view option,
                            std::initializer_list<Quantity> quantities) {
    for (const Quantity quantity : quantities)
        if (const auto unit = rules::ValueUnitNamed(RuleFor(quantity), text)) return *unit;
    Fail("unknown unit '" + std::string(text) + "' for " + std::string(option));
}

char DelimiterOption(std::string_view text) {
    static const std::map<std::string_view, char> Delimiters = {{",", ','},         {"comma", ','}, {";", ';'},
                                                                {"semicolon", ';'}, {"tab", '\t'},  {"\\t", '\t'}};
    const auto found = Delimiters.find(text);
    if (found == Delimiters.end()) Fail("--delimiter takes , ; or tab, not '" + std::string(text) + "'");
    return found->second;
}

char DecimalOption(std::string_view text) {
    if (text == "point" || text == ".") return '.';
    if (text == "comma" || text == ",") return ',';
    Fail("--decimal takes point or comma, not '" + std::string(text) + "'");
}

int JobsOption(std::string_view text) {
    int jobs = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (ec != std::errc() || ptr != text.data() + text.size() || jobs < 1 || jobs > 1024)
        Fail("--jobs takes a whole number from 1 to 1024, not '" + std::string(text) + "'");
    return jobs;
}

using ValueSetter = std::function<void(BatchOptions&, std::string_view)>;
using FlagSetter = std::function<void(BatchOptions&)>;

const std::map<std::string_view, ValueSetter>& ValueOptions() {
    static const std::map<std::string_view, ValueSetter> Options = {
        {"-o", [](BatchOptions& o, std::string_view v) { o.output = v; }},
        {"--output", [](BatchOptions& o, std::string_view v) { o.output = v; }},
        {"--sheet", [](BatchOptions& o, std::string_view v) { o.sheet = v; }},
        {"--hormone",
         [](BatchOptions& o, std::string_view v) {
             const auto hormone = HormoneNamed(v);
             if (!hormone) Fail("unknown hormone '" + std::string(v) + "'; use insulin, specific-insulin or c-peptide");
             o.hormone = *hormone;
         }},
        {"--glucose-column", [](BatchOptions& o, std::string_view v) { o.glucoseColumn = v; }},
        {"--hormone-column", [](BatchOptions& o, std::string_view v) { o.hormoneColumn = v; }},
        {"--b-column", [](BatchOptions& o, std::string_view v) { o.percentBColumn = v; }},
        {"--s-column", [](BatchOptions& o, std::string_view v) { o.percentSColumn = v; }},
        {"--glucose-unit",
         [](BatchOptions& o, std::string_view v) {
             o.glucoseUnit = UnitOption(v, "--glucose-unit", {Quantity::Glucose});
         }},
        {"--hormone-unit",
         [](BatchOptions& o, std::string_view v) {
             o.hormoneUnit = UnitOption(v, "--hormone-unit", {Quantity::Insulin, Quantity::CPeptide});
         }},
        {FactorNameOf(Quantity::Insulin).batchOption,
         [](BatchOptions& o, std::string_view v) { o.insConv = FactorOption(v, Quantity::Insulin); }},
        {FactorNameOf(Quantity::SpecificInsulin).batchOption,
         [](BatchOptions& o, std::string_view v) { o.specInsConv = FactorOption(v, Quantity::SpecificInsulin); }},
        {FactorNameOf(Quantity::CPeptide).batchOption,
         [](BatchOptions& o, std::string_view v) { o.cPepConv = FactorOption(v, Quantity::CPeptide); }},
        {"--delimiter", [](BatchOptions& o, std::string_view v) { o.delimiter = DelimiterOption(v); }},
        {"--decimal", [](BatchOptions& o, std::string_view v) { o.decimalSeparator = DecimalOption(v); }},
        {"--jobs", [](BatchOptions& o, std::string_view v) { o.jobs = JobsOption(v); }},
        {"--group",
         [](BatchOptions& o, std::string_view v) {
             o.groupColumn = v;
             o.summary = true;
         }},
        {"--plot",
         [](BatchOptions& o, std::string_view v) {
             if (!plot::IsPlotPath(v)) Fail("--plot needs a file name ending in .svg or .png");
             o.plot = v;
         }},
    };
    return Options;
}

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
    const std::optional<rules::ValueUnit> unit = rules::ValueUnitNamed(RuleFor(options.hormone), text);
    if (!unit)
        Fail("unit '" + std::string(text) + "' is not a unit of " + std::string(RuleFor(options.hormone).batchName));
    options.hormoneUnit = unit;
}

}  // namespace

BatchOptions ParseBatchOptions(const std::vector<std::string_view>& args) {
    BatchOptions options;
    std::vector<std::string_view> positional;
    std::string_view hormoneUnitText;
    for (std::size_t k = 0; k < args.size(); ++k) {
        std::string_view arg = args[k];
        std::string_view value;
        bool hasValue = false;
        if (arg.starts_with("--") && arg.find('=') != std::string_view::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            hasValue = true;
        }
        if (const auto setter = ValueOptions().find(arg); setter != ValueOptions().end()) {
            if (!hasValue) {
                if (++k == args.size()) Fail(std::string(arg) + " needs a value");
                value = args[k];
            }
            if (arg == "--hormone-unit") hormoneUnitText = value;
            setter->second(options, value);
        } else if (const auto flag = FlagOptions().find(arg); flag != FlagOptions().end() && !hasValue) {
            flag->second(options);
        } else if (arg.size() > 1 && arg[0] == '-') {
            Fail("unknown option '" + std::string(args[k]) + "'");
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() > 1) Fail("more than one input file");
    if (!positional.empty()) options.input = positional[0];
    if (options.reverse && (options.glucoseUnit || options.hormoneUnit))
        Fail("--reverse gives glucose in mmol/l, insulin in pmol/l and C-peptide in nmol/l; unit options do not apply");
    TakeHormoneUnit(options, hormoneUnitText);
    WritesWorkbook(options.output);  // refuses workbook formats it does not write
    if (options.reverse && options.summary)
        Fail("--summary and --group sum up %B, %S and IR; they do not apply with --reverse");
    if (options.delimiter == ',' && options.decimalSeparator == ',')
        Fail("a comma cannot be both the delimiter and the decimal separator");
    return options;
}

double FactorFor(const BatchOptions& options, Quantity quantity) {
    switch (quantity) {
        case Quantity::Insulin:
            return options.insConv;
        case Quantity::SpecificInsulin:
            return options.specInsConv;
        case Quantity::CPeptide:
            return options.cPepConv;
        case Quantity::Glucose:
            break;
    }
    return RuleFor(Quantity::Glucose).defaultFactor;
}

}  // namespace vemra::batch
