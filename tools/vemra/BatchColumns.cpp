// Column matching of `vemra batch`: a header names its columns in many ways
// ("Glucose (mmol/l)", "FPG"); the options may name them exactly.
#include "BatchColumns.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Cli.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/Translate.h"
#include "engine/rules/TranslatedRules.h"
#include "platform/text/AsciiText.h"

namespace vemra::batch {
namespace {

using csv::CsvError;
using csv::RecordBlock;
using rules::Language;
using rules::N_;

// Why the header gives no column of a kind: none or two match.
// xgettext:python-brace-format
// TRANSLATORS: {what} is what the column holds (glucose, insulin, %B, group).
constexpr std::string_view NoUsualColumnPattern =
    N_("the header has no {what} column (columns: {columns}); name it "
       "with {option}");
// xgettext:python-brace-format
constexpr std::string_view NoNamedColumnPattern = N_("the header has no column '{column}' (columns: {columns})");
// xgettext:python-brace-format
constexpr std::string_view UsualColumnTwicePattern =
    N_("the header has {what} column more than once (columns {first} and {second})");
// xgettext:python-brace-format
constexpr std::string_view NamedColumnTwicePattern =
    N_("the header has column '{column}' more than once (columns {first} and {second})");
// TRANSLATORS: what the column that --group names holds, in "the header has no group column".
constexpr std::string_view GroupWhat = N_("group");

// A header name reduced to what identifies it: lower case, letters, digits
// and %, without a unit in brackets. "Glucose (mmol/l)" -> "glucose".
std::string NormalizedName(std::string_view header) {
    // Brackets are counted, not matched by kind, so "(x]" closes, and an opened bracket that is
    // never closed drops the rest of the name. A closing bracket at depth 0 falls through to the
    // last test and is dropped like other punctuation. So "Fasting Glucose [mg/dl]" gives
    // "fastingglucose" and "C-peptide" gives "cpeptide". Letters outside ASCII are dropped too, so
    // a name written wholly in another script comes out empty, which FindColumn has to allow for.
    std::string name;
    int depth = 0;
    for (const char c : header) {
        const char folded = text::FoldAscii(c);
        if (c == '(' || c == '[')
            ++depth;
        else if ((c == ')' || c == ']') && depth > 0)
            --depth;
        else if (depth > 0)
            continue;
        else if ((folded >= 'a' && folded <= 'z') || (folded >= '0' && folded <= '9') || folded == '%')
            name.push_back(folded);
    }
    return name;
}

// One search for FindColumn. A non-empty `given` replaces the usual names altogether; they are not
// tried as a fallback. `what` is kept untranslated, since the refusal translates it when it is
// needed.
struct ColumnWanted {
    std::string_view what;                // for messages
    std::string_view option;              // the option that names it
    std::string given;                    // --...-column, or empty
    std::vector<std::string_view> usual;  // normalized default names
};

// These are compared with the whole output of NormalizedName, so each entry must already be in
// that form: lower case, no spaces, hyphens or units. An entry such as "c-peptide" could never
// match. Because the whole name must agree, "Specific insulin" is not taken for an insulin column.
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

// Quotes each name so that blanks inside it or at its ends show in the message: Id and FPG give
// 'Id', 'FPG'. No headers give an empty string.
std::string HeaderList(const std::vector<std::string>& headers) {
    std::string list;
    for (const std::string& header : headers) list += (list.empty() ? "'" : ", '") + header + "'";
    return list;
}

// The index of the wanted column: the header given exactly, else the one whose
// normalized name matches. Throws CsvError naming line 1 when there is none
// or more than one.
std::size_t FindColumn(const std::vector<std::string>& headers, const ColumnWanted& wanted, std::uint64_t line,
                       Language language) {
    // Zero-based indexes of every header that fits. All are collected rather than stopping at the
    // first, so that a second match can be refused instead of silently ignored.
    std::vector<std::size_t> matches;
    // The exact pass comes first so that the full header can tell apart columns which differ only
    // in their unit. With "Glucose (mmol/l)" and "Glucose (mg/dl)" both present, giving either one
    // in full finds one column, while both normalize to "glucose".
    if (!wanted.given.empty()) {
        for (std::size_t k = 0; k < headers.size(); ++k)
            if (headers[k] == wanted.given) matches.push_back(k);
    }
    // Reached when no name was given or when none fits it to the letter. A looser spelling then
    // still works: --glucose-column fpg finds "FPG (mmol/l)".
    if (matches.empty()) {
        const std::string given = NormalizedName(wanted.given);
        for (std::size_t k = 0; k < headers.size(); ++k) {
            const std::string name = NormalizedName(headers[k]);
            // The test for an empty `given` keeps an option value without any ASCII letter, digit
            // or % from matching each header that also normalizes to nothing.
            const bool match = wanted.given.empty()
                                   ? std::find(wanted.usual.begin(), wanted.usual.end(), name) != wanted.usual.end()
                                   : !given.empty() && name == given;
            if (match) matches.push_back(k);
        }
    }
    const bool usual = wanted.given.empty();
    // Captures `matches` by reference, so it must be called only once both passes are done. One
    // argument list serves all four patterns, though none of them uses every argument. Positions
    // are shown counted from 1: matches 0 and 3 read as columns 1 and 4.
    const auto refusal = [&](std::string_view usualPattern, std::string_view namedPattern) {
        const std::string first = matches.empty() ? std::string() : std::to_string(matches[0] + 1);
        const std::string second = matches.size() < 2 ? std::string() : std::to_string(matches[1] + 1);
        return rules::FormatText(rules::Translate(language, usual ? usualPattern : namedPattern),
                                 {{"what", rules::Translate(language, wanted.what)},
                                  {"column", wanted.given},
                                  {"columns", HeaderList(headers)},
                                  {"option", wanted.option},
                                  {"first", rules::IsolatedFor(language, first)},
                                  {"second", rules::IsolatedFor(language, second)}});
    };
    if (matches.empty()) throw CsvError(line, refusal(NoUsualColumnPattern, NoNamedColumnPattern));
    // With three or more matches the message still names just the first two. Past this line
    // exactly one index is left.
    if (matches.size() > 1) throw CsvError(line, refusal(UsualColumnTwicePattern, NamedColumnTwicePattern));
    return matches[0];
}

// The unit of a column, as the rules choose it; a header that names no unit
// is read in the first unit, which `notes` then tells.
ColumnUnit UnitOfColumn(Quantity quantity, std::optional<rules::ValueUnit> option, std::string_view header,
                        double factor, Layout& layout) {
    // The address of this rule goes into the returned ColumnUnit and so into the layout, which
    // means the rule has to outlive the layout.
    const QuantityRule& rule = RuleFor(quantity);
    const std::string_view unitOption = quantity == Quantity::Glucose ? "--glucose-unit" : "--hormone-unit";
    // The texts come from `layout.language`, so MakeLayout has to set the language before it asks
    // for a column's unit.
    const rules::ColumnUnitChoice chosen =
        rules::ChooseColumnUnit(rule, option, header, unitOption, rules::TextsIn(layout.language));
    if (!chosen.refusal.empty()) throw cli::UsageError(chosen.refusal);
    if (chosen.unnamed)
        layout.notes.push_back(rules::FormatText(
            // xgettext:python-brace-format
            rules::Translate(layout.language,
                             N_("the column '{column}' names no unit; read as {unit} ({option} sets it)")),
            {{"column", header},
             {"unit", rules::IsolatedFor(layout.language, rule.firstUnit)},
             {"option", unitOption}}));
    return {&rule, chosen.unit, factor};
}

// emplace_back copies each field into a string of its own, so reusing `scratch` for the next field
// cannot change a name already stored.
std::vector<std::string> HeaderNames(const RecordBlock& header) {
    std::vector<std::string> names;
    std::string scratch;
    for (std::size_t k = 0; k < header.FieldCount(0); ++k) names.emplace_back(header.Field(0, k, scratch));
    return names;
}

}  // namespace

// Needs a header block with at least one record; an empty input has to be turned away before this
// call. The overload on names does the column work, then the values that depend on the CSV reader
// replace its defaults.
Layout MakeLayout(const BatchOptions& options, csv::Reader& reader, const RecordBlock& header) {
    Layout layout = MakeLayout(options, HeaderNames(header), header.records[0].line);
    layout.delimiter = reader.Delimiter();
    layout.checkUtf8 = reader.InputEncoding() == csv::Encoding::Utf8;
    // Must follow the delimiter, from which the default is derived: a file split at ';' reads 5,2
    // as a number, one split at ',' or a tab reads 5.2. An explicit --decimal wins in both cases.
    layout.decimal = options.decimalSeparator.value_or(layout.delimiter == ';' ? ',' : '.');
    // ParseBatchOptions can compare the two only when both were typed. A comma detected from the
    // header together with --decimal comma gets past it and is refused here, since a value such as
    // 5,2 would fall into two cells.
    if (layout.delimiter == layout.decimal)
        throw cli::UsageError(rules::FormatText(
            // xgettext:python-brace-format
            rules::Translate(options.language, N_("the delimiter and the decimal separator are both '{separator}'; set "
                                                  "--decimal")),
            {{"separator", std::string(1, layout.decimal)}}));
    layout.lineEnd = reader.LineEnd();
    return layout;
}

Layout MakeLayout(const BatchOptions& options, const std::vector<std::string>& names, std::uint64_t line) {
    Layout layout;
    layout.language = options.language;
    layout.statuses = options.statuses;
    layout.headerWidth = names.size();
    layout.reverse = options.reverse;
    layout.checkRange = !options.anyRange;
    // There is no delimiter to infer the separator from here, so point is the default unless the
    // option is set.
    layout.decimal = options.decimalSeparator.value_or('.');
    layout.collectPoints = !options.plot.empty();
    // The reverse run takes %B and %S, which have no units, so it returns before units,
    // conversions, notes, summary and groups are set. Parsed options lose nothing by that:
    // ParseBatchOptions refuses unit options, --summary and --group together with --reverse.
    if (options.reverse) {
        layout.firstColumn =
            FindColumn(names, {"%B", "--b-column", options.percentBColumn, {"%b", "percentb"}}, line, options.language);
        layout.secondColumn =
            FindColumn(names, {"%S", "--s-column", options.percentSColumn, {"%s", "percents"}}, line, options.language);
        return layout;
    }
    const QuantityRule& hormone = RuleFor(options.hormone);
    const QuantityRule& glucose = RuleFor(Quantity::Glucose);
    layout.firstColumn =
        FindColumn(names, {glucose.batchName, "--glucose-column", options.glucoseColumn, UsualNames(Quantity::Glucose)},
                   line, options.language);
    layout.secondColumn =
        FindColumn(names, {hormone.batchName, "--hormone-column", options.hormoneColumn, UsualNames(options.hormone)},
                   line, options.language);
    // Each search succeeds on its own when both options name one column, so the clash shows only
    // after both are done. It is a UsageError rather than a CsvError because the options cause it,
    // not the file.
    if (layout.firstColumn == layout.secondColumn)
        throw cli::UsageError(rules::FormatText(
            // xgettext:python-brace-format
            rules::Translate(options.language, N_("glucose and {hormone} cannot be the same column ('{column}')")),
            {{"hormone", rules::Translate(options.language, hormone.batchName)},
             {"column", names[layout.firstColumn]}}));
    // Glucose goes before the hormone, which fixes the order of their notes on standard error.
    layout.glucose = UnitOfColumn(Quantity::Glucose, options.glucoseUnit, names[layout.firstColumn],
                                  FactorFor(options, Quantity::Glucose), layout);
    layout.hormone = UnitOfColumn(options.hormone, options.hormoneUnit, names[layout.secondColumn],
                                  FactorFor(options, options.hormone), layout);
    // A column whose conversion text is empty adds no entry, so `conversions` can hold none, one
    // or two lines.
    for (const ColumnUnit& column : {layout.glucose, layout.hormone})
        if (std::string conversion = rules::ConversionText(column, rules::TextsIn(options.language));
            !conversion.empty())
            layout.conversions.push_back(std::move(conversion));
    layout.summary = options.summary;
    // Passing no usual names is enough because FindColumn looks at them only when `given` is
    // empty, and this branch rules that out. `groupBy` stays empty without the option, which tells
    // a missing group apart from column 0.
    if (!options.groupColumn.empty())
        layout.groupBy = FindColumn(names, {GroupWhat, "--group", options.groupColumn, {}}, line, options.language);
    return layout;
}

std::string EmptyInput(Language language) {
    return std::string(rules::Translate(language, N_("the input is empty; a header line is needed")));
}

// The order here is the order in which a row's results must be appended, with the status last. The
// lists are built once and live until the program ends, so the returned reference may be kept. The
// reverse names carry fixed units, which is why unit options are refused there.
const std::vector<std::string>& ResultColumnNames(bool reverse) {
    static const std::vector<std::string> ForwardColumns = {"%B", "%S", "IR", "status"};
    static const std::vector<std::string> ReverseColumns = {
        "glucose (mmol/l)", "insulin (pmol/l)", "specific insulin (pmol/l)", "C-peptide (nmol/l)", "status"};
    return reverse ? ReverseColumns : ForwardColumns;
}

// The input's header is copied as its raw record rather than rebuilt from its fields, so its own
// quoting is kept. A delimiter goes before each added name: "Id,FPG" becomes
// "Id,FPG,%B,%S,IR,status" in a forward run.
std::string HeaderLine(const RecordBlock& header, const Layout& layout) {
    std::string line(header.RawRecord(0));
    for (const std::string& name : ResultColumnNames(layout.reverse)) {
        line.push_back(layout.delimiter);
        csv::AppendField(line, name, layout.delimiter);
    }
    return line + layout.lineEnd;
}

}  // namespace vemra::batch
