/*
 * Holds the worksheet functions' help in constant tables and hands it out whole or by sheet name.
 * Each function refers to one of two shared argument lists, one for calculating from glucose and a
 * hormone, the other for calculating back from %B and %S. Callers receive views and pointers into
 * these tables, which last as long as the program, so they neither copy nor free anything.
 */
#include "engine/rules/SheetHelp.h"

#include <algorithm>

namespace vemra::rules {
namespace {

// Shared by the four functions that start from measurements, so a change here shows in the help of
// all four. The units and default factors in these texts repeat those of QuantityRules (6.945,
// 6.85 and 0.333) and have to be changed along with them.
constexpr SheetArgument ForwardArguments[] = {
    // TRANSLATORS: an argument's name as the spreadsheet shows it; no comma
    // (a host lists the names separated by commas).
    {"glucose", NC_("worksheet argument", "glucose"),
     N_("Fasting plasma glucose, in mmol/l or the glucose unit given; a cell or a range")},
    {"hormone", NC_("worksheet argument", "hormone"),
     N_("Fasting insulin, specific insulin or C-peptide, in the hormone unit given (default pmol/l; nmol/l for "
        "C-peptide); a cell or a range")},
    {"kind", NC_("worksheet argument", "kind"),
     N_("Optional: \"insulin\" (the default), \"specific insulin\" or \"c-peptide\"")},
    {"glucoseUnit", NC_("worksheet argument", "glucose unit"), N_("Optional: \"mmol/l\" (the default) or \"mg/dl\"")},
    {"hormoneUnit", NC_("worksheet argument", "hormone unit"),
     N_("Optional: pmol/l (the default) or µU/ml for insulin and specific insulin, nmol/l (the default), "
        "ng/ml or pmol/l for C-peptide")},
    {"factor", NC_("worksheet argument", "factor"),
     N_("Optional: converts the hormone's second unit into its first (default 6.945 for insulin, 6.85 for "
        "specific insulin, 0.333 for C-peptide); not used for another unit")},
};

// Shared by the four functions that give a steady-state concentration, one list for glucose and
// the three hormones alike.
constexpr SheetArgument ReverseArguments[] = {
    // xgettext:no-c-format
    {"percentB", NC_("worksheet argument", "%B"),
     N_("Beta-cell function in percent of the healthy reference (100); a cell or a range")},
    // xgettext:no-c-format
    {"percentS", NC_("worksheet argument", "%S"),
     N_("Insulin sensitivity in percent of the healthy reference (100); a cell or a range")},
};

// The argument lists stand above because each row keeps a span of one, not a copy. Sheet names
// must differ from each other, since SheetFunctionNamed stops at the first match.
constexpr SheetFunction Functions[] = {
    // xgettext:no-c-format
    {"percentB", "VEMRA.PERCENTB", N_("Beta-cell function %B from fasting glucose and a hormone"), ForwardArguments},
    // xgettext:no-c-format
    {"percentS", "VEMRA.PERCENTS", N_("Insulin sensitivity %S from fasting glucose and a hormone"), ForwardArguments},
    // xgettext:no-c-format
    {"ir", "VEMRA.IR", N_("Insulin resistance IR = 100 / %S from fasting glucose and a hormone"), ForwardArguments},
    // xgettext:no-c-format
    {"status", "VEMRA.STATUS", N_("\"ok\", or why the same arguments give no %B and %S"), ForwardArguments},
    // xgettext:no-c-format
    {"glucose", "VEMRA.GLUCOSE", N_("Steady-state fasting glucose in mmol/l for %B and %S"), ReverseArguments},
    // xgettext:no-c-format
    {"insulin", "VEMRA.INSULIN", N_("Steady-state fasting insulin in pmol/l for %B and %S"), ReverseArguments},
    // xgettext:no-c-format
    {"specificInsulin", "VEMRA.SPECIFICINSULIN", N_("Steady-state fasting specific insulin in pmol/l for %B and %S"),
     ReverseArguments},
    // xgettext:no-c-format
    {"cPeptide", "VEMRA.CPEPTIDE", N_("Steady-state fasting C-peptide in nmol/l for %B and %S"), ReverseArguments},
};

}  // namespace

std::span<const SheetFunction> SheetFunctions() {
    return Functions;
}

// The name has to match exactly, prefix and letter case included: "VEMRA.IR" is found, "vemra.ir"
// and "IR" are not.
const SheetFunction* SheetFunctionNamed(std::string_view sheetName) {
    const auto found = std::find_if(std::begin(Functions), std::end(Functions),
                                    [&](const SheetFunction& f) { return f.sheetName == sheetName; });
    // The end of the array is no element, so it is turned into nullptr before it can reach a
    // caller.
    return found == std::end(Functions) ? nullptr : found;
}

}  // namespace vemra::rules
