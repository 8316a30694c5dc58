// The texts that only the web page shows (its tabs, the names a screen
// reader says, the plot's labels, the footer and the About box), keyed by
// the name the page's markup and script give them. The catalogue's
// extraction reads them here; the build writes them in every language into
// the site's texts.json (PageTextsJson.cpp), which the page reads. The
// calculator's own captions and messages come from the core instead.
#pragma once

#include "engine/rules/TextMarks.h"

namespace vemra::web {

using rules::N_;

struct PageText {
    const char* key;
    const char* text;
};

// Placeholders filled by the build: {version}, the program's version;
// {notice}, the maker's legal notice.
inline constexpr PageText PageTexts[] = {
    // TRANSLATORS: the web page's tab that calculates %B and %S from glucose and a hormone.
    {"tabCalculate", N_("Calculate")},
    // TRANSLATORS: the web page's tab that calculates the steady state from %B and %S.
    {"tabReverse", N_("Reverse")},
    {"tabsLabel", N_("Direction of the calculation")},
    {"glucoseUnit", N_("Glucose unit")},
    {"hormone", N_("Hormone")},
    {"hormoneUnit", N_("Hormone unit")},
    {"results", N_("Results")},
    {"plotCaption",
     // xgettext:no-c-format
     N_("%B against %S on log scales, with the healthy reference 100/100 and curves of constant %B × %S")},
    {"modelParameters", N_("Model parameters")},
    {"steadyState", N_("Steady state")},
    {"reverseInsulin", N_("Insulin :")},
    {"reverseSpecificInsulin", N_("Specific insulin :")},
    {"reverseCPeptide", N_("C-peptide :")},
    // xgettext:python-brace-format
    {"footer", N_("VEMRA Calculator {version} · BSD-3-Clause licence")},
    {"notice", N_("Results are estimates from a model, to be read by a qualified person; they are no diagnosis on "
                  "their own.")},
    // xgettext:python-brace-format
    {"aboutVersion", N_("Version {version}")},
    // TRANSLATORS: {notice} is the maker's legal notice, as the build sets it.
    // xgettext:python-brace-format
    {"aboutLicence", N_("{notice}, BSD-3-Clause licence")},
    {"aboutPrivacy", N_("Everything is calculated in this page; nothing you enter leaves it.")},
    {"close", N_("Close")},
    // TRANSLATORS: the label of the web page's menu of languages.
    {"language", N_("Language")},
    // xgettext:no-c-format
    {"plotAxisS", N_("%S, insulin sensitivity")},
    // xgettext:no-c-format
    {"plotAxisB", N_("%B, beta-cell function")},
    // TRANSLATORS: the second line of both axes' labels of the plot.
    // xgettext:no-c-format
    {"plotAxisScale", N_("(% of reference, log scale)")},
    // TRANSLATORS: the plot's note, first line; the second says at which multiples.
    // xgettext:no-c-format
    {"plotLines", N_("Lines: %B × %S constant at")},
    {"plotLinesAt", N_("¼, ½, 1, 2 and 4 times 100 × 100")},
    {"plotReference", N_("reference 100/100")},
    // TRANSLATORS: what a screen reader says of the patient's point on the plot.
    {"plotPoint", N_("This calculation")},
};

}  // namespace vemra::web
