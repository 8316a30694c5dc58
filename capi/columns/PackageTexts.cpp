/*
 * Turns a message key and a language into the finished text of a refusal or warning. The patterns
 * sit in one constant table; a lookup finds the entry by its key, has its English pattern
 * translated, and only then has the placeholders filled from the caller's arguments. The table is
 * fixed at compile time and a lookup changes nothing in it, so calls do not depend on one another
 * or on their order. A key without an entry gives an empty optional, not an exception, which
 * leaves the caller to decide what to do.
 */
#include "PackageTexts.h"

#include <algorithm>
#include <iterator>

#include "engine/rules/TextMarks.h"
#include "engine/rules/Translate.h"

namespace vemra::columns {
namespace {

using rules::N_;

// One row of the table below. Both members are views that own no characters: they point at string
// literals, which last as long as the program. A row built from a temporary std::string would be
// left pointing at freed memory.
struct KeyedText {
    // Must be unique in the table, because the search stops at the first match and a second row
    // with the same key would never be reached. Renaming a key here makes a caller that still uses
    // the old one get nothing back.
    std::string_view key;
    // The English text, which is also what the translation is looked up by, as Translate receives
    // this and not the key. Placeholder names are part of the contract with the callers, whose
    // arguments are to fill them.
    std::string_view pattern;
};

// Placeholders hold names and values as the package writes them ('x', 1.5,
// c(1, 2)); argument names and values such as True, NULL or "mmol/l" are the
// packages' and stay as written.
constexpr KeyedText Texts[] = {
    // xgettext:python-brace-format
    {"times", N_("{what} holds dates or times ({type}), which are no measurements; give numbers or texts")},
    // xgettext:python-brace-format
    {"r_times", N_("{what} holds dates or times (class {class}), which are no measurements; give numbers or texts")},
    // xgettext:python-brace-format
    {"series_labels", N_("{first} and {second} are Series whose indexes differ and repeat labels, so their rows "
                         "cannot be paired by label; give them the same index")},
    // xgettext:python-brace-format
    // TRANSLATORS: {names} are two arguments joined by "and"; {shapes} their shapes, such as "(3,) and (2,)".
    {"shapes", N_("{names} must have the same shape, or one of them a single value; their shapes are {shapes}")},
    // xgettext:python-brace-format
    {"flag", N_("{name} must be True or False, not {value}")},
    // xgettext:python-brace-format
    {"threads_type", N_("threads must be a whole number or None (every core), not {value}")},
    // xgettext:python-brace-format
    {"threads_value", N_("threads must be a positive whole number or None (every core), not {value}")},
    // xgettext:python-brace-format
    {"decimal_type", N_("decimal must be \".\" or \",\", not {value}")},
    // xgettext:python-brace-format
    {"factors_type", N_("factors must be a number or a dict of hormone kind to number, not {value}")},
    // xgettext:python-brace-format
    {"factors_key", N_("factors are keyed by hormone kind, a text, not {value}")},
    // xgettext:python-brace-format
    {"factor_type", N_("factors[{name}] must be a number, not {value}")},
    // xgettext:python-brace-format
    {"glucose_unit_type", N_("glucose_unit is a unit name such as \"mmol/l\" or \"mg/dl\", not {value}")},
    // xgettext:python-brace-format
    {"hormone_unit_type", N_("hormone_unit is a unit name, or None for the hormone's first unit, not {value}")},
    // xgettext:python-brace-format
    {"column_unit_type", N_("{argument} is a unit's name, such as \"mmol/l\", or None, not {value}")},
    // xgettext:python-brace-format
    {"kind_type", N_("kind is \"insulin\", \"specific-insulin\" or \"c-peptide\", not {value}")},
    // xgettext:python-brace-format
    {"lang_type", N_("lang is a language tag such as \"de\", or None for English, not {value}")},
    // xgettext:python-brace-format
    {"frame_type", N_("calculate takes a pandas DataFrame, not {type}")},
    // xgettext:python-brace-format
    {"column_name_type", N_("{argument} is the name of a column, not a {type}")},
    // xgettext:python-brace-format
    {"summary_type", N_("summary takes a pandas DataFrame, not {type}")},
    // xgettext:python-brace-format
    {"summary_columns", N_("the frame has no column {columns}; summary takes what calculate returns")},
    // xgettext:python-brace-format
    {"r_summary_type", N_("vemra_summary takes a data.frame, not {value}")},
    // xgettext:python-brace-format
    {"r_numeric_column", N_("the column {name} must be numeric, as vemra_calculate gives it")},
    // TRANSLATORS: what a missing result column is missing from.
    {"r_results", N_("the results")},
    // xgettext:python-brace-format
    {"glucose_column", N_("the glucose column {name}")},
    // xgettext:python-brace-format
    {"hormone_column", N_("the hormone column {name}")},
    // xgettext:python-brace-format
    {"no_column", N_("no column {name} in the frame")},
    // xgettext:python-brace-format
    {"r_no_column", N_("no column {name} in the data")},
    // xgettext:python-brace-format
    {"same_column", N_("glucose and hormone name the same column {name}; give each its own column")},
    // xgettext:python-brace-format
    {"has_result_column", N_("the frame already has the column {columns}; give overwrite=True to replace it")},
    // xgettext:python-brace-format
    {"has_result_columns", N_("the frame already has the columns {columns}; give overwrite=True to replace them")},
    // xgettext:python-brace-format
    {"r_has_result_column", N_("data already has the column {columns}; give overwrite = TRUE to replace it")},
    // xgettext:python-brace-format
    {"r_has_result_columns", N_("data already has the columns {columns}; give overwrite = TRUE to replace them")},
    // xgettext:python-brace-format
    {"r_names_differ", N_("{names} have different names; put them in one order first, for example {example}")},
    {"r_factor_renamed",
     N_("the argument 'factor' is now called 'factors'; 'factor' will be removed in the next release")},
    {"r_factor_twice", N_("give 'factors' only, not 'factor' as well")},
    // xgettext:python-brace-format
    {"r_data_type", N_("vemra_calculate takes a data.frame, not {value}")},
    // xgettext:python-brace-format
    {"r_flag", N_("{name} must be TRUE or FALSE, not {value}")},
    // xgettext:python-brace-format
    {"r_column_name", N_("{what}: a column name was expected, not {value}")},
    // xgettext:python-brace-format
    {"r_column_type", N_("{what} is a column of type {type}: give numbers or texts")},
    // xgettext:python-brace-format
    {"r_one_text", N_("{what} must be one text")},
    // xgettext:python-brace-format
    {"r_true_or_false", N_("{what} must be TRUE or FALSE")},
    {"r_threads", N_("threads must be a positive whole number or NULL (every core)")},
    // xgettext:python-brace-format
    {"r_lengths", N_("{names} must have the same length (or one of them length 1)")},
};

}  // namespace

// The caller also chooses between variants by key, since nothing here looks at the arguments to
// pick one: "has_result_column" and "has_result_columns" are separate entries for one column and
// for several, and "flag" says True or False where "r_flag" says TRUE or FALSE.
std::optional<std::string> PackageText(std::string_view key, rules::Language language,
                                       std::span<const rules::TextArgument> arguments) {
    // A linear search that compares whole keys, case included. For "flag" it passes four entries
    // and stops at the fifth; "Flag" matches none and runs to the end.
    const auto found =
        std::find_if(std::begin(Texts), std::end(Texts), [&](const KeyedText& text) { return text.key == key; });
    // Has to come before found is used, because the end position refers to no entry and must not
    // be dereferenced.
    if (found == std::end(Texts)) return std::nullopt;
    // Translation comes first because the pattern with its placeholders is the fixed text that a
    // translation can be found for. With {name} already replaced by 'x', "no column {name} in the
    // frame" would be a different text for every column name. It also lets a translation put the
    // placeholders in another order.
    return rules::FormatText(rules::Translate(language, found->pattern), arguments);
}

}  // namespace vemra::columns
